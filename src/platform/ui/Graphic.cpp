/*
 * Computes the colour a graphic is drawn with and tests screen points against its layout node,
 * undoing the node's transform so rotated or scaled elements need no special case.
 */
#include "platform/ui/Graphic.h"

#include <nlohmann/json.hpp>

#include "platform/ui/RectTransform.h"
#include "platform/ui/UiJson.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Color Graphic::DrawColor(const UiNode& node) const {
    Color c = color * tint_;
    c.a *= node.alpha;
    return c;
}

bool Graphic::HitTest(Vector2 screenPoint, const UiNode& node) const {
    Affine2D inverse;
    // A transform squashed to zero size has no inverse, so such an element catches no pointer.
    if (!node.toScreen.Inverse(inverse)) return false;
    return node.rect.Contains(inverse.Apply(screenPoint));
}

void Graphic::Describe(nlohmann::json& out) const {
    out["color"] = ToJson(color);
    out["raycastTarget"] = raycastTarget;
}

}  // namespace engine
