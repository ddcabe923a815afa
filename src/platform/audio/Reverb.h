#pragma once
// A mixer group's reverb ("Reverb"): a Schroeder-Moorer network in the Freeverb layout (eight
// damped combs and four all-passes per channel). Its delay lines are allocated in Prepare; at
// level 0 it leaves the path and costs nothing.

#include <array>
#include <vector>

namespace engine {

class Reverb {
public:
    void Prepare(int sampleRate);
    // Adds the reverb of the block to it at the given linear level (glides from the last one).
    void Process(float* io, int frames, float targetLevel);
    bool inPath() const { return level_ > 0.0f || targetSeen_ > 0.0f; }

    // Level in millibels to a linear gain; -10000 and below is silence.
    static float LevelFromMillibels(float millibels);

private:
    struct DelayLine {
        std::vector<float> buffer;
        int index = 0;
    };
    static constexpr int kChunk = 256;
    static constexpr int kCombsPerChannel = 8;
    static constexpr int kCombs = 2 * kCombsPerChannel;  // left's, then right's
    static constexpr int kAllpassesPerChannel = 4;

    void clear();
    bool stateFinite() const;
    void runCombs(int n);
    void combSegment(int first, int count);
    void runAllpasses(int channel, int n);
    void addToOutput(float* io, int n, float level, bool gliding) const;

    std::array<float, kChunk> input_{};
    std::array<float, kChunk> levels_{};
    std::array<std::array<float, kChunk>, 2> out_{};
    std::array<float, kCombs> combStores_{};  // each comb's damping filter state
    DelayLine combs_[kCombs];
    DelayLine allpasses_[2][kAllpassesPerChannel];
    int sampleRate_ = 48000;
    float level_ = 0;
    float targetSeen_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
