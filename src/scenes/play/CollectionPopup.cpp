/*
 * Builds the genre collection's popup once, hidden, and its rows one call at a time.
 * BuildCollectionPopup puts a backdrop and a panel side by side on the canvas and returns pointers
 * that the opening code uses to move the panel, bind its Close button and parent the rows.
 * BuildCollectionRow adds one row to that panel and fills a GenreCollectionItem with pointers to
 * the row's parts; the caller then gives it a genre.
 */
#include "scenes/play/CollectionPopup.h"

#include "audio/AudioComponent.h"
#include "audio/InterfaceSoundNames.h"
#include "decks/GenreCollectionItem.h"
#include "platform/audio/AudioClipLibrary.h"
#include "localization/DLocalizeMe.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/play/PortraitLayout.h"
#include "ui/PopupBackground.h"
#include "ui/PopupTombstone.h"

using engine::GameObject;

namespace playscreen {

namespace {
const engine::Color kInk{0.957f, 0.945f, 1.0f, 1.0f};
constexpr float kRowWidth = 560, kRowHeight = 150;

// A sound the row plays itself (it is not attached to a button).
AudioComponent& rowSound(GameObject& sounds, const char* name, const char* clip) {
    auto& sound = sounds.CreateChild(name).AddComponent<AudioComponent>();
    sound.type = AudioComponent::AudioType::Sound;
    sound.clip = engine::AudioClipLibrary::Load(clip);
    return sound;
}
}  // namespace

CollectionPopupView BuildCollectionPopup(GameObject& canvas) {
    // Made with no size of its own, because Stretch then fits it to the canvas. It is made before
    // the panel so that it lies behind it.
    engine::Image& backdropImage = layout::Image(canvas, "CollectionBackdrop", "popup_backdrop", {0, 0}, {0, 0});
    backdropImage.GetComponent<engine::RectTransform>()->Stretch();
    auto& backdrop = backdropImage.gameObject().AddComponent<PopupBackground>();

    engine::Image& panelImage = layout::Image(canvas, "CollectionPopup", "popup_panel", {0, 0}, {1200, 840});
    GameObject& panel = panelImage.gameObject();
    auto& animation = panel.AddComponent<PopupTombstone>();
    // The backdrop is the panel's sibling, not its parent, so the animation has to be told which
    // one it is.
    animation.notParentBackground = &backdrop;
    // The back key closes the collection the way its Close button does (whoever binds that).
    animation.escapeReaction = EscapeBehaviour::EscapeReaction::Custom;

    engine::Text& title = layout::Label(panel, "Title", "", {0, 370}, {900, 70}, 44, kInk);
    title.gameObject().AddComponent<DTools::DLocalizeMe>().code = "collection_title";
    engine::Button& close = layout::Button(panel, "Close", "btn_close", {555, 375}, {90, 90});

    // Neither object contains the other, so each is switched off by itself.
    backdropImage.gameObject().SetActive(false);
    panel.SetActive(false);
    return {&panel, &animation, &close};
}

GenreCollectionItem& BuildCollectionRow(GameObject& popup, int index) {
    // Even slots go left, odd ones right, and each pair moves down 180. Slot 5 gives x 290 and y
    // 240 - 180 * 2 = -120. Slot 7 ends at y -375, inside the panel's lower edge at -420; slot 8
    // would fall outside.
    const float x = index % 2 == 0 ? -290.0f : 290.0f;
    const float y = 240.0f - 180.0f * static_cast<float>(index / 2);
    GameObject& row = layout::Element(popup, "Row", {x, y}, {kRowWidth, kRowHeight});
    auto& item = row.AddComponent<GenreCollectionItem>();

    // Siblings, not children of Main: a tap on play or pause is theirs alone.
    item.mainButton = &layout::Button(row, "Main", "row_panel", {0, 0}, {kRowWidth, kRowHeight});
    item.discImage = &layout::Image(row, "Picture", "", {-205, 0}, {120, 120}, false);
    item.melodyText = &layout::Label(row, "Name", "", {-20, 0}, {230, 60}, 34, kInk);
    item.melodyText->SetAlignment(engine::HorizontalAlign::Left, engine::VerticalAlign::Middle);
    item.selectedImage = &layout::Image(row, "Selected", "selected_marker", {125, 0}, {64, 64}, false).gameObject();
    // Lock, Play and Pause share the place at x 215 and are all left active here, so the code that
    // binds the row has to choose which one shows.
    item.lockImage = &layout::Image(row, "Lock", "lock_badge", {215, 0}, {72, 72}, false).gameObject();
    item.playButton = &layout::Button(row, "Play", "btn_play", {215, 0}, {96, 96});
    item.pauseButton = &layout::Button(row, "Pause", "btn_pause", {215, 0}, {96, 96});

    GameObject& sounds = row.CreateChild("Sounds");
    item.soundClick = &rowSound(sounds, "Click", InterfaceSoundNames::CLICK);
    item.soundSelectDisc = &rowSound(sounds, "Select", InterfaceSoundNames::PAD_ON);
    item.soundDiscLocked = &rowSound(sounds, "Locked", InterfaceSoundNames::LOCKED);

    auto& preview = row.AddComponent<engine::AudioSource>();
    preview.setLoop(true);
    item.melodySource = &preview;
    // Runs last, when all the children it may need to place exist.
    LayOutPortraitRow(row, index);
    return item;
}

}  // namespace playscreen
