/*
 * Lays out three buttons that call the share service and the toasts directly, then adds the
 * service objects to the same scene. The callbacks capture nothing and look up the Share instance
 * when clicked, so the buttons can be built before the services.
 */
#include "testbed/ServiceTestScene.h"

#include <filesystem>

#include "platform/core/Scene.h"
#include "platform/services/Paths.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/Button.h"
#include "recording/Share.h"
#include "recording/ToastMessage.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/play/ServiceObjects.h"

namespace {

std::string shareText() { return "Listen to my mix! #quorvixplay " + engine::ServiceSettings::Current().storeLink; }

}  // namespace

void BuildServiceTestScene(engine::Scene& scene) {
    engine::GameObject& canvas = layout::Canvas(scene);
    // "ShareText": the text alone; "ShareAudio": with <data>/effect.mp3; "Toasts": two in one frame.
    layout::Button(canvas, "ShareText", "button_wide", {-500, 0}, {400, 120}).onClick.Add([] {
        // Without a Share instance the click does nothing.
        if (Share* share = Share::Instance()) share->OnShareSimpleText(shareText());
    });
    layout::Button(canvas, "ShareAudio", "button_wide", {0, 0}, {400, 120}).onClick.Add([] {
        // The path is put together at the click, from the data folder in use at that moment.
        const std::string file = (std::filesystem::path(engine::Paths::DataFolder()) / "effect.mp3").string();
        if (Share* share = Share::Instance()) share->OnShareTextWithAudio(shareText(), file);
    });
    layout::Button(canvas, "Toasts", "button_wide", {500, 0}, {400, 120}).onClick.Add([] {
        ToastMessage::Show("First toast");
        ToastMessage::Show("Second toast");
    });
    BuildServiceObjects(scene);
}
