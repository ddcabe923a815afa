/*
 * Translates between engine objects and the plain values that scenarios and dumps use: a
 * rectangle, an error text or JSON. Components are looked up on each call and no state is kept
 * here.
 */
#include "app/PlatformBridge.h"

#include "app/TidyFloat.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"

std::optional<engine::ScreenRect> ObjectScreenRect(const engine::GameObject& object) {
    if (auto* rect = object.GetComponent<engine::RectTransform>()) return rect->screenRect();
    return std::nullopt;
}

bool HasSlider(const engine::GameObject& object, std::string& error) {
    if (object.GetComponent<engine::Slider>()) return true;
    error = "'" + object.path() + "' has no Slider";
    return false;
}

bool SetSliderValue(engine::GameObject& object, float value, std::string& error) {
    auto* slider = object.GetComponent<engine::Slider>();
    // Calls HasSlider for its error text; it returns false here.
    if (!slider) return HasSlider(object, error);
    // A drag moves only a slider that takes input; SetValue notifies only on a change.
    if (slider->IsInteractable()) slider->SetValue(value);
    // Also true when the slider takes no input and its value was left alone.
    return true;
}

std::optional<nlohmann::json> DumpMixers() {
    nlohmann::json out = nlohmann::json::object();
    for (const engine::AudioMixer* mixer : engine::AudioSystem::Instance().mixers()) {
        nlohmann::json& params = out[mixer->name()];
        // Set to an object first, so a mixer without readable parameters appears as {} and not
        // null.
        params = nlohmann::json::object();
        for (const std::string& name : engine::AudioMixer::ParameterNames()) {
            float value = 0;
            if (mixer->GetFloat(name, value)) params[name] = TidyFloat(value);
        }
    }
    return out;
}
