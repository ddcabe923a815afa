/*
 * Computes the canvas scale from the current screen and derives the canvas size from it. Both are
 * worked out anew on each call, so a resized screen takes effect at once.
 */
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"

namespace engine {

float Canvas::ScaleFor(Vector2 screen, Vector2 reference, float match) {
    // Keeps zero or negative sizes out of the division and the logarithm.
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float t = std::clamp(match, 0.0f, 1.0f);
    const float logW = std::log2(screen.x / reference.x);
    const float logH = std::log2(screen.y / reference.y);
    // A 3840×1080 screen with a 1920×1080 reference has logs 1 and 0; match 0.5 gives 2^0.5, about
    // 1.41.
    return std::exp2(logW + (logH - logW) * t);
}

float Canvas::ShrinkScaleFor(Vector2 screen, Vector2 reference) {
    if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    // 1440×1080 against 1920×1080 gives min(0.75, 1) = 0.75, so size() becomes 1920×1440.
    return std::min(screen.x / reference.x, screen.y / reference.y);
}

float Canvas::scaleFactor() const {
    const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    if (screenMatchMode == ScreenMatchMode::Shrink) return ShrinkScaleFor(screen, referenceResolution);
    return ScaleFor(screen, referenceResolution, matchWidthOrHeight);
}

Vector2 Canvas::size() const {
    const float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

void Canvas::Describe(nlohmann::json& out) const {
    const Vector2 sz = size();
    out["scaleFactor"] = scaleFactor();
    out["screenMatchMode"] = screenMatchMode == ScreenMatchMode::Shrink ? "Shrink" : "MatchWidthOrHeight";
    out["size"] = {sz.x, sz.y};
    out["sortingOrder"] = sortingOrder;
}

}  // namespace engine
