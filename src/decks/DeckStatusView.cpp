/*
 * Refreshes a deck's labels and ring once per frame by polling the disc, which knows nothing of
 * this view.
 */
#include "decks/DeckStatusView.h"

#include <nlohmann/json.hpp>

#include "decks/DiscPanel.h"
#include "decks/SliderReadout.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

void DeckStatusView::Start() { bpmUnit_ = SliderReadout::LocalUnits().bpm; }

void DeckStatusView::LateUpdate() {
    if (!disc) return;
    // Formatted only when the number changes: a steady frame makes no text.
    if (const double bpm = disc->Bpm(); bpmLabel && bpm != shownBpm_) {
        // shownBpm_ starts at -1, while a deck without a known tempo reports 0, so the first frame
        // writes that label too.
        shownBpm_ = bpm;
        SliderReadout::Units units;
        units.bpm = bpmUnit_;
        bpmLabel->text = SliderReadout::FormatBpm(bpm, units);
    }
    if (genreLabel) {
        const GameSoundsInfo::Genre* genre = disc->Genre();
        // The conditional yields a temporary string, which the const reference keeps alive until
        // the block ends.
        const std::string& name = genre ? genre->name : std::string();
        if (genreLabel->text != name) genreLabel->text = name;
    }
    if (heldRing && heldRing->activeSelf() != disc->touched) heldRing->SetActive(disc->touched);
}

void DeckStatusView::Describe(nlohmann::json& out) const {
    out["genre"] = genreLabel ? genreLabel->text : "";
    out["held"] = heldRing && heldRing->activeSelf();
    out["bpm"] = bpmLabel ? bpmLabel->text : "";
}
