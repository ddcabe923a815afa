#pragma once
// Shows a mixer slider's value in the words a DJ reads: tempo as a percentage, pitch in
// semitones, reverb as a share, the two-sided filter as LP or HP with its cut-off. It follows
// the slider's value changes and mirrors the parameter mapping of the mixer channel.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

class SliderReadout : public engine::Component {
    ENGINE_COMPONENT(SliderReadout)
public:
    enum class Kind { Tempo, Pitch, Reverb, Filter };

    // Editor fields.
    Kind kind = Kind::Tempo;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Text> label;

    // The text for a slider value of this kind ("+12%", "-3.0 st", "40%", "LP 4.2k", "OFF").
    static std::string Format(Kind kind, float value);

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    void show(float value);
};
