/*
 * Draws a rectangle or sprite over the element's layout node, optionally shrunk to the sprite's
 * aspect and partly filled. Draw takes the colour from Graphic, looks the sprite up through a
 * small cache, then builds the quad and fill for the renderer. Fill origins are stored as enum
 * values and translated to and from numbers according to the current fill method.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/render/Renderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiJson.h"

namespace engine {

namespace {

// The position in this table is the origin's number in both directions, so reordering it renumbers
// radial origins.
constexpr FillOrigin kRadialOrigins[] = {FillOrigin::Bottom, FillOrigin::Right, FillOrigin::Top,
                                         FillOrigin::Left};

// The largest part of `rect` with the sprite's aspect, keeping the pivot where it is.
Rect fitAspect(const Rect& rect, float aspect, Vector2 pivot) {
    if (aspect <= 0 || rect.width <= 0 || rect.height <= 0) return rect;
    Rect out = rect;
    // Too wide, so the width shrinks: 200 × 100 with aspect 1 becomes 100 × 100, and a pivot of
    // 0.5 moves x by 50.
    if (rect.width / rect.height > aspect) {
        out.width = rect.height * aspect;
        out.x += (rect.width - out.width) * pivot.x;
    } else {
        out.height = rect.width / aspect;
        out.y += (rect.height - out.height) * pivot.y;
    }
    return out;
}

}  // namespace

// Set fillMethod first: the number is read under the current method, and a later change of method
// does not convert the stored origin.
void Image::SetFillOrigin(int origin) {
    switch (fillMethod) {
    case FillMethod::Horizontal:
        if (origin == 0 || origin == 1) fillOrigin = origin == 0 ? FillOrigin::Left : FillOrigin::Right;
        break;
    case FillMethod::Vertical:
        if (origin == 0 || origin == 1) fillOrigin = origin == 0 ? FillOrigin::Bottom : FillOrigin::Top;
        break;
    case FillMethod::Radial360:
    case FillMethod::None:
        if (origin >= 0 && origin < 4) fillOrigin = kRadialOrigins[origin];
        break;
    }
}

int Image::fillOriginIndex() const {
    switch (fillMethod) {
    case FillMethod::Horizontal:
        return fillOrigin == FillOrigin::Right ? 1 : 0;
    case FillMethod::Vertical:
        return fillOrigin == FillOrigin::Top ? 1 : 0;
    default:
        for (int i = 0; i < 4; ++i)
            if (kRadialOrigins[i] == fillOrigin) return i;
        // An origin that has no number under the method reads as 0, as Bottom does for a
        // horizontal fill.
        return 0;
    }
}

const Sprite* Image::resolve(SpriteLibrary& library) {
    // Both library and name are compared, so a new renderer library or an edited name causes a
    // fresh lookup. A null result is kept as well.
    if (cachedLibrary_ != &library || cachedName_ != sprite) {
        cachedLibrary_ = &library;
        cachedName_ = sprite;
        cachedSprite_ = sprite.empty() ? nullptr : library.Get(sprite);
    }
    return cachedSprite_;
}

void Image::Draw(Renderer& renderer, const UiNode& node) {
    const Color c = DrawColor(node);
    if (c.a <= 0) return;
    const Sprite* s = resolve(renderer.sprites());
    Rect rect = node.rect;
    if (preserveAspect && s) {
        const RectTransform* rt = rectTransform();
        rect = fitAspect(rect, s->aspect(), rt ? rt->pivot : Vector2{0.5f, 0.5f});
    }
    const Quad quad = QuadOf(node.toScreen, rect);
    Fill fill;
    if (fillMethod != FillMethod::None) {
        fill.method = fillMethod;
        fill.origin = fillOrigin;
        fill.amount = std::clamp(fillAmount, 0.0f, 1.0f);
        fill.clockwise = fillClockwise;
        // An empty fill shows nothing, so it ends here; negative amounts were clamped to 0 above.
        if (fill.amount <= 0) return;
    }
    if (sprite.empty())
        renderer.DrawRect(quad, c, fill);
    else
        renderer.DrawSprite(s, quad, c, fill);  // a missing sprite draws nothing (or the debug box)
}

void Image::Describe(nlohmann::json& out) const {
    Graphic::Describe(out);
    out["sprite"] = sprite;
    out["fillAmount"] = fillAmount;
    const RectTransform* rt = rectTransform();
    out["rotation"] = rt ? rt->localRotation : 0.0f;
}

}  // namespace engine
