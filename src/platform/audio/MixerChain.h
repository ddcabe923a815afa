#pragma once
// A mixer group's DSP after the sum of its sources: pitch shift -> high-pass -> low-pass ->
// reverb. Audio thread only, after Prepare.

#include "platform/audio/FilterStage.h"
#include "platform/audio/PitchShifter.h"
#include "platform/audio/Reverb.h"

namespace engine {

struct MixerTargets {
    float pitch = 1;
    float highPassHz = 10;
    float lowPassHz = 22000;
    float reverbMillibels = -10000;
};

class MixerChain {
public:
    void Prepare(int sampleRate, int maxBlock);
    void Process(float* io, int frames, const MixerTargets& targets);

    const PitchShifter& pitch() const { return pitch_; }

private:
    PitchShifter pitch_;
    FilterStage highPass_;
    FilterStage lowPass_;
    Reverb reverb_;
};

}  // namespace engine
