/*
 * Runs a group's summed block in place through its effects, with targets passed afresh on every
 * call; Prepare must come first.
 */
#include "platform/audio/MixerChain.h"

namespace engine {

void MixerChain::Prepare(int sampleRate, int maxBlock) {
    pitch_.Prepare(sampleRate, maxBlock);
    // Both cutoffs start at the MixerTargets defaults, 10 and 22000 Hz.
    highPass_.Prepare(Biquad::Kind::HighPass, 10.0f, sampleRate);
    lowPass_.Prepare(Biquad::Kind::LowPass, 22000.0f, sampleRate);
    reverb_.Prepare(sampleRate);
}

void MixerChain::Process(float* io, int frames, const MixerTargets& targets) {
    pitch_.Process(io, frames, targets.pitch);
    FilterStage::ProcessPair(highPass_, targets.highPassHz, lowPass_, targets.lowPassHz, io, frames);
    reverb_.Process(io, frames, Reverb::LevelFromMillibels(targets.reverbMillibels));
}

}  // namespace engine
