#include "platform/core/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Component.h"
#include "platform/core/CoroutineScheduler.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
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
    hooks_.push_back(Hook{++nextHookId_, phase, std::make_shared<std::function<void()>>(std::move(hook)), false});
    return nextHookId_;
}

void Engine::RemoveFrameHook(int id) {
    if (hookWalks_ > 0) {
        for (Hook& h : hooks_)
            if (h.id == id) h.removed = true;
        return;
    }
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

const char* Engine::phaseName(FramePhase phase) {
    switch (phase) {
    case FramePhase::Input: return "Input";
    case FramePhase::Tweens: return "Tweens";
    case FramePhase::Render: return "Render";
    case FramePhase::FrameEnd: return "FrameEnd";
    }
    return "?";
}

void Engine::runHooks(FramePhase phase) {
    // Hooks may add or remove hooks (themselves too): removal only marks, added ones wait for
    // the next walk, and the list is compacted once no walk is running.
    ++hookWalks_;
    const size_t count = hooks_.size();
    for (size_t i = 0; i < count; ++i) {
        if (hooks_[i].removed || hooks_[i].phase != phase) continue;
        std::shared_ptr<std::function<void()>> fn = hooks_[i].fn;  // alive while it runs
        try {
            (*fn)();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a frame hook (") + phaseName(phase) + "): " + e.what());
        } catch (...) {
            Log::Error(std::string("Exception in a frame hook (") + phaseName(phase) + ")");
        }
    }
    if (--hookWalks_ == 0) std::erase_if(hooks_, [](const Hook& h) { return h.removed; });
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
    // Whatever escapes the frame, the engine must not stay "in a frame" (every Destroy would
    // wait for an end that never comes) nor stay current for the caller.
    struct FrameScope {
        Engine& engine;
        Engine* outer;
        ~FrameScope() {
            engine.inFrame_ = false;
            engine.scenes_->setInFrame(false);
            engine.frameComponents_.clear();
            g_current = outer;
        }
    } scope{*this, g_current};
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
        if (c.started_) c.callHook("Update", [&c] { c.Update(); });
    });
    tasks_->RunMainThreadQueue();
    coroutines_->ResumeFrame();
    runHooks(FramePhase::Tweens);
    forEachLive([](Component& c) {
        if (c.started_) c.callHook("LateUpdate", [&c] { c.LateUpdate(); });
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
    scenes_->FreeUnloadedScenes();
    runHooks(FramePhase::FrameEnd);
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames && !quitRequested_; ++i) RunFrame(config_.fixedStep);
}

void Engine::BroadcastApplicationPause(bool paused) {
    // A hook may ask for a scene load; it waits for the frame's end, not under this walk.
    SceneManager::LoadHold hold(*scenes_);
    std::vector<Component*> live;
    collectLive(live);
    for (Component* c : live)
        if (!c->destroyed_ && c->live_) c->callHook("OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}

void Engine::BroadcastApplicationFocus(bool focused) {
    SceneManager::LoadHold hold(*scenes_);
    std::vector<Component*> live;
    collectLive(live);
    for (Component* c : live)
        if (!c->destroyed_ && c->live_) c->callHook("OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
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
    // Destroy hooks may ask for more destroys (of components or objects); those run in this
    // same pass, round after round, until nothing is left waiting.
    while (!destroyComponents_.empty() || !destroyObjects_.empty()) {
        std::vector<Ref<Component>> components;
        std::vector<Ref<GameObject>> objects;
        components.swap(destroyComponents_);
        objects.swap(destroyObjects_);
        for (auto& handle : components)
            if (auto* c = handle.getOrNull()) DestroyImmediate(*c);
        for (auto& handle : objects)
            if (auto* o = handle.getOrNull()) DestroyImmediate(*o);
    }
}

int Screen::width() { return Engine::Current().screenWidth(); }
int Screen::height() { return Engine::Current().screenHeight(); }
float Screen::dpi() { return Engine::Current().screenDpi(); }

}  // namespace engine
