#pragma once
// A row of bars that follows the mixed output: every block is cut into as many consecutive
// slices as there are bars, and each bar shows its slice's peak (the loudness envelope of the
// latest block across time, first bar = start of the block).
//
// Threads: MainThreadInit, Publish and the per-frame steps run on the main thread. The audio
// thread reaches a visualizer only through its published feed (UsePublished): the bars' target
// slots and what the audio side reads, an object of its own. Publishing another feed (or none,
// when the visualizer goes) never waits: the old feed is retired by render epoch and freed on
// the main thread once no block can still be feeding it, so the audio thread never sees freed
// slots and the main thread never waits for a block. The slice caches are made on the main
// thread (for the device's block length at MainThreadInit, and for any other length the audio
// thread asks for, the next frame); the audio thread only looks them up and skips a block whose
// cache is not there yet. Nothing on the audio side allocates, frees, locks or logs.

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "visualizer/VisualizerColumn.h"

class TrueVisualizer : public engine::Component {
    ENGINE_COMPONENT(TrueVisualizer)

public:
    // Slice buffers for one block length and bar count, made once and kept for the process.
    class DataUnitCache {
    public:
        static constexpr int kMaxCaches = 32;
        // The cache for (dataLength, columnsLength), made on first request (main thread; logs
        // "New AudioData Cache of Length = N"). nullptr when the pair has no slices (more bars
        // than samples) or every slot is taken.
        static DataUnitCache* Get(int dataLength, int columnsLength);
        // The cache if it was made, else nullptr; never allocates (audio thread).
        static DataUnitCache* Find(int dataLength, int columnsLength);

        int dataLength() const { return dataLength_; }
        const std::vector<std::vector<float>>& DataArray() const { return slices_; }
        // Copies the block into the slices, each from where the previous one ended.
        void ConsumeData(const float* audioData);

    private:
        DataUnitCache(int dataLength, int columnsLength);
        int dataLength_;
        int columnsLength_;
        std::vector<std::vector<float>> slices_;
    };

    static TrueVisualizer* Instance();
    // The largest magnitude in the slice (0 for an empty one; NaN counts as 0).
    static float Filter(const float* dataUnit, int length);

    // Publishes the visualizer the audio thread feeds (nullptr: none). Main thread.
    static void Publish(TrueVisualizer* visualizer);
    static TrueVisualizer* Published();
    // Audio thread: feeds the published visualizer, if any.
    static void UsePublished(const float* audioData, int length);

    // What the audio thread touches of one initialisation of the bars.
    struct Feed {
        explicit Feed(int bars);
        // Shows one block: every bar's slot gets its slice's target fill.
        void Use(const float* audioData, int length);
        const int bars;
        std::unique_ptr<std::atomic<float>[]> targets;
        std::atomic<float> minFill{0}, maxFill{1};  // the editor values, refreshed every frame
        std::atomic<int> missingLength{0};          // a block length that had no cache yet
        std::atomic<int> skippedBlocks{0};
    };

    float minColumnFill = 0.05f;
    float maxColumnFill = 1.0f;
    int discreteness = 0;

    // Collects the child bars and initialises them with a fresh feed (published in place of
    // the old one if this visualizer is the published one); prepares the slices for the audio
    // device's block length. Main thread.
    void MainThreadInit();
    // Shows one block through this visualizer's feed (tests; the audio thread uses UsePublished).
    void UseData(const float* audioData, int length);

    const std::vector<engine::Ref<VisualizerColumn>>& columns() const { return columns_; }
    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::vector<engine::Ref<VisualizerColumn>> columns_;
    std::shared_ptr<Feed> feed_ = std::make_shared<Feed>(0);
};
