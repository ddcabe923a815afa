#pragma once
// Shows a mixer slider's value in the words a DJ reads: tempo as a percentage, pitch in
// semitones, reverb as a share, the two-sided filter as LP or HP with its cut-off. It follows
// the slider's value changes and shows what MixerHandler's mapping asks of the mixer.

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

    // The readouts' words and units, "%1" standing for the number; the interface texts give
    // them in the person's language (these are the English ones).
    struct Units {
        std::string percent = "%1%";
        std::string semitones = "%1 st";
        std::string off = "OFF";
        std::string lowPass = "LP %1";
        std::string highPass = "HP %1";
        std::string kilohertz = "%1k";
        std::string bpm = "%1 BPM";
    };
    // The units in the interface language; English where a text is missing.
    static Units LocalUnits();

    // Editor fields.
    Kind kind = Kind::Tempo;
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Text> label;

    // The text for a slider value of this kind ("+12%", "-3.0 st", "40%", "LP 4.2k", "OFF").
    static std::string Format(Kind kind, float value, const Units& units);
    static std::string Format(Kind kind, float value);  // in English
    // Beats per minute as a deck shows them beside its tempo ("125.0 BPM"); empty when the
    // tempo is unknown (0), never a wrong number.
    static std::string FormatBpm(double bpm, const Units& units);

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    void show(float value);

    Units units_;
};
