/*
 * Answers questions about where an element is by asking UiLayout for its node on each call;
 * nothing is cached here. Local space has the pivot at its origin, and the node's toScreen maps it
 * to pixels. Going from screen to local inverts that transform, which fails for an element of zero
 * size.
 */
#include "platform/ui/RectTransform.h"

#include <nlohmann/json.hpp>

#include "platform/ui/UiJson.h"
#include "platform/ui/UiLayout.h"

namespace engine {

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

Rect RectTransform::rect() const { return UiLayout::NodeOf(gameObject()).rect; }

Affine2D RectTransform::localToScreen() const { return UiLayout::NodeOf(gameObject()).toScreen; }

Quad RectTransform::screenQuad() const { return UiLayout::NodeOf(gameObject()).quad(); }

ScreenRect RectTransform::screenRect() const { return screenQuad().Bounds(); }

Vector2 RectTransform::screenCenter() const {
    // One node supplies both the rectangle and the transform, which saves a second layout query.
    const UiNode node = UiLayout::NodeOf(gameObject());
    return node.toScreen.Apply(node.rect.center());
}

// The pivot is the local origin, so mapping {0, 0} gives its place on screen.
Vector2 RectTransform::screenPosition() const { return localToScreen().Apply({0, 0}); }

bool RectTransform::ScreenToLocal(Vector2 screenPoint, Vector2& local) const {
    Affine2D inverse;
    // On failure `local` keeps its old value, so callers must check the result before using it.
    if (!localToScreen().Inverse(inverse)) return false;
    local = inverse.Apply(screenPoint);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    const UiNode node = UiLayout::NodeOf(gameObject());
    Affine2D inverse;
    if (!node.toScreen.Inverse(inverse)) return false;
    return node.rect.Contains(inverse.Apply(screenPoint));
}

float RectTransform::canvasScale() const { return UiLayout::NodeOf(gameObject()).canvasScale; }

void RectTransform::Describe(nlohmann::json& out) const {
    out["screenRect"] = ToJson(screenRect());
    out["anchoredPosition"] = ToJson(anchoredPosition);
    out["sizeDelta"] = ToJson(sizeDelta);
    out["rotation"] = localRotation;
}

}  // namespace engine
