#pragma once
// What the plain and the rich-text label share: the text, its size in canvas units, alignment
// and wrapping, and how it is set on screen. The text is set in the element's rectangle and
// turns with it.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"
#include "platform/render/TextLayout.h"
#include "platform/ui/Graphic.h"

namespace engine {

class TextLayouter;

class TextGraphic : public Graphic {
public:
    std::string text;
    float fontSize = 24;  // canvas units (the em size)
    HorizontalAlign horizontal = HorizontalAlign::Left;
    VerticalAlign vertical = VerticalAlign::Top;
    bool wrap = true;
    float lineSpacing = 1;
    // A one-line label that would run past its box is set smaller, just enough to fit (a
    // translation may be longer than the words the box was made for), but never below
    // `minFontSize`.
    bool bestFit = false;
    float minFontSize = 10;

    void SetAlignment(HorizontalAlign h, VerticalAlign v) {
        horizontal = h;
        vertical = v;
    }

    // Where the text is set on screen now (lines, runs, bounds); empty without an interface
    // system. Lets callers check that a text fits its box.
    TextLayout CurrentLayout();

    void Draw(Renderer& renderer, const UiNode& node) override;
    void Describe(nlohmann::json& out) const override;

    // How the text sits now, in screen pixels of the unrotated box: the box it is set in, the
    // bounds of what it sets, its lines, and whether all of it lies within the box (half a
    // pixel of rounding allowed). Needs the interface system; without one it is empty.
    struct Placement {
        ScreenRect box;
        ScreenRect bounds;
        int lines = 0;
        bool fits = true;
        float pixelSize = 0;  // the em size drawn, in screen pixels (after any best fit)
    };
    Placement CurrentPlacement();

protected:
    TextGraphic() = default;
    // The spans to set, coloured for this frame (`base` is the label's own colour).
    virtual const std::vector<TextSpan>& spansFor(Color base) = 0;

    // The text's pixel style on this node (with best fit: the size that fits, found through
    // `layouter`, which caches the trial layout).
    TextStyle styleFor(const UiNode& node) const;
    TextStyle fittedStyleFor(TextLayouter& layouter, const UiNode& node);
    // The unrotated screen box the text is set in, and a screen point carried into it.
    static ScreenRect boxOf(const Quad& quad);
    static bool toBox(const Quad& quad, Vector2 screenPoint, Vector2& inBox);
    // Where the spans go on screen (in the unrotated box), through the given layouter.
    TextLayout layoutOn(TextLayouter& layouter, const UiNode& node);
};

}  // namespace engine
