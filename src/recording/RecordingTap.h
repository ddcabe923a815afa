#pragma once
// The recorder's place in the audio path: the audio-thread half of RecordingUnit, an object of
// its own so that the audio system can hold it for as long as a block may still run it.
//
// Every block goes to the visualizer; while a recording is armed, it also goes, made 16-bit,
// into the block ring for the writer task (RecordingWriter). Nothing here allocates, locks,
// waits or touches a file. A recording begins at the first block after the command that
// silenced the interface sounds has been applied, and after the silenced sounds' fade-out, so
// no click of the record button is in it. Once a block does not fit in the ring, no later block
// of that recording is queued (no gap in the file); the main thread ends the recording.
//
// Threads: Arm and Disarm on the main thread; OnAudioFilterRead on the audio thread; the ring's
// consumer side on the writer task.

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/audio/AudioFilterTap.h"
#include "recording/BlockRing.h"

class RecordingTap : public engine::AudioFilterTap {
public:
    // A ring for `seconds` of stereo at `sampleRate`, with room for every block's header.
    RecordingTap(int sampleRate, double seconds);

    // Starts queueing blocks of recording `recording`; with a `startAfterCommand`, only once
    // the audio system has applied that command and `skipFrames` frames more have passed.
    void Arm(uint16_t recording, std::optional<uint32_t> startAfterCommand, int skipFrames);
    // From the next block on, nothing is queued.
    void Disarm();

    BlockRing& ring() { return ring_; }
    int channels() const { return channels_.load(std::memory_order_relaxed); }
    // Samples (over all channels) queued for the armed recording.
    int64_t samplesQueued() const { return queued_.load(std::memory_order_relaxed); }
    // A block did not fit: the recording holds everything up to it, and nothing after.
    bool overflowed() const { return overflowed_.load(std::memory_order_relaxed); }

    void OnAudioFilterRead(float* data, int length, int channels) override;
    bool AfterLimiter() const override { return true; }

private:
    BlockRing ring_;
    // (recording << 1) | armed, in one word so the audio thread reads both together.
    std::atomic<uint32_t> armed_{0};
    std::atomic<bool> gated_{false};
    std::atomic<uint32_t> startAfter_{0};
    std::atomic<int> skipFrames_{0};
    std::atomic<int> channels_{0};
    std::atomic<int64_t> queued_{0};
    std::atomic<bool> overflowed_{false};
    // Audio thread only.
    uint32_t seen_ = 0;     // the armed word of the last block
    bool started_ = false;  // the recording's first sample has been queued
    int toSkip_ = 0;
};
