#pragma once
// The master limiter: a true-peak limiter with a short look-ahead. It estimates the peaks
// between samples (four times oversampled) and turns the gain down ahead of them, so the
// output stays under -1 dBTP; the gain is held while peaks keep coming (a steady loud tone gets
// one steady gain, not a gain that ripples with its waveform) and then recovers slowly. The
// look-ahead delays the output by latencyFrames(), always, whether it limits or not.
//
// A sample that is not a finite number enters as 0. Audio thread only after Prepare (which
// allocates); Process allocates nothing.

#include <cstddef>
#include <vector>

namespace engine {

class TruePeakLimiter {
public:
    // Under -1 dBTP with room for what a four-times oversampled estimate misses between its
    // points (up to 0.4 dB for content near 20 kHz).
    static constexpr float kCeilingDbtp = -1.5f;
    static constexpr float kLookAheadSeconds = 0.0015f;

    void Prepare(int sampleRate);
    void Process(float* io, int frames);  // interleaved stereo, in place, latencyFrames() late
    int latencyFrames() const { return latency_; }
    // The gain applied to the last frame that came out (1: untouched).
    float gain() const { return smoothed_; }

private:
    static constexpr int kPeakTaps = 12;  // per phase of the oversampling
    static constexpr int kPhases = 4;
    static constexpr int kAhead = kPeakTaps / 2;  // frames the peak estimate needs past a frame

    void processFrames(float* io, int frames);
    float sampleAt(long index, int channel) const {
        return ring_[static_cast<size_t>(2 * (index & ringMask_) + channel)];
    }

    float ceiling_ = 1;
    float quietLevel_ = 1;  // a block under this cannot reach the ceiling between its samples
    float release_ = 0;
    int lookAhead_ = 1;
    int window_ = 1;  // frames a peak's gain is held: the look-ahead and the hold
    int latency_ = 0;
    float phaseWeights_[kPhases - 1][kPeakTaps] = {};

    std::vector<float> ring_;  // the input, interleaved
    long ringMask_ = 0;
    long next_ = 0;  // frames taken in so far
    long loudUntil_ = -1;  // the last frame with a sample at or above quietLevel_

    // The lowest gain needed over the last window_ frames: a queue of (frame, gain) with the
    // gains rising from front to back.
    std::vector<long> minFrames_;
    std::vector<float> minGains_;
    long minMask_ = 0;
    long minFront_ = 0, minBack_ = 0;

    float released_ = 1;  // the held gain after its recovery
    // The released gains of the last lookAhead_ frames and their mean, which ramps the gain
    // down over the look-ahead so that it is low enough when the peak comes out.
    std::vector<float> recent_;
    double recentSum_ = 0;
    int recentAt_ = 0;
    float smoothed_ = 1;
};

}  // namespace engine
