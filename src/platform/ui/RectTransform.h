#pragma once
// The placement of an interface element inside its parent's rectangle, as in the usual engines:
// the anchors (min/max, normalised in the parent rectangle) give a reference area, `sizeDelta`
// is the element's size beyond that area, and `anchoredPosition` is the pivot's offset from its
// reference point. All of these are canvas units; the element then turns about its pivot by
// `localRotation` degrees (counter-clockwise, y up) and scales by `localScale`.
//
// Screen space is pixels with the origin bottom-left and y up, the space of touches. Rotated
// elements are honoured by ContainsScreenPoint and ScreenToLocal; screenRect() is the
// axis-aligned box around the rotated element.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiMath.h"

namespace engine {

class RectTransform : public Component {
    ENGINE_COMPONENT(RectTransform)

public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
    float localRotation = 0;  // degrees about z
    Vector2 localScale{1, 1};

    // Anchors and pivot together (both corners the same point: a fixed-size element).
    void SetAnchors(Vector2 min, Vector2 max) {
        anchorMin = min;
        anchorMax = max;
    }
    // Fills the parent rectangle exactly.
    void Stretch();

    // Local rectangle (pivot at the origin), in canvas units. For a canvas: its whole area.
    Rect rect() const;
    // This element's local space → screen pixels.
    Affine2D localToScreen() const;

    // The four corners on screen.
    Quad screenQuad() const;
    // The axis-aligned box around the element on screen, in pixels.
    ScreenRect screenRect() const;
    Vector2 screenCenter() const;
    // The pivot on screen (what the usual engines call the element's position).
    Vector2 screenPosition() const;
    // A screen point in this element's local space; false when the element has zero size.
    bool ScreenToLocal(Vector2 screenPoint, Vector2& local) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // Canvas units → pixels factor of the canvas this element is on (1 without a canvas).
    float canvasScale() const;

    void Describe(nlohmann::json& out) const override;
};

}  // namespace engine
