#pragma once
// Opens and closes the genre collection for a deck until the play-screen controller takes the
// job over: suspends and stops both decks, fills the popup with one row per genre for the deck
// that asked (and reports the popup to the advertising controller), and on close removes the
// rows and gives the decks back, stopped. Opening while open and closing while closed do
// nothing.

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "scenes/play/CollectionPopup.h"

class DiscPanel;
class GenreCollectionItem;

namespace playscreen {

class CollectionOpener : public engine::Component {
    ENGINE_COMPONENT(CollectionOpener)

public:
    engine::Ref<DiscPanel> discLeft;
    engine::Ref<DiscPanel> discRight;
    CollectionPopupView view;

    void OpenCollection(DiscPanel& disc);
    void CloseCollection();
    bool isOpen() const { return open_; }

    void Describe(nlohmann::json& out) const override;

private:
    bool open_ = false;
    engine::Ref<DiscPanel> openedBy_;
    std::vector<engine::Ref<GenreCollectionItem>> rows_;
};

// The popup, the opener, and both decks' collection requests wired to it.
CollectionOpener& BuildCollection(engine::Scene& scene, engine::GameObject& canvas, DiscPanel& left, DiscPanel& right);

}  // namespace playscreen
