#pragma once
// A sprite (or, without one, a plain colour rectangle) stretched over the element's rectangle.
// A filled image shows only part of itself: horizontally or vertically from an edge, or as a
// radial sweep from a direction, by `fillAmount` (0..1), like the bars, dots and knobs use.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/render/RenderTypes.h"
#include "platform/ui/Graphic.h"

namespace engine {

class Sprite;
class SpriteLibrary;

class Image : public Graphic {
    ENGINE_COMPONENT(Image)

public:
    std::string sprite;  // sprite name (assets/sprites/<name>.svg); empty: a colour rectangle
    FillMethod fillMethod = FillMethod::None;
    FillOrigin fillOrigin = FillOrigin::Left;
    float fillAmount = 1;
    bool fillClockwise = true;  // radial fills
    bool preserveAspect = false;

    // The fill origin as the usual engines number it for the current fill method:
    // horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom, 1 right, 2 top,
    // 3 left. Out-of-range numbers are ignored.
    void SetFillOrigin(int origin);
    int fillOriginIndex() const;

    void Draw(Renderer& renderer, const UiNode& node) override;
    void Describe(nlohmann::json& out) const override;

private:
    const Sprite* resolve(SpriteLibrary& library);

    // The last lookup, so a frame costs no name lookups.
    SpriteLibrary* cachedLibrary_ = nullptr;
    std::string cachedName_;
    const Sprite* cachedSprite_ = nullptr;
};

}  // namespace engine
