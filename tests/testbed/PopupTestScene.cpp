/*
 * Sets up three open buttons and two yes/no popups whose clicks and answers go to the log, so that
 * a scenario can tell which object got the input. OpenA and OpenB give their popup its two actions
 * and show it at once. OpenBoth gives both popups their actions and leaves the showing to a
 * coroutine, which waits between the two.
 */
#include "testbed/PopupTestScene.h"

#include <string>

#include "platform/core/Coroutine.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/PopupLayout.h"
#include "ui/EscapeBehaviour.h"
#include "ui/PopupYesNo.h"

using engine::Log;

namespace {

// Opens popup B a moment after popup A, as a second popup over a first one would open.
class PopupChain : public engine::Component {
    ENGINE_COMPONENT(PopupChain)
public:
    engine::Ref<PopupYesNo> first;
    engine::Ref<PopupYesNo> second;

    void Open() { StartCoroutine(openBoth()); }

private:
    engine::Coroutine openBoth() {
        if (first) first->Show();
        // The coroutine gives control back for 0.3 seconds here. The second reference is tested
        // only after the wait, right before its use.
        co_await engine::WaitForSeconds{0.3f};
        if (second) second->Show();
    }
};

// Shows the popup with actions that log "<name>: yes" / "<name>: no".
void open(PopupYesNo& popup, const std::string& name) {
    // The name is captured by value because the actions run long after this call, when the
    // caller's temporary string is gone.
    popup.DefineOptions([name] { Log::Debug(name + ": yes"); }, [name] { Log::Debug(name + ": no"); });
    popup.Show();
}

void logClicks(engine::Button& button, const std::string& name) {
    button.onClick.Add(button, [name] { Log::Debug("clicked " + name); });
}

}  // namespace

void BuildPopupTestScene(engine::Scene& scene) {
    engine::GameObject& canvas = layout::Canvas(scene);
    layout::Stretched(canvas, "Background").AddComponent<engine::Image>().sprite = "bg_play";

    auto& screen = scene.CreateObject("Screen").AddComponent<EscapeBehaviour>();
    screen.escapeReaction = EscapeBehaviour::EscapeReaction::Custom;
    screen.escapeCustomEvent.Add(screen, [] { Log::Debug("screen: back key"); });

    engine::Button& openA = layout::Button(canvas, "OpenA", "button_wide", {-600, 300}, {320, 96});
    engine::Button& openB = layout::Button(canvas, "OpenB", "button_wide", {0, 300}, {320, 96});
    engine::Button& openBoth = layout::Button(canvas, "OpenBoth", "button_wide", {600, 300}, {320, 96});
    layout::Label(openA.gameObject(), "Label", "A", {0, 0}, {300, 90}, 40);
    layout::Label(openB.gameObject(), "Label", "B", {0, 0}, {300, 90}, 40);
    layout::Label(openBoth.gameObject(), "Label", "A+B", {0, 0}, {300, 90}, 40);

    // Popups last: drawn above the screen.
    PopupYesNo& a = layout::YesNoPopup(canvas, "PopupA", "unlock_effect_msg");
    PopupYesNo& b = layout::YesNoPopup(canvas, "PopupB", "save_error");
    // The pairs hold pointers because std::pair deduced from the popups themselves would copy
    // them.
    for (auto [popup, name] : {std::pair{&a, "PopupA"}, std::pair{&b, "PopupB"}}) {
        logClicks(*popup->btnYes, std::string(name) + "/Yes");
        logClicks(*popup->btnNo, std::string(name) + "/No");
    }
    for (auto [button, name] : {std::pair{&openA, "OpenA"}, std::pair{&openB, "OpenB"}, std::pair{&openBoth, "OpenBoth"}})
        logClicks(*button, name);
    // This is a second listener beside the one from logClicks, so one click both logs and opens.
    // The captured a refers to the popup itself and stays good after this function returns.
    openA.onClick.Add(a, [&a] { open(a, "PopupA"); });
    openB.onClick.Add(b, [&b] { open(b, "PopupB"); });

    auto& chain = scene.CreateObject("PopupChain").AddComponent<PopupChain>();
    chain.first = &a;
    chain.second = &b;
    // The actions must be in place before Open, since the chain only shows the popups and defines
    // nothing.
    openBoth.onClick.Add(chain, [&chain, &a, &b] {
        a.DefineOptions([] { Log::Debug("PopupA: yes"); }, [] { Log::Debug("PopupA: no"); });
        b.DefineOptions([] { Log::Debug("PopupB: yes"); }, [] { Log::Debug("PopupB: no"); });
        chain.Open();
    });
}
