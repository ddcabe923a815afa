#pragma once
// The genre collection on the play screen: `Canvas/CollectionPopup` (a panel over its own
// backdrop, with a title and `Close`) and its rows, one per genre, each named after its genre
// with the children `Main`, `Play`, `Pause`, `Lock` and `Selected`. The rows are made when the
// collection opens (BuildCollectionRow stands for the editor's row template) and removed when
// it closes.

namespace engine {
class Button;
class GameObject;
}  // namespace engine
class GenreCollectionItem;
class PopupTombstone;

namespace playscreen {

struct CollectionPopupView {
    engine::GameObject* popup = nullptr;  // the rows' parent
    PopupTombstone* animation = nullptr;
    engine::Button* close = nullptr;
};

CollectionPopupView BuildCollectionPopup(engine::GameObject& canvas);

// A row at grid slot `index` (two columns of four) under the popup, active, not yet bound to
// a genre.
GenreCollectionItem& BuildCollectionRow(engine::GameObject& popup, int index);

}  // namespace playscreen
