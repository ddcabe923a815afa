#pragma once
// The base of buttons and sliders: an `interactable` flag (also switched off by any canvas
// group above with interactable false) and a colour tint of its target graphic for the
// normal, pressed and disabled states.

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/PointerHandlers.h"

namespace engine {

class Graphic;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
public:
    enum class Transition { None, ColorTint };
    struct ColorBlock {
        Color normal = Color::White();
        Color pressed = {0.784f, 0.784f, 0.784f, 1.0f};
        Color disabled = {0.784f, 0.784f, 0.784f, 0.502f};
    };

    bool interactable = true;
    Ref<Graphic> targetGraphic;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    // Own flag, enabled on an active object, and no canvas group above says otherwise.
    bool IsInteractable() const;
    bool isPressed() const { return !pressedBy_.empty(); }

    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;

    void Describe(nlohmann::json& out) const override;

protected:
    Selectable() = default;
    void OnEnable() override;
    void OnDisable() override;
    // Keeps the tint in step with the state (canvas groups may change it at any time).
    void Update() override;
    void refreshTint();

private:
    std::vector<int> pressedBy_;  // pointers holding it down
};

}  // namespace engine
