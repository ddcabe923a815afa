/*
 * Builds the two yes/no popups for unlocking a genre or an effect and registers each under its
 * AdsCase with a RewardedAds object created in the scene. yesNoPopup makes one popup from a name
 * and a message key, with textButton supplying its two buttons. The popups belong to the canvas
 * and RewardedAds gets only pointers to them, so they must not be used after the canvas is gone.
 */
#include "scenes/play/UnlockPopups.h"

#include "ads/RewardedAds.h"
#include "localization/DLocalizeMe.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/LayoutKit.h"
#include "ui/PopupBackground.h"
#include "ui/PopupTombstone.h"
#include "ui/PopupYesNo.h"

using engine::GameObject;

namespace playscreen {

namespace {

const engine::Color kInk{0.957f, 0.945f, 1.0f, 1.0f};

// The label starts empty and carries the text key, so its wording comes from the interface texts.
// x is the offset from the panel's centre.
engine::Button& textButton(GameObject& parent, const char* name, const char* sprite, const char* key, float x) {
    engine::Button& button = layout::Button(parent, name, sprite, {x, -150}, {320, 100});
    engine::Text& label = layout::Label(button.gameObject(), "Text", "", {0, 0}, {300, 90}, 36, kInk);
    label.gameObject().AddComponent<DTools::DLocalizeMe>().code = key;
    return button;
}

// A yes/no popup over a backdrop that takes every tap outside it. Yes and No close it; the
// back key answers No.
PopupYesNo& yesNoPopup(GameObject& canvas, const std::string& name, const char* messageKey) {
    // The zero size is only a start, since Stretch then fits the backdrop to its parent.
    // "UnlockGenrePopup" gets a backdrop named "UnlockGenrePopupBackdrop".
    engine::Image& backdropImage = layout::Image(canvas, name + "Backdrop", "popup_backdrop", {0, 0}, {0, 0});
    backdropImage.GetComponent<engine::RectTransform>()->Stretch();
    auto& backdrop = backdropImage.gameObject().AddComponent<PopupBackground>();

    engine::Image& panelImage = layout::Image(canvas, name, "popup_panel_small", {0, 0}, {800, 460});
    GameObject& panel = panelImage.gameObject();
    auto& animation = panel.AddComponent<PopupTombstone>();
    // The backdrop is the panel's sibling, not its parent, so the animation has to be told about
    // it.
    animation.notParentBackground = &backdrop;
    animation.escapeReaction = EscapeBehaviour::EscapeReaction::Custom;
    animation.escapeCustomEvent.Add(animation, [&animation] { animation.Hide(); });

    auto& popup = panel.AddComponent<PopupYesNo>();
    popup.animation = &animation;
    popup.localeKeyMsg = messageKey;
    engine::Text& message = layout::Label(panel, "Message", "", {0, 60}, {700, 220}, 40, kInk);
    popup.msgText = &message;
    popup.btnYes = &textButton(panel, "Yes", "button_wide", "button_yes", -180);
    popup.btnNo = &textButton(panel, "No", "button_wide_alt", "button_no", 180);
    // These handlers only close the popup; nothing in them tells Yes from No, which is why both
    // buttons are also exposed on the popup.
    popup.btnYes->onClick.Add(animation, [&animation] { animation.Hide(); });
    popup.btnNo->onClick.Add(animation, [&animation] { animation.Hide(); });

    // Hiding the panel would not hide its sibling, so each is switched off.
    backdropImage.gameObject().SetActive(false);
    panel.SetActive(false);
    return popup;
}

}  // namespace

RewardedAds& BuildUnlockPopups(engine::Scene& scene, GameObject& canvas) {
    auto& rewarded = scene.CreateObject("RewardedAds").AddComponent<RewardedAds>();
    rewarded.caseSettings.push_back({AdsCase::UnlockGenre, &yesNoPopup(canvas, "UnlockGenrePopup", "unlock_genre_msg")});
    rewarded.caseSettings.push_back(
        {AdsCase::UnlockEffect, &yesNoPopup(canvas, "UnlockEffectPopup", "unlock_effect_msg")});
    rewarded.msgSkipped = "video_skipped";
    rewarded.msgError = "video_error";
    return rewarded;
}

}  // namespace playscreen
