/*
 * Raises and lowers the cover by tweening its alpha. Fade sets fadingScreen_ and FadeOut clears
 * it, so the flag stays set while the cover is fully up, and a second Fade in that time is dropped
 * together with its action. raycastTarget is set as the rise begins and released at the end of the
 * fade-out.
 */
#include "flow/InterScreen.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Tween.h"
#include "ui/SceneInstance.h"

engine::Ref<InterScreen> InterScreen::instance_;

InterScreen* InterScreen::Instance() { return FindSceneInstance(instance_); }

void InterScreen::Start() {
    // Every scene load, for the fader's whole life (the subscription ends with its object).
    engine::Engine::Current().scenes().sceneLoaded.Add(gameObject(), [this](engine::Scene&) { FadeOut(); });
    if (blinker) {
        blinker->SetAlpha(0);
        blinker->raycastTarget = false;
    }
}

void InterScreen::Fade(std::function<void()> onFade) {
    if (fadingScreen_) return;
    fadingScreen_ = true;
    if (!blinker) {
        // Nothing to cover with: the cover counts as complete at once.
        if (onFade) onFade();
        return;
    }
    blinker->raycastTarget = true;
    engine::Tween::KillAll(*blinker);  // a fade-out still under way
    engine::Tween::Fade(*blinker, 1.0f, fadeTime).OnComplete([onFade = std::move(onFade)] {
        if (onFade) onFade();
    });
}

void InterScreen::FadeOut() {
    fadingScreen_ = false;
    if (!blinker) return;
    engine::Tween::KillAll(*blinker);
    // The callback holds a Ref and tests it, since the image may be gone when the fade ends.
    engine::Ref<engine::Image> cover = blinker;
    engine::Tween::Fade(*blinker, 0.0f, fadeTime).OnComplete([cover] {
        if (cover) cover->raycastTarget = false;
    });
}

// ScreenManager polls this when it finds the fader already busy and so cannot hand over its own
// action.
bool InterScreen::covered() const { return !blinker || blinker->color.a >= 1.0f; }

bool InterScreen::blocking() const { return blinker && blinker->raycastTarget; }

void InterScreen::Describe(nlohmann::json& out) const {
    out["fadeTime"] = fadeTime;
    out["fadingScreen"] = fadingScreen_;
    out["blocking"] = blocking();
    out["alpha"] = blinker ? blinker->color.a : 0.0f;
}
