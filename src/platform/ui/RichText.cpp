/*
 * Draws a label from parsed markup and maps screen points back to its links. refresh turns the
 * text into runs and one span per run, and the index shared by runs, spans and the layout's
 * spanRects is what connects a drawn piece to its link. Parsing is cached by text, and underline
 * geometry by text, box and fitted size, while colours are worked out again on each draw. That is
 * why a change of pressedLink or of the label's colour shows without a new layout.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/render/Renderer.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiSystem.h"

namespace engine {

namespace {
constexpr float kPressedShade = 0.6f;  // a held link's colour, of its own
}  // namespace

void RichText::refresh() {
    // parsed_ covers the first call with an empty text, which would already equal the empty
    // parsedText_.
    if (parsed_ && parsedText_ == text) return;
    parsedText_ = text;
    parsed_ = true;
    markup_ = RichTextMarkup::Parse(text);
    spans_.clear();
    for (const RichTextRun& run : markup_.runs) {
        TextSpan span;
        span.text = run.text;
        if (run.link >= 0) span.linkId = markup_.links[static_cast<size_t>(run.link)].id;
        spans_.push_back(std::move(span));
    }
}

const RichTextMarkup& RichText::markup() {
    refresh();
    return markup_;
}

// Recolours the cached spans in place and returns a reference to them, so the next call overwrites
// the result. A tagged run with alpha 1 on a label with alpha 0.5 comes out at 0.5.
const std::vector<TextSpan>& RichText::spansFor(Color base) {
    refresh();
    for (size_t i = 0; i < spans_.size(); ++i) {
        const RichTextRun& run = markup_.runs[i];
        if (run.hasColor) {
            spans_[i].color = run.color;
            spans_[i].color.a *= base.a;
        } else {
            spans_[i].color = base;
        }
        // The test for a link matters: pressedLink is -1 when nothing is held, and so is the link
        // of ordinary text, which would otherwise all be darkened.
        if (run.link >= 0 && run.link == pressedLink) {
            Color& c = spans_[i].color;
            c = {c.r * kPressedShade, c.g * kPressedShade, c.b * kPressedShade, c.a};
        }
    }
    return spans_;
}

void RichText::placeUnderlines(const UiNode& node) {
    UiSystem* ui = UiSystem::Find();
    if (!ui) return;
    const ScreenRect box = boxOf(node.quad());
    // The fitted size is part of the cache key, since best fit can change it while the text stays
    // the same.
    const float size = fittedStyleFor(ui->textLayouter(), node).fontSize;
    if (underlinedSize_ == size && underlinedText_ == text && underlinedBox_.x == box.x && underlinedBox_.y == box.y &&
        underlinedBox_.width == box.width && underlinedBox_.height == box.height)
        return;
    underlinedSize_ = size;
    underlinedText_ = text;
    underlinedBox_ = box;
    underlines_.clear();
    // Each run of a link gets a line a little below its baseline.
    const TextLayout layout = layoutOn(ui->textLayouter(), node);
    // Bounded by both lists, because the layout may report fewer spans than there are runs.
    for (size_t span = 0; span < markup_.runs.size() && span < layout.spanRects.size(); ++span) {
        if (markup_.runs[span].link < 0) continue;
        for (const ScreenRect& r : layout.spanRects[span]) {
            // A rectangle 40 pixels high gets round(2.4) = 2 pixels of line, starting 6.4 pixels
            // above its bottom edge. The floor of 1 keeps the line visible on small text.
            const float thickness = std::max(1.0f, std::round(r.height * 0.06f));
            underlines_.push_back({span, ScreenRect{r.x, r.y + r.height * 0.16f, r.width, thickness}});
        }
    }
}

void RichText::Draw(Renderer& renderer, const UiNode& node) {
    TextGraphic::Draw(renderer, node);
    refresh();
    if (markup_.links.empty() || text.empty()) return;
    placeUnderlines(node);
    const std::vector<TextSpan>& spans = spansFor(color);
    Color tint = this->tint();
    tint.a *= node.alpha;
    for (const Underline& line : underlines_) {
        // placeUnderlines leaves the old lines in place when there is no interface system, so a
        // line may name a span that the current text no longer has.
        if (line.span >= spans.size()) continue;
        const Color c = spans[line.span].color;
        const Color drawn{c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
        if (drawn.a > 0) renderer.DrawRect(line.rect, drawn);
    }
}

// Brings the point into the label's own box, asks a fresh layout which span lies there and returns
// that run's link. Plain text gives -1 as well, since its run carries -1.
int RichText::FindLinkAt(Vector2 screenPosition) {
    refresh();
    if (markup_.links.empty()) return -1;
    UiSystem* ui = UiSystem::Find();
    if (!ui) return -1;
    const UiNode node = UiLayout::NodeOf(gameObject());
    Vector2 p;
    if (!toBox(node.quad(), screenPosition, p)) return -1;
    const TextLayout layout = layoutOn(ui->textLayouter(), node);
    const int span = layout.SpanAt(p);
    if (span < 0 || span >= static_cast<int>(markup_.runs.size())) return -1;
    return markup_.runs[static_cast<size_t>(span)].link;
}

std::vector<ScreenRect> RichText::LinkRects(int link) {
    refresh();
    std::vector<ScreenRect> rects;
    if (link < 0) return rects;
    const TextLayout layout = CurrentLayout();  // empty without an interface system
    for (size_t span = 0; span < markup_.runs.size() && span < layout.spanRects.size(); ++span)
        if (markup_.runs[span].link == link)
            for (const ScreenRect& r : layout.spanRects[span]) rects.push_back(r);
    return rects;
}

std::string RichText::LinkIdAt(Vector2 screenPosition) {
    const int link = FindLinkAt(screenPosition);
    return link < 0 ? std::string() : markup_.links[static_cast<size_t>(link)].id;
}

void RichText::Describe(nlohmann::json& out) const {
    TextGraphic::Describe(out);
    // Parses separately because this method is const and refresh changes the cache.
    out["plainText"] = RichTextMarkup::Parse(text).plainText;
}

}  // namespace engine
