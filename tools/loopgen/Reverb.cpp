/*
 * Produces the wet part of a stereo reverb, one frame per call. The inputs are summed to mono and
 * fed to parallel combs, whose added outputs then pass through the all-passes in series; width
 * comes only from the right channel's longer delay lines. The delay lines carry the tail from call
 * to call, so an instance serves one signal, with its frames in order.
 */
#include "Reverb.h"

#include "Audio.h"

namespace loopgen {

namespace {

// Freeverb's tunings at 44.1 kHz; the right channel is offset for width.
const int COMB_LENGTHS[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int PASS_LENGTHS[] = {556, 441, 341, 225};
constexpr int STEREO_SPREAD = 23;

// Rounds down: at 48 kHz, 1116 becomes 1214.
std::size_t scaled(int length) { return static_cast<std::size_t>(length * SAMPLE_RATE / 44100); }

}  // namespace

Reverb::Reverb(double size, double damp)
    : feedback_(static_cast<float>(0.7 + 0.28 * size)), damp_(static_cast<float>(0.4 * damp))
{
    for (int length : COMB_LENGTHS) {
        combsL_.push_back(Comb{std::vector<float>(scaled(length), 0.0f)});
        combsR_.push_back(Comb{std::vector<float>(scaled(length + STEREO_SPREAD), 0.0f)});
    }
    for (int length : PASS_LENGTHS) {
        passesL_.push_back(AllPass{std::vector<float>(scaled(length), 0.0f)});
        passesR_.push_back(AllPass{std::vector<float>(scaled(length + STEREO_SPREAD), 0.0f)});
    }
}

float Reverb::Comb::process(float input, float feedback, float damp)
{
    const float output = buffer[index];
    // A one-pole low-pass inside the feedback loop, so high frequencies lose more on every round
    // trip.
    store = output * (1.0f - damp) + store * damp;
    buffer[index] = input + store * feedback;
    if (++index == buffer.size())
        index = 0;
    return output;
}

float Reverb::AllPass::process(float input)
{
    const float delayed = buffer[index];
    const float output = delayed - input;
    buffer[index] = input + delayed * 0.5f;
    if (++index == buffer.size())
        index = 0;
    return output;
}

void Reverb::process(float inLeft, float inRight, float& outLeft, float& outRight)
{
    // Small because the combs build up: at feedback 0.98 a steady input grows 50-fold in each.
    const float input = (inLeft + inRight) * 0.015f;
    float l = 0.0f, r = 0.0f;
    for (std::size_t i = 0; i < combsL_.size(); ++i) {
        l += combsL_[i].process(input, feedback_, damp_);
        r += combsR_[i].process(input, feedback_, damp_);
    }
    for (std::size_t i = 0; i < passesL_.size(); ++i) {
        l = passesL_[i].process(l);
        r = passesR_[i].process(r);
    }
    outLeft = l;
    outRight = r;
}

}  // namespace loopgen
