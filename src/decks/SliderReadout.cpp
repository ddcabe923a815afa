/*
 * Turns a slider value into the short text beside it. The value goes through MixerHandler's
 * mapping first, so the text states the resulting tempo, key, level or cut-off and not the raw
 * position; the number then fills a unit pattern. Start loads the patterns in the interface
 * language before it shows the first value, and later value changes redraw the label the same way.
 */
#include "decks/SliderReadout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "localization/DLocalizationManager.h"
#include "decks/MixerHandler.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace {

std::string printf1(const char* format, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// `pattern` with its "%1" replaced by `number`.
std::string fill(const std::string& pattern, const std::string& number) {
    // Only the first "%1" is replaced, so "%1%" with "+12" gives "+12%"; a pattern without the
    // marker comes back unchanged.
    const size_t at = pattern.find("%1");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + number + pattern.substr(at + 2);
}

// "850", "4.2k", "12k": a cut-off as it reads on a mixer.
std::string hertz(double hz, const SliderReadout::Units& units) {
    if (hz < 1000) return printf1("%.0f", hz);
    if (hz < 10000) return fill(units.kilohertz, printf1("%.1f", hz / 1000));
    return fill(units.kilohertz, printf1("%.0f", hz / 1000));
}

// A signed whole number that never reads "-0".
std::string signedWhole(double value) {
    // Rounded before the sign is chosen, so -0.4 reads "0"; a negative number brings its own minus
    // from to_string.
    const long rounded = std::lround(value);
    if (rounded == 0) return "0";
    return (rounded > 0 ? "+" : "") + std::to_string(rounded);
}

}  // namespace

std::string SliderReadout::Format(Kind kind, float value, const Units& units) {
    if (!std::isfinite(value)) return "";
    switch (kind) {
        case Kind::Tempo:
            return fill(units.percent, signedWhole((MixerHandler::TempoFactor(value) - 1.0) * 100.0));
        case Kind::Pitch: {  // the key factor in semitones
            // The floor keeps the logarithm finite for values at or below -0.5. Value 0 gives
            // factor 0.5 and reads -12.0; value 1 gives 1.5 and reads +7.0.
            const double factor = std::max(1e-6, double(MixerHandler::PitchFactor(value)));
            // Rounded to tenths before the zero test, so a factor of 1.001 (0.017 semitones) reads
            // "0" and not "+0.0".
            const double shown = std::round(12.0 * std::log2(factor) * 10.0) / 10.0;
            if (shown == 0) return fill(units.semitones, "0");
            return fill(units.semitones, printf1(shown > 0 ? "+%.1f" : "%.1f", shown));
        }
        // Undoes the mapping: value 0.4 gives -6400, and (-6400 + 10000) / 9000 is 0.4 again,
        // shown as 40%.
        case Kind::Reverb:  // the share of the level's range above silence
            return fill(units.percent,
                        printf1("%.0f", std::round(std::clamp((MixerHandler::ReverbMillibels(value) + 10000.0) / 9000.0,
                                                              0.0, 1.0) * 100.0)));
        case Kind::Filter: {
            if (std::fabs(value) < 0.005f) return units.off;
            const MixerHandler::FilterCutoffs cutoffs = MixerHandler::FilterFor(value);
            if (value < 0) return fill(units.lowPass, hertz(cutoffs.lowPassHz, units));
            return fill(units.highPass, hertz(cutoffs.highPassHz, units));
        }
    }
    return "";
}

std::string SliderReadout::Format(Kind kind, float value) { return Format(kind, value, Units()); }

std::string SliderReadout::FormatBpm(double bpm, const Units& units) {
    if (!std::isfinite(bpm) || bpm <= 0) return "";
    return fill(units.bpm, printf1("%.1f", bpm));
}

SliderReadout::Units SliderReadout::LocalUnits() {
    Units units;
    DTools::DLocalizationManager* texts = DTools::DLocalizationManager::Instance();
    if (!texts) return units;
    const std::pair<std::string*, const char*> keys[] = {
        {&units.percent, "readout_percent"},  {&units.semitones, "readout_semitones"},
        {&units.off, "readout_off"},          {&units.lowPass, "readout_lowpass"},
        {&units.highPass, "readout_highpass"}, {&units.kilohertz, "readout_kilohertz"},
        {&units.bpm, "readout_bpm"},
    };
    for (const auto& [unit, key] : keys) {
        // A missing key comes back as an empty string, and the English default then stays.
        const std::string text = texts->GetDisplayText(key);
        if (!text.empty()) *unit = text;
    }
    return units;
}

void SliderReadout::Start() {
    units_ = LocalUnits();
    if (!slider) return;
    slider->onValueChanged.Add(*this, [this](float v) { show(v); });
    // The subscription covers later changes only; the starting value has to be drawn here.
    show(slider->value());
}

void SliderReadout::show(float value) {
    if (label) label->text = Format(kind, value, units_);
}

void SliderReadout::Describe(nlohmann::json& out) const {
    // In the order of Kind, whose value is the index: a new kind needs its name at the same place.
    static const char* names[] = {"Tempo", "Pitch", "Reverb", "Filter"};
    out["kind"] = names[static_cast<int>(kind)];
    out["text"] = label ? label->text : "";
}
