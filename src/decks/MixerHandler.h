#pragma once
// A deck's mixer channel: four sliders that set the exposed parameters of the deck's mixer
// (and, when there is one, of its effects mixer): tempo, pitch, reverb and a two-sided filter.

#include <initializer_list>

#include "catalogue/DiscSide.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class AudioMixer;
class Slider;
}  // namespace engine

class MixerHandler : public engine::Component {
    ENGINE_COMPONENT(MixerHandler)
public:
    // Editor fields.
    engine::AudioMixer* discMixer = nullptr;     // required
    engine::AudioMixer* effectsMixer = nullptr;  // optional
    engine::Ref<engine::Slider> tempoSlider;
    engine::Ref<engine::Slider> pitchSlider;
    engine::Ref<engine::Slider> reverbSlider;
    engine::Ref<engine::Slider> filterSlider;

    // Resets the sliders (tempo and pitch centred, reverb and filter at 0).
    void Init(DiscSide id);
    // Takes over the other channel's tempo, scaled by beatScale (the ratio of the genres'
    // tempos, 1 for one genre) so that both play the same beats per minute; the slider holds
    // it as far as its range goes.
    void SyncMainSliders(const MixerHandler& other, double beatScale = 1.0);
    // The tempo stands at the slider's value from the frame's audio block on, without gliding
    // there: for a sync, whose jump hides the step and which a glide would leave behind.
    void SettleTempo();

    // The effects mixer's tempo is the deck's x this (the pads of a track's side play at the
    // track's beat rate); applied at once.
    void SetEffectsTempoScale(double scale);
    double effectsTempoScale() const { return effectsTempoScale_; }

    // What a slider value asks of the mixer: the handlers apply these and the readouts show them,
    // so the two never tell different stories.
    static float TempoFactor(float value) { return value + 0.5f; }         // speed, 0.5 ... 1.5
    static float PitchFactor(float value) { return value + 0.5f; }         // key, 0.5 ... 1.5
    static float ReverbMillibels(float value) { return value * 9000.0f - 10000.0f; }
    struct FilterCutoffs {
        float highPassHz;
        float lowPassHz;
    };
    // Two-sided around 0: right of centre raises the high-pass, left of it lowers the low-pass.
    static FilterCutoffs FilterFor(float value);

    void OnTempo(float value);
    void OnPitch(float value);
    void OnReverb(float value);
    void OnFilterSamples(float value);

    // Binds the sliders' value changes to the handlers (what the layout does once).
    void BindSliders();

    DiscSide id() const { return id_; }
    void Describe(nlohmann::json& out) const override;

private:
    struct Parameter {
        const char* name;
        float value;
    };
    void setParameters(std::initializer_list<Parameter> parameters);

    DiscSide id_ = DiscSide::LEFT;
    double effectsTempoScale_ = 1.0;
};
