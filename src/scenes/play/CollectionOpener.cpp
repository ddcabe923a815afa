/*
 * Runs the genre collection as a two-state switch kept in open_, with the rows of the current
 * opening held in rows_. BuildCollection creates the popup and sends both decks' requests, the
 * Close button and the back key to one opener. Opening then binds every new row to the deck that
 * asked, so a choice made in a row goes straight to that deck without passing through the opener
 * again.
 */
#include "scenes/play/CollectionOpener.h"

#include <nlohmann/json.hpp>

#include "ads/AdmobController.h"
#include "catalogue/GameSoundsInfo.h"
#include "decks/DiscPanel.h"
#include "decks/GenreCollectionItem.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "ui/PopupTombstone.h"

namespace playscreen {

void CollectionOpener::OpenCollection(DiscPanel& disc) {
    if (open_ || !view.popup) return;
    // Set before the decks and the popup are touched, so a nested request returns at the check
    // above.
    open_ = true;
    openedBy_ = &disc;
    for (DiscPanel* deck : {discLeft.getOrNull(), discRight.getOrNull()}) {
        if (!deck) continue;
        deck->isInCollection = true;
        deck->StopRecord();
    }
    if (GameSoundsInfo* catalogue = GameSoundsInfo::Instance()) {
        int index = 0;
        for (const GameSoundsInfo::Genre& genre : catalogue->allGenres) {
            GenreCollectionItem& row = BuildCollectionRow(*view.popup, index++);
            engine::Ref<DiscPanel> deck(&disc);
            // Genres are compared by address, so a copy with equal contents would not count as the
            // deck's genre. If the deck is gone, the row reports no selection and a choice does
            // nothing.
            row.Init(
                genre, [deck](const GameSoundsInfo::Genre& g) { return deck && deck->Genre() == &g; },
                [deck](const GameSoundsInfo::Genre& g) {
                    if (deck) deck->DefineGenre(&g);
                });
            // The list is built when it is asked for, so the first row also gets the rows added
            // after it.
            row.allItems = [this] {
                std::vector<GenreCollectionItem*> out;
                for (auto& r : rows_)
                    if (r) out.push_back(r.getOrNull());
                return out;
            };
            rows_.push_back(&row);
            row.gameObject().setName(genre.name);
        }
    }
    if (view.animation) view.animation->Show();
    if (AdmobController* ads = AdmobController::Instance()) ads->ShowEvent(AdsEvent::SceneAndPopup);
}

void CollectionOpener::CloseCollection() {
    if (!open_) return;
    open_ = false;
    for (DiscPanel* deck : {discLeft.getOrNull(), discRight.getOrNull()}) {
        if (!deck) continue;
        deck->isInCollection = false;
        deck->StopRecord();
    }
    // At once: a collection opened again in this frame must not find the old rows by name.
    for (auto& row : rows_)
        if (row) engine::DestroyImmediate(row->gameObject());
    rows_.clear();
    if (view.animation) view.animation->Hide();
}

void CollectionOpener::Describe(nlohmann::json& out) const {
    out["open"] = open_;
    // Closing leaves openedBy_ set, so open_ is checked too; otherwise a closed collection would
    // still name its last deck.
    out["openedBy"] = openedBy_ && open_ ? nlohmann::json(openedBy_->gameObject().name()) : nlohmann::json(nullptr);
    out["rows"] = static_cast<int>(rows_.size());
}

CollectionOpener& BuildCollection(engine::Scene& scene, engine::GameObject& canvas, DiscPanel& left, DiscPanel& right) {
    auto& opener = scene.CreateObject("CollectionOpener").AddComponent<CollectionOpener>();
    opener.discLeft = &left;
    opener.discRight = &right;
    opener.view = BuildCollectionPopup(canvas);
    engine::Ref<CollectionOpener> ref(&opener);
    auto open = [ref](DiscPanel& disc) {
        if (ref) ref->OpenCollection(disc);
    };
    // Both decks share one handler and are told apart by the disc they pass in.
    left.openCollectionRequest = open;
    right.openCollectionRequest = open;
    auto close = [ref] {
        if (ref) ref->CloseCollection();
    };
    opener.view.close->onClick.Add(opener, close);
    opener.view.animation->escapeCustomEvent.Add(opener, close);
    return opener;
}

}  // namespace playscreen
