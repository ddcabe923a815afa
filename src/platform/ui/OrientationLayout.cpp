/*
 * Moves registered elements between two stored placements as the screen changes shape. SetPortrait
 * fills the entry list, Refresh compares the screen with the shape last applied, and apply copies
 * the matching placement into the elements that still exist. The landscape half of an entry is
 * read once, when its element first registers, so later edits to those fields are overwritten at
 * the next turn.
 */
#include "platform/ui/OrientationLayout.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextGraphic.h"

namespace engine {

namespace {

OrientationLayout::Placement current(const RectTransform& rect) {
    OrientationLayout::Placement p;
    p.position = rect.anchoredPosition;
    p.size = rect.sizeDelta;
    p.scale = rect.localScale;
    if (const auto* text = rect.gameObject().GetComponent<TextGraphic>()) {
        p.fontSize = text->fontSize;
        p.minFontSize = text->minFontSize;
    }
    return p;
}

}  // namespace

void OrientationLayout::SetPortrait(RectTransform& rect, const Placement& portrait) {
    for (Entry& entry : entries_) {
        if (entry.rect.getOrNull() == &rect) {
            entry.portrait = portrait;
            // Refresh skips a screen that has not turned, so a placement given while already
            // upright has to be applied here.
            if (applied_ && portrait_) apply(true);
            return;
        }
    }
    // What the element has now is its landscape placement: scenes are built landscape, and an
    // upright canvas is laid out only after its elements register.
    entries_.push_back({Ref<RectTransform>(&rect), current(rect), portrait});
    if (applied_ && portrait_) apply(true);
}

bool OrientationLayout::ScreenIsPortrait() { return Screen::height() > Screen::width(); }

void OrientationLayout::Refresh() {
    const bool upright = ScreenIsPortrait();
    // The first call passes even in landscape, because applied_ is still false. A square screen
    // counts as landscape.
    if (applied_ && upright == portrait_) return;
    apply(upright);
}

void OrientationLayout::apply(bool upright) {
    portrait_ = upright;
    applied_ = true;
    if (auto* canvas = gameObject().GetComponent<Canvas>()) {
        // Taken once, before the first swap: read again while upright, it would give 1080×1920 as
        // the landscape size.
        if (!landscapeReference_) landscapeReference_ = canvas->referenceResolution;
        const Vector2 wide = *landscapeReference_;
        canvas->referenceResolution = upright ? Vector2{wide.y, wide.x} : wide;
    }
    for (Entry& entry : entries_) {
        RectTransform* rect = entry.rect.getOrNull();
        if (!rect) continue;
        const Placement& p = upright ? entry.portrait : entry.landscape;
        rect->anchoredPosition = p.position.value_or(*entry.landscape.position);
        rect->sizeDelta = p.size.value_or(*entry.landscape.size);
        // Scale is not optional: a portrait placement that leaves it out sets 1 by 1, not the
        // landscape scale.
        rect->localScale = p.scale;
        if (auto* text = rect->gameObject().GetComponent<TextGraphic>()) {
            text->fontSize = p.fontSize.value_or(*entry.landscape.fontSize);
            text->minFontSize = p.minFontSize.value_or(*entry.landscape.minFontSize);
        }
    }
}

void OrientationLayout::Describe(nlohmann::json& out) const {
    out["portrait"] = portrait_;
    out["elements"] = entries_.size();
}

}  // namespace engine
