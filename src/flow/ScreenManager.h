#pragma once
// The base of the screen managers: moves to another scene behind the fader. The next scene
// loads in the background with its activation held back while the cover fades in; when both
// are done the scene may appear, and the advertising controller hears of the change. The cover
// fades out again once the new scene has loaded.
//
// One move at a time: a move asked for while one is under way is ignored, so the screen change
// cannot stall; a move to a scene that is not in the build list logs an error and does not
// start. The back key does nothing during a move (the screen it would act on is going).

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneManager.h"
#include "ui/EscapeBehaviour.h"

class InterScreen;

class ScreenManager : public EscapeBehaviour {
public:
    // The progress at which a load held back from activation has finished loading.
    static constexpr float LOADING_COMPLETE = 0.9f;

    static ScreenManager* Instance();

    void MoveToScreen(int buildIndex);
    // A move is under way (from MoveToScreen until this screen goes).
    bool moving() const { return sceneLoading != nullptr; }

    void Describe(nlohmann::json& out) const override;

protected:
    ScreenManager() = default;

    std::shared_ptr<engine::AsyncOperation> sceneLoading;
    bool fadeComplete = false;

private:
    engine::Coroutine LoadingRoutine();

    int targetIndex_ = -1;
    // A fader already fading in drops a new request: the move waits for that cover instead.
    engine::Ref<InterScreen> busyFader_;
    static engine::Ref<ScreenManager> instance_;
};
