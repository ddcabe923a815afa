/*
 * Makes the menu button and leads both its press and the back key to the same BackToMenu call.
 */
#include "scenes/play/MenuButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/LayoutKit.h"
#include "flow/PlayScreenManager.h"

PlayScreenManager& BuildMenuButton(engine::GameObject& canvas) {
    engine::Button& button = layout::Button(canvas, "MenuButton", "btn_menu", {-898, 490}, {100, 100});
    // On the button's own object, so the reference both handlers hold lasts as long as the button.
    auto& manager = button.gameObject().AddComponent<PlayScreenManager>();
    manager.escapeReaction = EscapeBehaviour::EscapeReaction::Custom;  // back goes to the menu too
    manager.escapeCustomEvent.Add(manager, [&manager] { manager.BackToMenu(); });
    button.onClick.Add(manager, [&manager] { manager.BackToMenu(); });
    return manager;
}
