#pragma once
// A popup's panel: when enabled it slides up `yOffset` units into its resting place while every
// graphic in it fades in from alpha 0; Hide slides it down and fades it out, then puts it back
// at its resting place and alphas, inactive. From the start of either movement to its end a
// transparent "RaycastBlocker", the panel's last child, swallows touches (the whole screen with
// `isBlockFullscreen`, else the panel's own rectangle). The panel's backdrop (`notParentBackground`,
// else a PopupBackground on the parent object) shows and hides with it.
//
// Show during a hide finishes the hide at once (its completion runs), then shows. A panel
// deactivated from outside mid-movement stops there and rests at its true position and alphas,
// without a blocker, so the next enabling starts from the right origins.

#include <nlohmann/json_fwd.hpp>
#include <utility>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/ui/UiMath.h"
#include "ui/PopupAnimation.h"

namespace engine {
class Graphic;
class RectTransform;
}  // namespace engine

class PopupBackground;

class PopupTombstone : public PopupAnimation {
    ENGINE_COMPONENT(PopupTombstone)

public:
    static constexpr float yOffset = 100.0f;

    engine::Ref<PopupBackground> notParentBackground;  // may be empty
    bool isBlockFullscreen = false;
    // The panel's resting anchored position, captured at each enabling.
    engine::Vector2 positionOrigin;
    engine::Ref<engine::RectTransform> raycastBlocker;  // while one exists

    void Show() override;
    void Hide() override;
    bool hiding() const { return hiding_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::RectTransform* rt();
    PopupBackground* background() const;
    void CreateBlocker();
    void DestroyBlocker();
    // The graphics of the object and its active descendants, with their alphas now.
    void recordGraphics(engine::GameObject& object);
    // Every recorded graphic that still exists back at its resting alpha, its tweens stopped.
    void restoreAlphas();

    engine::Ref<engine::RectTransform> _rt;
    std::vector<std::pair<engine::Ref<engine::Graphic>, float>> _graphicsOrigins;
    bool hiding_ = false;
    bool captured_ = false;  // positionOrigin and _graphicsOrigins hold this enabling's values
};
