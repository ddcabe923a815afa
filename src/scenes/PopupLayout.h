#pragma once
// The popups' common look, one call each, for any screen:
//
//   PopupYesNo& offer = layout::YesNoPopup(canvas, "UnlockPopup", "unlock_genre_msg");
//   offer.DefineOptions([] { ... }, nullptr);
//   offer.Show({});
//
// A popup is a full-screen backdrop ("<name>", PopupBackground, catching every touch behind the
// popup) with its panel in the middle ("<name>/Panel", PopupTombstone, the blocker over the whole
// screen while it moves) and a message label ("<name>/Panel/Message"). Both start inactive; the
// back key closes the popup. Build popups last on their canvas, so they are drawn above the rest.

#include <string>

#include "platform/ui/UiMath.h"
#include "platform/ui/LayoutKit.h"

class PopupBackground;
class PopupTombstone;
class PopupView;
class PopupYesNo;

namespace layout {

struct PopupParts {
    PopupBackground& backdrop;
    PopupTombstone& panel;
    engine::Text& message;
};

// A popup without buttons (the message fills the panel but for a strip at its bottom).
PopupParts Popup(GameObject& canvas, const std::string& name, Vector2 panelSize = {800, 460},
                 const std::string& panelSprite = "popup_panel_small");
// A popup with a message from `localeKeyMsg` and localized Yes and No buttons, each of which
// closes it. The view's actions are the caller's (DefineOptions).
PopupYesNo& YesNoPopup(GameObject& canvas, const std::string& name, const std::string& localeKeyMsg);

}  // namespace layout
