#include "platform/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Component.h"
#include "platform/core/CoroutineScheduler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"

namespace engine {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineConfig config)
    : config_(config), screenWidth_(config.screenWidth), screenHeight_(config.screenHeight) {
    const bool deterministic =
        config_.deterministicTasks < 0 ? config_.headless : config_.deterministicTasks != 0;
    tasks_ = std::make_unique<TaskRunner>(config_.workerThreads, deterministic);
    coroutines_ = std::make_unique<CoroutineScheduler>(clock_);
    previous_ = g_current;
    g_current = this;
    scenes_ = std::make_unique<SceneManager>(*tasks_);
    Random::InitState(config_.seed);
}

Engine::~Engine() {
    // Background work ends before any object goes: the pool is joined while the scenes still
    // stand, and what it drops reports on this thread (see TaskRunner).
    tasks_->WaitIdle();
    tasks_->Shutdown();
    scenes_->UnloadAll();
    buriedObjects_.clear();
    buriedComponents_.clear();
    scenes_.reset();
    coroutines_.reset();
    tasks_.reset();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::setScreenSize(int width, int height) {
    screenWidth_ = std::max(1, width);
    screenHeight_ = std::max(1, height);
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    hooks_.push_back(Hook{++nextHookId_, phase, std::move(hook)});
    return nextHookId_;
}

void Engine::RemoveFrameHook(int id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Engine::runHooks(FramePhase phase) {
    for (size_t i = 0; i < hooks_.size(); ++i)
        if (hooks_[i].phase == phase) {
            auto fn = hooks_[i].fn;  // a hook may remove itself
            fn();
        }
}

void Engine::collectLive(std::vector<Component*>& out) {
    out.clear();
    struct Walk {
        static void visit(GameObject& object, std::vector<Component*>& out) {
            if (!object.activeInHierarchy()) return;
            for (auto& c : object.components())
                if (c->isActiveAndEnabled()) out.push_back(c.get());
            for (auto& child : object.children()) visit(*child, out);
        }
    };
    for (Scene* scene : scenes_->loadedScenes())
        for (auto& root : scene->roots()) Walk::visit(*root, out);
}

template <class Fn>
void Engine::forEachLive(Fn&& fn) {
    // Components are never freed during a frame (destroyed ones are buried), so the
    // pointers stay valid; destroyed or disabled ones are skipped.
    for (size_t i = 0; i < frameComponents_.size(); ++i) {
        Component* c = frameComponents_[i];
        if (!c->destroyed_ && c->live_) fn(*c);
    }
}

void Engine::RunFrame(double unscaledDelta) {
    Engine* outer = g_current;
    g_current = this;
    inFrame_ = true;
    scenes_->setInFrame(true);

    clock_.BeginFrame(unscaledDelta);
    input_.BeginFrame();
    runHooks(FramePhase::Input);

    // Components added from here on start next frame.
    collectLive(frameComponents_);
    forEachLive([](Component& c) { c.runStartIfNeeded(); });
    forEachLive([](Component& c) {
        if (c.started_) c.Update();
    });
    tasks_->RunMainThreadQueue();
    coroutines_->ResumeFrame();
    runHooks(FramePhase::Tweens);
    forEachLive([](Component& c) {
        if (c.started_) c.LateUpdate();
    });
    runHooks(FramePhase::Render);
    coroutines_->ResumeEndOfFrame();
    processDestroys();
    frameComponents_.clear();

    inFrame_ = false;
    scenes_->setInFrame(false);
    if (tasks_->deterministic()) tasks_->WaitIdle();
    scenes_->ProcessPendingLoads();
    buriedObjects_.clear();
    buriedComponents_.clear();
    runHooks(FramePhase::FrameEnd);
    g_current = outer;
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested_; ++i) RunFrame(config_.fixedStep);
}

void Engine::BroadcastApplicationPause(bool paused) {
    std::vector<Component*> live;
    collectLive(live);
    for (Component* c : live)
        if (!c->destroyed_ && c->live_) c->OnApplicationPause(paused);
}

void Engine::BroadcastApplicationFocus(bool focused) {
    std::vector<Component*> live;
    collectLive(live);
    for (Component* c : live)
        if (!c->destroyed_ && c->live_) c->OnApplicationFocus(focused);
}

void Engine::ScheduleDestroy(GameObject& object) {
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    destroyObjects_.emplace_back(&object);
}

void Engine::ScheduleDestroy(Component& component) {
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    destroyComponents_.emplace_back(&component);
}

void Engine::Bury(std::unique_ptr<GameObject> object) { buriedObjects_.push_back(std::move(object)); }
void Engine::Bury(std::unique_ptr<Component> component) { buriedComponents_.push_back(std::move(component)); }

void Engine::processDestroys() {
    // Destroy hooks may schedule more destroys; those run in this same pass.
    for (size_t i = 0; i < destroyComponents_.size(); ++i)
        if (auto* c = destroyComponents_[i].getOrNull()) DestroyImmediate(*c);
    for (size_t i = 0; i < destroyObjects_.size(); ++i)
        if (auto* o = destroyObjects_[i].getOrNull()) DestroyImmediate(*o);
    destroyComponents_.clear();
    destroyObjects_.clear();
}

int Screen::width() { return Engine::Current().screenWidth(); }
int Screen::height() { return Engine::Current().screenHeight(); }
float Screen::dpi() { return Engine::Current().screenDpi(); }

}  // namespace engine
