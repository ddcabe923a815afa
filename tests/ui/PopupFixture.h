#pragma once
// A popup on a headless 1920×1080 canvas: a backdrop (resting colour (0, 0, 0, 0.7), letting
// touches through) with its panel at (0, 50), a message label at alpha 0.6 and an OK button in
// the panel, and a button outside the panel, below the popup in drawing order.

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFixture.h"
#include "ui/PopupBackground.h"
#include "ui/PopupTombstone.h"

namespace poptest {

// Frames of a 0.167 s movement at 60 frames a second: 10 frames are 0.1667 s, just short.
constexpr int kMovementFrames = 11;

class PopupFixture : public uitest::UiFixture {
public:
    PopupFixture() {
        using engine::UiFactory;
        outside = &UiFactory::CreateButton(root(), "Outside", "", {800, -400}, {120, 120});
        outside->onClick.Add([this] { ++outsideClicks; });
        backdropImage = &UiFactory::CreatePanel(root(), "Backdrop", {0, 0, 0, 0.7f}, {0, 0}, {1920, 1080});
        backdropImage->raycastTarget = false;  // only the blocker stops touches here
        backdrop = &backdropImage->gameObject().AddComponent<PopupBackground>();
        panelImage = &UiFactory::CreatePanel(backdropImage->gameObject(), "Panel", {0.2f, 0.2f, 0.3f, 1}, {0, 50},
                                             {600, 400});
        panel = &panelImage->gameObject().AddComponent<PopupTombstone>();
        message = &UiFactory::CreateText(panelImage->gameObject(), "Message", "Hello", 30, {0, 80}, {500, 100});
        message->color.a = 0.6f;
        ok = &UiFactory::CreateButton(panelImage->gameObject(), "Ok", "", {0, -100}, {200, 80});
        ok->onClick.Add([this] { ++okClicks; });
        backdropImage->gameObject().SetActive(false);
        panelImage->gameObject().SetActive(false);
    }

    engine::RectTransform& panelRect() const { return *panelImage->rectTransform(); }
    engine::Vector2 position() const { return panelRect().anchoredPosition; }
    bool shown() const { return panelImage->gameObject().activeInHierarchy(); }
    bool hasBlocker() const { return panelImage->gameObject().Find("RaycastBlocker") != nullptr; }
    int TapOk() {
        const int before = okClicks;
        Tap(0, ok->GetComponent<engine::RectTransform>()->screenCenter());
        return okClicks - before;
    }
    int TapOutside() {
        const int before = outsideClicks;
        Tap(0, outside->GetComponent<engine::RectTransform>()->screenCenter());
        return outsideClicks - before;
    }

    engine::Button* outside = nullptr;
    engine::Image* backdropImage = nullptr;
    PopupBackground* backdrop = nullptr;
    engine::Image* panelImage = nullptr;
    PopupTombstone* panel = nullptr;
    engine::Text* message = nullptr;
    engine::Button* ok = nullptr;
    int okClicks = 0;
    int outsideClicks = 0;
};

}  // namespace poptest
