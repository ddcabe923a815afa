#include "platform/ui/TextGraphic.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/render/Renderer.h"
#include "platform/render/TextLayouter.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiSystem.h"

namespace engine {

TextStyle TextGraphic::styleFor(const UiNode& node) const {
    TextStyle style;
    // The element's vertical scale on screen: canvas scale times any local scale.
    style.fontSize = fontSize * Length(node.toScreen.ApplyVector({0, 1}));
    style.horizontal = horizontal;
    style.vertical = vertical;
    style.wrap = wrap;
    style.lineSpacing = lineSpacing;
    return style;
}

TextStyle TextGraphic::fittedStyleFor(TextLayouter& layouter, const UiNode& node) {
    TextStyle style = styleFor(node);
    if (!bestFit || wrap || text.empty() || fontSize <= 0) return style;
    const ScreenRect box = boxOf(node.quad());
    // The cached layout's widest line is the width the label's runs cover: no placing needed.
    const float width = layouter.Get(spansFor(color), box.width, style).widest;
    // Antialiased edges reach about a pixel past the advance widths: keep them in the box.
    const float room = box.width - 2;
    if (width <= room || width <= 0 || room <= 0) return style;
    const float pixelsPerUnit = style.fontSize / fontSize;
    style.fontSize = std::max(minFontSize * pixelsPerUnit, style.fontSize * room / width);
    return style;
}

// Takes edge lengths, not coordinate differences, so a turned element keeps its true width and
// height.
ScreenRect TextGraphic::boxOf(const Quad& quad) {
    return {quad.bottomLeft.x, quad.bottomLeft.y, Length(quad.bottomRight - quad.bottomLeft),
            Length(quad.topLeft - quad.bottomLeft)};
}

// Turns the point into fractions of the quad, then into box pixels: u = 0.25 in a box at x 100,
// 200 wide, gives 150. On failure `inBox` is left untouched.
bool TextGraphic::toBox(const Quad& quad, Vector2 screenPoint, Vector2& inBox) {
    float u = 0, v = 0;
    if (!quad.ToLocal(screenPoint, u, v)) return false;
    const ScreenRect box = boxOf(quad);
    inBox = {box.x + u * box.width, box.y + v * box.height};
    return true;
}

TextLayout TextGraphic::layoutOn(TextLayouter& layouter, const UiNode& node) {
    const TextStyle style = fittedStyleFor(layouter, node);
    return layouter.Layout(spansFor(color), boxOf(node.quad()), style);
}

TextLayout TextGraphic::CurrentLayout() {
    UiSystem* ui = UiSystem::Find();
    if (!ui) return {};
    return layoutOn(ui->textLayouter(), UiLayout::NodeOf(gameObject()));
}

void TextGraphic::Draw(Renderer& renderer, const UiNode& node) {
    if (text.empty()) return;
    const Color c = DrawColor(node);
    if (c.a <= 0) return;
    // Spans carry the label's colour; the tint adds the state tint and the group alpha.
    const Color base = color;
    // DrawColor served only for the early exit; passing it on here would apply the label's colour
    // twice, as the spans already carry it.
    Color tint = this->tint();
    tint.a *= node.alpha;
    TextStyle style = styleFor(node);
    // Fitting needs the system's layouter; without a system the label is drawn at its full size.
    if (bestFit)
        if (UiSystem* ui = UiSystem::Find()) style = fittedStyleFor(ui->textLayouter(), node);
    renderer.DrawText(spansFor(base), node.quad(), style, tint);
}

TextGraphic::Placement TextGraphic::CurrentPlacement() {
    Placement placement;
    UiSystem* ui = UiSystem::Find();
    if (!ui) return placement;
    const UiNode node = UiLayout::NodeOf(gameObject());
    placement.box = boxOf(node.quad());
    if (text.empty()) return placement;
    placement.pixelSize = fittedStyleFor(ui->textLayouter(), node).fontSize;
    const TextLayout layout = layoutOn(ui->textLayouter(), node);
    placement.bounds = layout.bounds;
    placement.lines = layout.lineCount;
    constexpr float kSlack = 0.5f;
    placement.fits = layout.bounds.x >= placement.box.x - kSlack && layout.bounds.y >= placement.box.y - kSlack &&
                     layout.bounds.xMax() <= placement.box.xMax() + kSlack &&
                     layout.bounds.yMax() <= placement.box.yMax() + kSlack;
    return placement;
}

void TextGraphic::Describe(nlohmann::json& out) const {
    Graphic::Describe(out);
    out["text"] = text;
    out["fontSize"] = fontSize;
    // The size a reader sees: laying the text out only refreshes the label's own span cache.
    if (!text.empty() && UiSystem::Find() && gameObject().activeInHierarchy())
        out["pixelSize"] = const_cast<TextGraphic*>(this)->CurrentPlacement().pixelSize;
}

}  // namespace engine
