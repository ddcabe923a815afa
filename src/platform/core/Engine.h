#pragma once
// The engine instance: clock, input, scenes, background work and the frame loop.
//
// One frame runs in this order:
//   input → Start (for components that haven't started) → Update → main-thread continuations →
//   coroutines → tweens → LateUpdate → render → end-of-frame coroutines → deferred destroys →
//   scene loads → frame-end hooks (e.g. headless audio).
// The frame is a function that runs once and returns: a window backend and the headless runner
// both call it; the engine never owns the loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Coroutine.h"
#include "platform/core/Input.h"
#include "platform/core/SceneManager.h"
#include "platform/core/TaskRunner.h"
#include "platform/core/Time.h"

namespace engine {

class Component;
class CoroutineScheduler;

struct EngineConfig {
    bool headless = true;
    double fixedStep = 1.0 / 60.0;  // headless frame step
    uint32_t seed = 0;
    int screenWidth = 1920;
    int screenHeight = 1080;
    float screenDpi = 160.0f;
    int workerThreads = 2;
    // Background work awaited at the end of the frame that started it (default: headless).
    int deterministicTasks = -1;
};

enum class FramePhase { Input, Tweens, Render, FrameEnd };

struct Screen {
    static int width();
    static int height();
    static float dpi();
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();

    const EngineConfig& config() const { return config_; }
    bool headless() const { return config_.headless; }

    // One frame with the given real frame time.
    void RunFrame(double unscaledDelta);
    // Headless: n frames at the fixed step.
    void RunFrames(int frames);
    bool inFrame() const { return inFrame_; }

    Clock& clock() { return clock_; }
    Input& input() { return input_; }
    SceneManager& scenes() { return *scenes_; }
    TaskRunner& tasks() { return *tasks_; }
    CoroutineScheduler& coroutines() { return *coroutines_; }

    void setScreenSize(int width, int height);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    float screenDpi() const { return config_.screenDpi; }

    // Calls OnApplicationPause / OnApplicationFocus on every live component.
    void BroadcastApplicationPause(bool paused);
    void BroadcastApplicationFocus(bool focused);

    // Frame hooks run in the order they were added. A hook may add or remove hooks, itself
    // included; one added during a walk runs from the next walk on. An exception a hook throws
    // is logged as an error and the frame carries on.
    int AddFrameHook(FramePhase phase, std::function<void()> hook);
    void RemoveFrameHook(int id);

    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // Deferred destruction (end of frame).
    void ScheduleDestroy(GameObject& object);
    void ScheduleDestroy(Component& component);
    // Memory of objects destroyed at once, freed when no frame walk can still see it.
    void Bury(std::unique_ptr<GameObject> object);
    void Bury(std::unique_ptr<Component> component);

private:
    void runHooks(FramePhase phase);
    static const char* phaseName(FramePhase phase);
    void collectLive(std::vector<Component*>& out);
    template <class Fn>
    void forEachLive(Fn&& fn);
    void processDestroys();

    EngineConfig config_;
    Clock clock_;
    Input input_;
    std::unique_ptr<TaskRunner> tasks_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<CoroutineScheduler> coroutines_;
    int screenWidth_, screenHeight_;
    bool inFrame_ = false;
    bool quitRequested_ = false;

    struct Hook {
        int id;
        FramePhase phase;
        std::shared_ptr<std::function<void()>> fn;
        bool removed;  // removed during a walk; erased after it
    };
    std::vector<Hook> hooks_;
    int hookWalks_ = 0;
    int nextHookId_ = 0;

    std::vector<Component*> frameComponents_;  // reused every frame
    std::vector<Ref<GameObject>> destroyObjects_;
    std::vector<Ref<Component>> destroyComponents_;
    std::vector<std::unique_ptr<GameObject>> buriedObjects_;
    std::vector<std::unique_ptr<Component>> buriedComponents_;
    Engine* previous_ = nullptr;
};

// Searches the current engine's loaded scenes.
template <class T>
T* FindObjectOfType() {
    return Engine::Current().scenes().FindObjectOfType<T>();
}

}  // namespace engine
