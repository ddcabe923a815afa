#pragma once
// The build list and the loaded scenes.
//
// LoadScene replaces the loaded scenes (objects kept with DontDestroyOnLoad stay) at the end of
// the current frame. Asked for outside a frame it happens at once, unless something is walking
// the objects or the scenes (a pause or focus broadcast, the loaded and unloaded events): then it
// waits for the end of the next frame, as one asked for in a frame does. An unloaded scene's
// objects are freed at the frame's end (or, for a load made at once, when it returns), never
// under a walk that may still hold them. LoadSceneAsync first runs the scene's asset preloading on a worker thread;
// its progress climbs to exactly 0.9 and stays there until allowSceneActivation is set; then
// the scene is built on the main thread at the end of a frame and the operation is done.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Scene.h"

namespace engine {

class TaskRunner;

struct SceneDefinition {
    std::string name;
    // Builds the scene's objects (main thread). Objects wake once the whole scene is built.
    std::function<void(Scene&)> build;
    // Asset loading for LoadSceneAsync, in two steps: this function runs on the main thread
    // when the load starts (it may read settings and the like) and returns the job that then
    // runs on a worker thread, filling thread-safe caches and reporting progress from 0 to 1.
    // May be empty, and may return an empty job.
    using PreloadJob = std::function<void(const std::function<void(float)>& progress)>;
    std::function<PreloadJob()> preload;
};

class AsyncOperation {
public:
    float progress() const { return progress_.load(); }
    bool isDone() const { return done_; }
    bool allowSceneActivation = true;
    Event<AsyncOperation&> completed;

private:
    friend class SceneManager;
    std::atomic<float> progress_{0.0f};
    bool preloaded_ = false;
    bool done_ = false;
    int buildIndex_ = -1;
};

class SceneManager {
public:
    explicit SceneManager(TaskRunner& tasks);
    ~SceneManager();

    void SetBuildList(std::vector<SceneDefinition> scenes);
    int sceneCountInBuildSettings() const { return static_cast<int>(buildList_.size()); }

    // Outside a frame and any walk the load happens at once; otherwise at the frame's end.
    void LoadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);

    // The scene new root objects go to: the one loaded last.
    Scene* activeScene() const { return active_; }
    int activeSceneBuildIndex() const { return active_ ? active_->buildIndex() : -1; }
    // In load order, the kept-objects scene last. Valid until the next load or unload.
    const std::vector<Scene*>& loadedScenes() const;
    Scene& dontDestroyOnLoadScene() { return *keep_; }

    // Moves a root object (or the root of the given object) into the kept-objects scene.
    void DontDestroyOnLoad(GameObject& object);

    Event<Scene&> sceneLoaded;
    Event<Scene&> sceneUnloaded;

    // Engine side.
    void setInFrame(bool inFrame) { inFrame_ = inFrame; }
    // While held (nested), loads wait: a walk over the objects outside a frame is running.
    struct LoadHold {
        explicit LoadHold(SceneManager& scenes) : scenes_(scenes) { ++scenes_.holds_; }
        ~LoadHold() { --scenes_.holds_; }
        LoadHold(const LoadHold&) = delete;
        LoadHold& operator=(const LoadHold&) = delete;

    private:
        SceneManager& scenes_;
    };
    void ProcessPendingLoads();  // end of frame
    void FreeUnloadedScenes();   // end of frame, once nothing holds their objects
    void UnloadAll();            // shutdown

    // Depth-first over the loaded scenes; the first instance on an active object.
    template <class T>
    T* FindObjectOfType() const {
        for (Scene* scene : loadedScenes())
            for (auto& root : scene->roots())
                if (auto* t = root->GetComponentInChildren<T>(false)) return t;
        return nullptr;
    }

private:
    void loadNow(int buildIndex);
    void unloadScene(std::unique_ptr<Scene> scene);

    TaskRunner& tasks_;
    std::vector<SceneDefinition> buildList_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> keep_;
    Scene* active_ = nullptr;
    bool inFrame_ = false;
    bool loading_ = false;
    int holds_ = 0;
    std::vector<std::unique_ptr<Scene>> unloaded_;  // freed by FreeUnloadedScenes
    int pendingLoad_ = -1;
    std::vector<std::shared_ptr<AsyncOperation>> asyncOps_;
    mutable std::vector<Scene*> loaded_;  // loadedScenes(), rebuilt only when stale
    mutable bool loadedStale_ = true;
};

}  // namespace engine
