#include "platform/core/SceneManager.h"

#include <algorithm>
#include <exception>

#include "platform/core/Log.h"
#include "platform/core/TaskRunner.h"

namespace engine {

SceneManager::SceneManager(TaskRunner& tasks) : tasks_(tasks) {
    keep_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    keep_->loaded_ = true;
    // Until a build-list scene is loaded, objects go to an untitled scene.
    auto untitled = std::make_unique<Scene>("Untitled", -1);
    untitled->loaded_ = true;
    active_ = untitled.get();
    scenes_.push_back(std::move(untitled));
}

SceneManager::~SceneManager() = default;

void SceneManager::SetBuildList(std::vector<SceneDefinition> scenes) { buildList_ = std::move(scenes); }

const std::vector<Scene*>& SceneManager::loadedScenes() const {
    // The flag must be set wherever scenes_ or keep_ changes, or the cache would hand out pointers
    // to freed scenes.
    if (loadedStale_) {
        loaded_.clear();
        for (auto& s : scenes_) loaded_.push_back(s.get());
        loaded_.push_back(keep_.get());
        loadedStale_ = false;
    }
    return loaded_;
}

void SceneManager::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
        return;
    }
    if (inFrame_ || loading_ || holds_ > 0) {
        pendingLoad_ = buildIndex;
        return;
    }
    loadNow(buildIndex);
    // Nothing outside holds the old scene's objects: a load made at once frees them now.
    FreeUnloadedScenes();
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex_ = buildIndex;
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Log::Error("LoadSceneAsync: no scene with build index " + std::to_string(buildIndex));
        return op;  // never completes, like a load that cannot start
    }
    asyncOps_.push_back(op);
    const auto& plan = buildList_[static_cast<size_t>(buildIndex)].preload;
    SceneDefinition::PreloadJob preload = plan ? plan() : SceneDefinition::PreloadJob{};
    // asyncOps_ keeps the operation alive until activation. The continuations hold it weakly, so
    // one that runs after the last owner is gone does nothing.
    std::weak_ptr<AsyncOperation> weak = op;
    tasks_.Run(
        [op, preload] {
            // Reports are clamped and scaled into the first nine tenths: 0.5 becomes 0.45. The
            // callback refers to this lambda's op, so a job must not keep it after returning.
            if (preload)
                preload([&op](float p) { op->progress_.store(0.9f * std::clamp(p, 0.0f, 1.0f)); });
        },
        [weak] {
            if (auto o = weak.lock()) {
                o->progress_.store(0.9f);
                // A plain bool is enough because it is set from the main-thread queue, not by the
                // worker.
                o->preloaded_ = true;
            }
        },
        [weak, buildIndex](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::Error("Loading the assets of scene " + std::to_string(buildIndex) + " failed: " + e.what());
            } catch (...) {
                Log::Error("Loading the assets of scene " + std::to_string(buildIndex) + " failed");
            }
            // The scene itself can still be built; its assets load on demand.
            if (auto o = weak.lock()) {
                o->progress_.store(0.9f);
                o->preloaded_ = true;
            }
        });
    return op;
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent()) root = root->parent();
    if (root != &object)
        Log::Warning("DontDestroyOnLoad only works for root objects; keeping the root of '" + object.name() + "'");
    if (root->scene() == keep_.get()) return;
    Scene* from = root->scene();
    if (!from) return;
    auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [&](auto& p) { return p.get() == root; });
    if (it == from->roots_.end()) return;
    // Ownership is taken out before the erase, which would otherwise destroy the object along with
    // its slot.
    std::unique_ptr<GameObject> owned = std::move(*it);
    from->roots_.erase(it);
    owned->setSceneRecursive(keep_.get());
    keep_->roots_.push_back(std::move(owned));
}

void SceneManager::ProcessPendingLoads() {
    if (pendingLoad_ >= 0) {
        // Cleared before the load, so a request made by one of its hooks is not wiped out
        // afterwards.
        const int index = std::exchange(pendingLoad_, -1);
        loadNow(index);
    }
    for (size_t i = 0; i < asyncOps_.size(); ++i) {
        auto op = asyncOps_[i];
        if (!op->preloaded_ || !op->allowSceneActivation) continue;
        // The local op keeps the operation alive once the list lets it go.
        asyncOps_.erase(asyncOps_.begin() + static_cast<long>(i));
        loadNow(op->buildIndex_);
        op->progress_.store(1.0f);
        op->done_ = true;
        op->completed.Invoke(*op);
        break;  // one activation per frame
    }
    // A hook of the load may have asked for another one.
    if (pendingLoad_ >= 0) {
        const int index = std::exchange(pendingLoad_, -1);
        loadNow(index);
    }
}

void SceneManager::unloadScene(std::unique_ptr<Scene> scene) {
    for (auto& root : HandlesOf(scene->roots_))
        if (GameObject* object = root.getOrNull()) object->destroyHooks();
    scene->loaded_ = false;
    sceneUnloaded.Invoke(*scene);
    unloaded_.push_back(std::move(scene));
}

void SceneManager::FreeUnloadedScenes() {
    // Swapped out first: a destructor must not find the list half cleared.
    std::vector<std::unique_ptr<Scene>> gone;
    gone.swap(unloaded_);
    gone.clear();
}

void SceneManager::loadNow(int buildIndex) {
    loading_ = true;
    struct EndLoading {
        bool& loading;
        ~EndLoading() { loading = false; }  // also when a scene's build throws
    } endLoading{loading_};
    const SceneDefinition& def = buildList_.at(static_cast<size_t>(buildIndex));
    auto old = std::move(scenes_);
    scenes_.clear();
    loadedStale_ = true;
    active_ = keep_.get();  // where objects made by unload hooks go
    for (auto& scene : old) unloadScene(std::move(scene));

    scenes_.push_back(std::make_unique<Scene>(def.name, buildIndex));
    loadedStale_ = true;
    Scene* scene = scenes_.back().get();
    active_ = scene;
    if (def.build) def.build(*scene);
    // The whole scene exists now: wake it, object by object in hierarchy order.
    scene->loaded_ = true;
    for (auto& root : scene->roots_) root->updateActiveFlags();
    // Waking hooks may move a root away (DontDestroyOnLoad) or destroy one: walk handles taken
    // before the first hook runs. Roots created by a hook wake as they are created.
    for (auto& root : HandlesOf(scene->roots_))
        if (GameObject* object = root.getOrNull()) object->wakeComponentsRecursive();
    // A handler that asks for another load gets it at the frame's end: the other handlers
    // still get this scene, whole.
    sceneLoaded.Invoke(*scene);
}

void SceneManager::UnloadAll() {
    auto old = std::move(scenes_);
    scenes_.clear();
    loadedStale_ = true;
    active_ = keep_.get();
    for (auto& scene : old) unloadScene(std::move(scene));
    active_ = nullptr;
    auto keep = std::move(keep_);
    for (auto& root : HandlesOf(keep->roots_))
        if (GameObject* object = root.getOrNull()) object->destroyHooks();
    keep.reset();
    FreeUnloadedScenes();
    keep_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    keep_->loaded_ = true;
    loadedStale_ = true;
}

}  // namespace engine
