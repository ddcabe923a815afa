#pragma once
// A mixer group's high-pass ("HS") or low-pass ("LS") stage. The cut-off glides towards its
// target on a logarithmic scale, a new design every 32 frames with the coefficients ramped
// frame by frame between them (no zipper noise: sidebands beside a tone stay 80 dB down
// however fast the slider moves); at its neutral value the stage crossfades itself out of the
// path and then costs nothing.

#include "platform/audio/Biquad.h"

namespace engine {

class FilterStage {
public:
    void Prepare(Biquad::Kind kind, float neutralHz, int sampleRate);
    // In place on interleaved stereo.
    void Process(float* io, int frames, float targetHz);
    // first.Process, then second.Process, with the same result; while both stages are fully
    // in the path, in one pass over the block.
    static void ProcessPair(FilterStage& first, float firstHz, FilterStage& second, float secondHz, float* io, int frames);
    bool inPath() const { return wet_ > 0.0f; }
    float cutoff() const { return current_; }

private:
    bool fullyInPath(float targetHz) const;
    void glideCutoff(float targetHz, float logTarget, float glide, int frames);
    void endGlide();

    Biquad filter_;
    Biquad next_;  // the design the coefficients ramp to
    Biquad::Kind kind_ = Biquad::Kind::LowPass;
    float neutral_ = 0;
    int sampleRate_ = 48000;
    float current_ = 0;
    float wet_ = 0;  // 0: out of the path, 1: fully in it
};

}  // namespace engine
