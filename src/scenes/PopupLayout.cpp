/*
 * Builds hidden popups that a screen can show later. Popup nests the panel and its message under a
 * full-screen backdrop and returns references to the parts. YesNoPopup starts from that result,
 * puts a PopupYesNo on the panel and points it at the message and two new buttons. Both place
 * things from the panel's centre with the same margin and button height, so the message and the
 * buttons keep clear of one another.
 */
#include "scenes/PopupLayout.h"

#include "localization/DLocalizeMe.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/PopupBackground.h"
#include "ui/PopupTombstone.h"
#include "ui/PopupYesNo.h"

namespace layout {

namespace {

constexpr float kMessageFontSize = 40;
constexpr float kButtonFontSize = 40;
constexpr Vector2 kButtonSize{320, 96};
constexpr float kMargin = 50;  // inside the panel's edge

// A wide text button with its localized label.
engine::Button& TextButton(GameObject& parent, const std::string& name, const std::string& sprite, Vector2 pos,
                           const std::string& key) {
    engine::Button& button = Button(parent, name, sprite, pos, kButtonSize);
    engine::Text& label = Label(button.gameObject(), "Label", "", {0, 0}, kButtonSize - Vector2{24, 8},
                                kButtonFontSize);
    label.gameObject().AddComponent<DTools::DLocalizeMe>().code = key;
    return button;
}

}  // namespace

PopupParts Popup(GameObject& canvas, const std::string& name, Vector2 panelSize, const std::string& panelSprite) {
    // Inactive from the start, so that a popup made on a running screen does not play its show.
    GameObject& backdropObject = Stretched(canvas, name);
    backdropObject.SetActive(false);
    auto& veil = backdropObject.AddComponent<engine::Image>();
    veil.sprite = "popup_backdrop";  // catches the touches meant for the screen behind
    auto& backdrop = backdropObject.AddComponent<PopupBackground>();

    engine::Image& panelImage = Image(backdropObject, "Panel", panelSprite, {0, 0}, panelSize);
    panelImage.gameObject().SetActive(false);
    auto& panel = panelImage.gameObject().AddComponent<PopupTombstone>();
    panel.isBlockFullscreen = true;
    panel.escapeReaction = EscapeBehaviour::EscapeReaction::Custom;
    // The back key hides the panel directly, while the Yes and No buttons of YesNoPopup go through
    // their view's Hide.
    panel.escapeCustomEvent.Add(panel, [&panel] { panel.Hide(); });

    // The message takes the panel above a strip for the buttons.
    const Vector2 messageSize{panelSize.x - 2 * kMargin, panelSize.y - 2 * kMargin - kButtonSize.y - 20};
    // For the default 800 by 460 panel the message is 700 by 244, centred at y 58. Its top edge is
    // then 50 below the panel's top, and its bottom edge, at -64, is 20 above the buttons.
    engine::Text& message =
        Label(panelImage.gameObject(), "Message", "", {0, (panelSize.y - 2 * kMargin - messageSize.y) / 2},
              messageSize, kMessageFontSize);

    return {backdrop, panel, message};
}

PopupYesNo& YesNoPopup(GameObject& canvas, const std::string& name, const std::string& localeKeyMsg) {
    PopupParts parts = Popup(canvas, name);
    GameObject& panel = parts.panel.gameObject();
    // PopupParts carries no size, so the height is read back from the panel: 460 gives -230 + 50 +
    // 48 = -132.
    const float buttonsY = -parts.panel.GetComponent<engine::RectTransform>()->sizeDelta.y / 2 + kMargin +
                           kButtonSize.y / 2;
    auto& view = panel.AddComponent<PopupYesNo>();
    view.animation = &parts.panel;
    view.msgText = &parts.message;
    view.localeKeyMsg = localeKeyMsg;
    // The buttons stand 40 apart and span 680 together, so a panel narrower than 780 would push
    // them into its margins.
    view.btnYes = &TextButton(panel, "Yes", "button_wide", {-kButtonSize.x / 2 - 20, buttonsY}, "button_yes");
    view.btnNo = &TextButton(panel, "No", "button_wide_alt", {kButtonSize.x / 2 + 20, buttonsY}, "button_no");
    for (const engine::Ref<engine::Button>& button : {view.btnYes, view.btnNo})
        button->onClick.Add(view, [&view] { view.Hide(); });
    return view;
}

}  // namespace layout
