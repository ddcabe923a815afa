/*
 * Holds a mixer group's parameters and runs its bus through the effect chain block by block.
 * SetFloat keeps each value twice: values_ answers GetFloat, targets_ is what the block methods
 * read. Prepare must come first, as it sizes the bus; then each block starts with BeginBlock,
 * which moves the tempo and clears the bus, and ends with Process, which filters the bus in place.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {
namespace {
struct ParamInfo {
    const char* name;
    float defaultValue;
    float min;
    float max;
};
// A row's position is also its index into values_ and targets_, so the rows must keep the order of
// the constants such as Tempo and Pitch.
constexpr ParamInfo kParams[] = {
    {"Tempo", 1.0f, 0.0f, 3.0f},
    {"Pitch", 1.0f, 0.5f, 2.0f},
    {"HS", 10.0f, 10.0f, 22000.0f},
    {"LS", 22000.0f, 10.0f, 22000.0f},
    {"Reverb", -10000.0f, -10000.0f, 0.0f},
};
constexpr float kTempoGlideSeconds = 0.02f;

int findParam(const std::string& name) {
    for (int i = 0; i < static_cast<int>(std::size(kParams)); ++i)
        if (name == kParams[i].name) return i;
    return -1;
}
}  // namespace

AudioMixer::AudioMixer(std::string name, int index) : name_(std::move(name)), index_(index) {
    for (int i = 0; i < ParamCount; ++i) {
        values_[i] = kParams[i].defaultValue;
        targets_[i].store(kParams[i].defaultValue, std::memory_order_relaxed);
    }
}

const std::vector<std::string>& AudioMixer::ParameterNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ParamInfo& p : kParams) out.emplace_back(p.name);
        return out;
    }();
    return names;
}

bool AudioMixer::SetFloat(const std::string& parameter, float value) {
    const int i = findParam(parameter);
    // Non-finite values are refused here because clamp would let NaN through. Finite ones out of
    // range are accepted and clamped: a Pitch of 3 is stored as 2.
    if (i < 0 || !std::isfinite(value)) return false;
    value = std::clamp(value, kParams[i].min, kParams[i].max);
    values_[i] = value;
    targets_[i].store(value, std::memory_order_relaxed);
    return true;
}

bool AudioMixer::GetFloat(const std::string& parameter, float& value) const {
    const int i = findParam(parameter);
    if (i < 0) return false;
    value = values_[i];
    return true;
}

void AudioMixer::ResetToDefaults() {
    for (int i = 0; i < ParamCount; ++i) SetFloat(kParams[i].name, kParams[i].defaultValue);
}

void AudioMixer::Prepare(int sampleRate, int maxBlock) {
    chain_.Prepare(sampleRate, maxBlock);
    sharedReading_.Prepare(sampleRate, maxBlock);
    bus_.assign(static_cast<size_t>(maxBlock) * 2, 0.0f);
    tempoEnd_ = targets_[Tempo].load(std::memory_order_relaxed);
    settlePending_ = tempoStepped_ = false;
}

void AudioMixer::BeginBlock(int frames, int sampleRate) {
    tempoStepped_ = settlePending_;
    settlePending_ = false;
    const float target = targets_[Tempo].load(std::memory_order_relaxed);
    // Each block covers a fraction of the remaining distance: with a glide of 0.5, a step from 1
    // to 2 goes through 1.5 and 1.75. Such steps shrink without quite arriving, so the last 0.0001
    // is jumped.
    if (tempoEnd_ != target) {
        const float glide = GlideCoefficient(frames, kTempoGlideSeconds, sampleRate);
        tempoEnd_ += (target - tempoEnd_) * glide;
        if (std::fabs(tempoEnd_ - target) < 1e-4f) tempoEnd_ = target;
    }
    // Only this block's stereo samples are cleared, and frames must not exceed the maxBlock given
    // to Prepare.
    std::fill(bus_.begin(), bus_.begin() + static_cast<long>(frames) * 2, 0.0f);
    scratched_ = false;
    sharedReading_.Begin();
}

void AudioMixer::Process(int frames) {
    MixerTargets targets;
    targets.pitch = scratched_ ? 1.0f : targets_[Pitch].load(std::memory_order_relaxed);
    targets.highPassHz = targets_[HighPass].load(std::memory_order_relaxed);
    targets.lowPassHz = targets_[LowPass].load(std::memory_order_relaxed);
    targets.reverbMillibels = targets_[Reverb].load(std::memory_order_relaxed);
    // One source's bad sample must not poison the group's recursive stages.
    ReplaceNonFinite(bus_.data(), 2 * frames);
    chain_.Process(bus_.data(), frames, targets);
}

}  // namespace engine
