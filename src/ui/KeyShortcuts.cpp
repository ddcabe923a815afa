#include "ui/KeyShortcuts.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "ui/EscapeBehaviour.h"

void KeyShortcuts::Bind(const std::string& key, std::function<void()> action, bool repeats) {
    bindings.push_back({key, repeats, std::move(action)});
}

bool KeyShortcuts::Listening() const {
    return owner && owner->gameObject().activeInHierarchy() &&
           owner->escapeReaction != EscapeBehaviour::EscapeReaction::None && owner->IsOnTopOfEscapeStack();
}

namespace {

// The keys already acted on in this frame: one press acts once, even when its action puts
// another set of bindings on top that binds the same key (the help's "?" opens and closes it).
struct HandledKeys {
    int frame = -1;
    std::vector<std::string> keys;
    bool Take(const std::string& key) {
        const int now = engine::Time::frameCount();
        if (frame != now) {
            frame = now;
            keys.clear();
        }
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return false;
        keys.push_back(key);
        return true;
    }
};
HandledKeys g_handled;

}  // namespace

void KeyShortcuts::Update() {
    if (!Listening()) return;
    // Most frames have no key for us: look before copying anything.
    const bool any = std::any_of(bindings.begin(), bindings.end(), [](const Binding& binding) {
        return engine::Input::KeyPressed(binding.key, binding.repeats);
    });
    if (!any) return;
    // Copied: an action may open a popup that binds keys of its own, or close this one.
    const std::vector<Binding> now = bindings;
    for (const Binding& binding : now) {
        if (!binding.action || !engine::Input::KeyPressed(binding.key, binding.repeats)) continue;
        if (!g_handled.Take(binding.key)) continue;
        binding.action();
        if (!Listening()) return;  // the action put something on top: it has the next keys
    }
}

void KeyShortcuts::Press(const engine::Ref<engine::Button>& button) {
    if (button && button->gameObject().activeInHierarchy() && button->enabled()) button->Press();
}

void KeyShortcuts::SetTo(const engine::Ref<engine::Slider>& slider, float value) {
    if (!slider || !slider->gameObject().activeInHierarchy() || !slider->IsInteractable()) return;
    slider->SetValue(std::clamp(value, slider->minValue(), slider->maxValue()));
}

void KeyShortcuts::Step(const engine::Ref<engine::Slider>& slider, float fraction) {
    if (!slider) return;
    SetTo(slider, slider->value() + fraction * (slider->maxValue() - slider->minValue()));
}

void KeyShortcuts::Describe(nlohmann::json& out) const {
    out["listening"] = Listening();
    auto keys = nlohmann::json::array();
    for (const Binding& binding : bindings) keys.push_back(binding.key);
    out["keys"] = keys;
}
