/*
 * Turns the positions of four sliders into parameters of two mixers, the deck's and the effects'
 * one. BindSliders connects the sliders to their handlers, so it has to come before Init for the
 * reset positions to reach the mixers. A sync moves the slider rather than the mixer, which keeps
 * the shown position and the sound together. Of the values the handlers send, only the tempo can
 * differ between the mixers, by effectsTempoScale_.
 */
#include "decks/MixerHandler.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/ui/Slider.h"

void MixerHandler::BindSliders() {
    if (tempoSlider) tempoSlider->onValueChanged.Add(*this, [this](float v) { OnTempo(v); });
    if (pitchSlider) pitchSlider->onValueChanged.Add(*this, [this](float v) { OnPitch(v); });
    if (reverbSlider) reverbSlider->onValueChanged.Add(*this, [this](float v) { OnReverb(v); });
    if (filterSlider) filterSlider->onValueChanged.Add(*this, [this](float v) { OnFilterSamples(v); });
}

void MixerHandler::Init(DiscSide id) {
    id_ = id;
    // A slider calls its handler only when its value really changes.
    if (tempoSlider) tempoSlider->SetValue(0.5f);
    if (pitchSlider) pitchSlider->SetValue(0.5f);
    if (reverbSlider) reverbSlider->SetValue(0.0f);
    if (filterSlider) filterSlider->SetValue(0.0f);
    // Written directly because a reverb slider already at 0 calls no handler and would leave this
    // mixer's value as it was.
    if (effectsMixer) effectsMixer->SetFloat("Reverb", -10000.0f);
}

void MixerHandler::SyncMainSliders(const MixerHandler& other, double beatScale) {
    if (!tempoSlider || !other.tempoSlider) return;
    // Subtracting 0.5 turns a speed factor back into a slider position: a factor of 1.0 with a
    // beatScale of 1.2 gives 0.7. A scale of exactly 1.0 skips the arithmetic, so no rounding
    // creeps in.
    const float value = other.tempoSlider->value();
    // One genre: the very value; across genres the speed factor scales.
    tempoSlider->SetValue(beatScale == 1.0 ? value : static_cast<float>(TempoFactor(value) * beatScale - 0.5));
}

void MixerHandler::SettleTempo() {
    for (engine::AudioMixer* target : {discMixer, effectsMixer})
        if (target) engine::AudioSystem::Instance().SettleTempo(target);
}

void MixerHandler::setParameters(std::initializer_list<Parameter> parameters) {
    // The deck's mixer first, then the same values in the same order to the effects' mixer. An
    // unexposed parameter changes nothing and is not an error for the deck.
    for (engine::AudioMixer* target : {discMixer, effectsMixer})
        if (target)
            for (const Parameter& p : parameters) target->SetFloat(p.name, p.value);
}

// One cutoff moves at a time: 0.5 gives {1510, 22000}, -0.5 gives {10, 11500}, and 0 leaves both
// at their ends, {10, 22000}.
MixerHandler::FilterCutoffs MixerHandler::FilterFor(float value) {
    return {value >= 0 ? value * 3000.0f + 10.0f : 10.0f, value >= 0 ? 22000.0f : 22000.0f - std::fabs(value) * 21000.0f};
}

void MixerHandler::OnTempo(float value) {
    if (effectsTempoScale_ == 1.0) {
        setParameters({{"Tempo", TempoFactor(value)}});
        return;
    }
    // With a tempo factor of 1.2 and a scale of 1.25, the deck gets 1.2 and the effects 1.5.
    if (discMixer) discMixer->SetFloat("Tempo", TempoFactor(value));
    if (effectsMixer)
        effectsMixer->SetFloat("Tempo", static_cast<float>(static_cast<double>(TempoFactor(value)) * effectsTempoScale_));
}

void MixerHandler::SetEffectsTempoScale(double scale) {
    // The negated comparison also catches NaN, which like zero, negative and infinite scales
    // counts as 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.0;
    if (scale == effectsTempoScale_) return;
    effectsTempoScale_ = scale;
    // The slider has not moved, so its handler would not run; the tempo is sent again with the new
    // scale.
    OnTempo(tempoSlider ? tempoSlider->value() : 0.5f);
}

void MixerHandler::OnPitch(float value) { setParameters({{"Pitch", PitchFactor(value)}}); }

void MixerHandler::OnReverb(float value) { setParameters({{"Reverb", ReverbMillibels(value)}}); }

void MixerHandler::OnFilterSamples(float value) {
    const FilterCutoffs cutoffs = FilterFor(value);
    setParameters({{"HS", cutoffs.highPassHz}, {"LS", cutoffs.lowPassHz}});
}

void MixerHandler::Describe(nlohmann::json& out) const {
    out["id"] = ToString(id_);
    auto value = [](const engine::Ref<engine::Slider>& s) -> nlohmann::json {
        return s ? nlohmann::json(s->value()) : nlohmann::json(nullptr);
    };
    out["tempo"] = value(tempoSlider);
    out["pitch"] = value(pitchSlider);
    out["reverb"] = value(reverbSlider);
    out["filter"] = value(filterSlider);
    out["effectsTempoScale"] = effectsTempoScale_;
}
