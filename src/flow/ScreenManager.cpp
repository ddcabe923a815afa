#include "flow/ScreenManager.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "flow/InterScreen.h"
#include "ui/SceneInstance.h"
#include "flow/SceneChangeReport.h"

engine::Ref<ScreenManager> ScreenManager::instance_;

ScreenManager* ScreenManager::Instance() { return FindSceneInstance(instance_); }

namespace {

// Whole milliseconds of a monotonic clock: real time in a window, simulated time headless (so a
// headless run logs the same numbers on every machine).
long long monotonicMilliseconds() {
    engine::Engine& current = engine::Engine::Current();
    const double seconds = current.headless()
                               ? current.clock().unscaledTime()
                               : std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return static_cast<long long>(std::floor(seconds * 1000.0));
}

}  // namespace

void ScreenManager::MoveToScreen(int buildIndex) {
    if (moving()) {
        engine::Log::Debug("SCENE: a move to scene " + std::to_string(targetIndex_) + " is under way; the move to " +
                           std::to_string(buildIndex) + " is ignored");
        return;
    }
    engine::SceneManager& scenes = engine::Engine::Current().scenes();
    if (buildIndex < 0 || buildIndex >= scenes.sceneCountInBuildSettings()) {
        engine::Log::Error("SCENE: there is no scene with build index " + std::to_string(buildIndex));
        return;
    }
    targetIndex_ = buildIndex;
    // The back key no longer acts on this screen: its answer (quit, back to the menu) would
    // interrupt the move.
    escapeReaction = EscapeReaction::None;
    sceneLoading = scenes.LoadSceneAsync(buildIndex);
    sceneLoading->allowSceneActivation = false;
    fadeComplete = false;
    StartCoroutine(LoadingRoutine());
    engine::Ref<ScreenManager> self = this;
    auto onFade = [self] {
        if (self) self->fadeComplete = true;
    };
    InterScreen* fader = InterScreen::Instance();
    if (!fader)
        onFade();  // no cover to wait for
    else if (fader->fadingScreen())
        busyFader_ = fader;
    else
        fader->Fade(onFade);
}

engine::Coroutine ScreenManager::LoadingRoutine() {
    const long long start = monotonicMilliseconds();
    std::shared_ptr<engine::AsyncOperation> loading = sceneLoading;
    // A held-back load stops at LOADING_COMPLETE; one that ran through counts as loaded too.
    // Named waits: g++ 12 destroys a temporary of a co_await expression twice (a lambda's
    // captured shared_ptr would be released twice).
    const engine::WaitUntil loaded{[loading] { return loading->progress() >= LOADING_COMPLETE || loading->isDone(); }};
    co_await loaded;
    engine::Log::Debug("SCENE: Loading time: " + std::to_string(monotonicMilliseconds() - start) + " ms.");
    const engine::WaitUntil covered{[this] {
        return fadeComplete || busyFader_.destroyed() || (busyFader_ && busyFader_->covered());
    }};
    co_await covered;
    loading->allowSceneActivation = true;
    ReportSceneChange();
}

void ScreenManager::Describe(nlohmann::json& out) const {
    EscapeBehaviour::Describe(out);
    out["moving"] = moving();
    out["targetIndex"] = targetIndex_;
    out["fadeComplete"] = fadeComplete;
}
