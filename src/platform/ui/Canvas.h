#pragma once
// The root of an interface: its rectangle is laid out in canvas units at a reference
// resolution and scaled to the screen. The scale keeps the aspect and matches width and height
// in log space (0 = match width, 1 = match height, 0.5 = halfway), as the usual engines' canvas
// scaler does, so a 1920×1080 layout fills any 16:9 screen exactly and keeps its proportions on
// other shapes. In `Shrink` mode the scale is the smaller of the two ratios instead: the whole
// reference rectangle stays on screen on any shape (4:3, 21:9, portrait), and the canvas grows
// along the longer side, where stretched backgrounds fill the rest.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/ui/UiMath.h"

namespace engine {

class Canvas : public Component {
    ENGINE_COMPONENT(Canvas)

public:
    enum class ScreenMatchMode { MatchWidthOrHeight, Shrink };

    Vector2 referenceResolution{1920, 1080};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    // Canvases draw in ascending order (then scene and hierarchy order); later ones on top.
    int sortingOrder = 0;

    // Canvas units → screen pixels for the current screen.
    float scaleFactor() const;
    // The canvas's size in canvas units (the screen divided by the scale).
    Vector2 size() const;

    // The scale for a screen of this size.
    static float ScaleFor(Vector2 screen, Vector2 reference, float match);
    // The largest scale that keeps the whole reference rectangle on a screen of this size.
    static float ShrinkScaleFor(Vector2 screen, Vector2 reference);

    void Describe(nlohmann::json& out) const override;
};

}  // namespace engine
