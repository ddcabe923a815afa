#pragma once
// A mixer group's "Pitch" stage: shifts the key by a factor at unchanged speed.
//
// SoundTouch stretches time by 1/factor (its rate transposer stays at 1, since changing it
// designs a new filter with heap allocations), then our own resampler reads the stretched
// stream with a step of factor. While the factor is 1 the stage is out of the path, so a
// scratch is heard at once; the last dry frames are kept so that SoundTouch can be primed the
// moment the factor leaves 1, and the stage crossfades in and out (no gap, no click).

#include <memory>
#include <vector>

#include "platform/audio/Biquad.h"

namespace engine {

class PitchShifter {
public:
    // Time-stretch settings: the shortest that still sound clean on music.
    static constexpr int kSequenceMs = 20;
    static constexpr int kSeekWindowMs = 10;
    static constexpr int kOverlapMs = 5;
    static constexpr float kMinFactor = 0.5f;
    static constexpr float kMaxFactor = 2.0f;

    PitchShifter();
    ~PitchShifter();
    // Allocates every buffer and warms SoundTouch up at the extremes, so that Process never
    // allocates. Main thread, while no audio is rendered.
    void Prepare(int sampleRate, int maxBlock);
    // In place on interleaved stereo; target is the wanted factor (glides towards it).
    void Process(float* io, int frames, float target);

    bool inPath() const { return wet_ > 0.0f; }
    // How many output frames what is heard lags behind what came in: the stretcher's backlog
    // while the stage is (mostly) in the path, 0 when it is out.
    double delayFrames() const { return wet_ >= 0.5f ? delay_ : 0.0; }
    float factor() const { return current_; }
    int underruns() const { return underruns_; }

private:
    class Stretcher;

    void rememberDry(const float* in, int frames);
    void prime();
    void alignTo(const float* dry, int frames);
    void feed(const float* in, int frames);
    void stretchIntoFifo(const float* in, int frames);
    void filterFifo(int from);
    int replayFrames() const;
    void readWet(float* out, int frames, float stepStart, float stepDelta);
    void compactFifo();
    void forgetAll();
    float fifoLevel() const;

    std::unique_ptr<Stretcher> stretch_;
    int sampleRate_ = 48000;
    int maxBlock_ = 512;
    float current_ = 1;
    float tempoSet_ = 1;
    float wet_ = 0;
    bool running_ = false;

    std::vector<float> history_;  // ring of the last dry frames, for priming
    int historyFrames_ = 0;
    int historyPos_ = 0;

    std::vector<float> fifo_;  // stretched frames not yet read by the resampler
    int fifoCapacity_ = 0;
    int fifoCount_ = 0;
    double readPos_ = 0;
    int targetLevel_ = 0;
    float lowLevel_ = 0;
    int sequenceFrames_ = 0;

    std::vector<float> wetBlock_;
    Biquad antiAlias_[2];
    float filterFactor_ = 0;  // the factor antiAlias_ is designed for
    int underruns_ = 0;
    double delay_ = 0;
};

}  // namespace engine
