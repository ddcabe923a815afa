#pragma once
// Something an interface draws: the base of Image, Text and RichText. Graphics draw in
// hierarchy order (later siblings on top) and, with `raycastTarget` on, catch pointers.
//
// The colour drawn is `color` × the state tint of a button or slider that uses this graphic ×
// the alpha of the canvas groups above it. Tweens animate `color`, never the tint, so a fading
// button keeps its pressed look and a pressed button keeps its fade.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/UiLayout.h"

namespace engine {

class Renderer;
class RectTransform;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    void SetAlpha(float alpha) { color.a = alpha; }
    Color tint() const { return tint_; }
    void setTint(Color tint) { tint_ = tint; }

    RectTransform* rectTransform() const;

    // color × tint × the node's group alpha.
    Color DrawColor(const UiNode& node) const;
    virtual void Draw(Renderer& renderer, const UiNode& node) = 0;
    // Whether a pointer at this screen point lands on the graphic (its whole rectangle).
    virtual bool HitTest(Vector2 screenPoint, const UiNode& node) const;

    void Describe(nlohmann::json& out) const override;

protected:
    Graphic() = default;

private:
    Color tint_ = Color::White();
};

}  // namespace engine
