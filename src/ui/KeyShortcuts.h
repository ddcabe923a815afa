#pragma once
// Keys for a screen's or a popup's controls. The bindings act only while `owner` answers the
// back key, that is while it is on top of the back-key stack (and while no outside overlay holds
// the keys, see Input): a key never reaches a control under an open popup or an ad. The
// helpers press a button or step a slider the way a finger would, so a control that is hidden
// or not interactable ignores its key. Main thread.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
class Slider;
}  // namespace engine

class EscapeBehaviour;

class KeyShortcuts : public engine::Component {
    ENGINE_COMPONENT(KeyShortcuts)

public:
    struct Binding {
        std::string key;  // a key name (KeyNames.h)
        bool repeats = false;  // also acts while the key is held
        std::function<void()> action;
    };

    engine::Ref<EscapeBehaviour> owner;
    std::vector<Binding> bindings;

    void Bind(const std::string& key, std::function<void()> action, bool repeats = false);

    // A click, when the button is shown and interactable.
    static void Press(const engine::Ref<engine::Button>& button);
    // Moves the slider by `fraction` of its range (clamped), or to a value, when it is shown and
    // interactable; its change event fires as for a drag.
    static void Step(const engine::Ref<engine::Slider>& slider, float fraction);
    static void SetTo(const engine::Ref<engine::Slider>& slider, float value);

    // Whether the bindings act now.
    bool Listening() const;

    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;
};
