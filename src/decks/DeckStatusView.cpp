/*
 * Every LateUpdate polls the disc and copies its genre name and touched flag to the label and
 * ring, writing only on a change.
 */
#include "decks/DeckStatusView.h"

#include <nlohmann/json.hpp>

#include "decks/DiscPanel.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

void DeckStatusView::LateUpdate() {
    if (!disc) return;
    if (genreLabel) {
        const GameSoundsInfo::Genre* genre = disc->Genre();
        // The conditional yields a temporary string, which this reference keeps alive.
        const std::string& name = genre ? genre->name : std::string();
        if (genreLabel->text != name) genreLabel->text = name;
    }
    if (heldRing && heldRing->activeSelf() != disc->touched) heldRing->SetActive(disc->touched);
}

void DeckStatusView::Describe(nlohmann::json& out) const {
    out["genre"] = genreLabel ? genreLabel->text : "";
    out["held"] = heldRing && heldRing->activeSelf();
}
