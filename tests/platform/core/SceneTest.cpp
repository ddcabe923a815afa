/*
 * Checks when a scene load takes effect and in what order components, events and objects see it.
 * The loading tests give an Engine's scene manager a build list of functions that fill a scene,
 * load by index and step time with RunFrame. Recorder components and event handlers append to one
 * Journal, so comparing it with a literal list fixes the order of hooks and events across scenes.
 * A load asked for outside a frame happens at once; one asked for from a component's update, a
 * broadcast or a loaded handler waits for a frame's end, so those tests run a frame before they
 * expect the new index.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HookRecorder.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"

using namespace engine;
using test::HookRecorder;
using test::Journal;

namespace {

class Marker : public Component {
    ENGINE_COMPONENT(Marker)
};

// Two scenes: "First" with a root "a", "Second" with a root "b" (both with a recorder).
std::vector<SceneDefinition> twoScenes(Journal& journal) {
    // The build functions hold the journal by reference and run later, at each load, so it must
    // outlive the engine. The tests declare the Journal before the Engine, which destroys it
    // after.
    return {
        {"First", [&journal](Scene& s) { s.CreateObject("a").AddComponent<HookRecorder>(journal, "A"); }, {}},
        {"Second", [&journal](Scene& s) { s.CreateObject("b").AddComponent<HookRecorder>(journal, "B"); }, {}},
    };
}

TEST(Scenes, LoadReplacesTheSceneAndFiresEvents) {
    Journal journal;
    Engine engine;
    engine.scenes().SetBuildList(twoScenes(journal));
    engine.scenes().sceneLoaded.Add([&](Scene& s) { journal.push_back("loaded " + s.name()); });
    engine.scenes().sceneUnloaded.Add([&](Scene& s) { journal.push_back("unloaded " + s.name()); });

    engine.scenes().LoadScene(0);  // outside a frame: at once
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 0);
    // Gets First's Start and first Update out of the way, so that after the clear the journal
    // holds only the frame in which the load is asked for.
    engine.RunFrame(0.016);
    journal.clear();

    // Inside a frame the load waits for its end.
    struct Loader : Component {
        ENGINE_COMPONENT(Loader)
    public:
        void Update() override { Engine::Current().scenes().LoadScene(1); }
    };
    engine.scenes().activeScene()->Find("a")->AddComponent<Loader>();
    engine.RunFrame(0.016);
    // The frame's LateUpdate still runs after the request. Then the old scene is taken down and
    // its event fires before the new one wakes; B.Start is absent because it waits for the next
    // frame.
    EXPECT_EQ(journal, (Journal{"A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy", "unloaded First",
                                "B.Awake", "B.OnEnable", "loaded Second"}));
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 1);
    EXPECT_EQ(engine.scenes().activeScene()->Find("a"), nullptr);
}

TEST(Scenes, WholeSceneExistsBeforeAnythingWakes) {
    Engine engine;
    bool sawSibling = false;
    struct Looker : Component {
        ENGINE_COMPONENT(Looker)
    public:
        bool* saw = nullptr;
        // The Marker sits on an object built after this one, so the search finds it only if no
        // Awake runs until the whole build function is done.
        void Awake() override { *saw = FindObjectOfType<Marker>() != nullptr; }
    };
    engine.scenes().SetBuildList({{"S",
                                   [&](Scene& s) {
                                       // saw is set after AddComponent returns. This works only
                                       // because Awake is held back while the scene is built; run
                                       // inside AddComponent, it would write through a null
                                       // pointer.
                                       s.CreateObject("first").AddComponent<Looker>().saw = &sawSibling;
                                       s.CreateObject("second").AddComponent<Marker>();
                                   },
                                   {}}});
    engine.scenes().LoadScene(0);
    EXPECT_TRUE(sawSibling);
}

TEST(Scenes, DontDestroyOnLoadKeepsObjectsAcrossLoads) {
    Journal journal;
    Engine engine;
    engine.scenes().SetBuildList(twoScenes(journal));
    engine.scenes().LoadScene(0);
    auto& kept = GameObject::Create("kept");
    kept.AddComponent<Marker>();
    engine.scenes().DontDestroyOnLoad(kept);
    // The load could destroy the object and leave `kept` dangling; a Ref can be tested afterwards,
    // which is done before it is dereferenced.
    Ref<GameObject> ref = kept;
    engine.scenes().LoadScene(1);
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->activeInHierarchy());
    EXPECT_EQ(FindObjectOfType<Marker>(), ref->GetComponent<Marker>());
    EXPECT_EQ(engine.scenes().loadedScenes().back()->name(), "DontDestroyOnLoad");
}

TEST(Scenes, KeepingAnObjectFromAwakeStillWakesTheNextRoot) {
    // The singleton idiom: a root keeps itself while the scene wakes; the root after it must
    // still get every hook.
    struct Singleton : Component {
        ENGINE_COMPONENT(Singleton)
    protected:
        // This takes the root out of the scene while its roots are being woken. With the roots
        // single and next, removing index 0 moves next down to 0, and a walk that simply went on
        // to index 1 would miss it.
        void Awake() override { Engine::Current().scenes().DontDestroyOnLoad(gameObject()); }
    };
    Journal journal;
    Engine engine;
    engine.scenes().SetBuildList({{"S",
                                   [&journal](Scene& s) {
                                       s.CreateObject("single").AddComponent<Singleton>();
                                       s.CreateObject("next").AddComponent<HookRecorder>(journal, "N");
                                   },
                                   {}}});
    engine.scenes().LoadScene(0);
    engine.RunFrame(0.016);
    EXPECT_EQ(journal, (Journal{"N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate"}));
    EXPECT_NE(engine.scenes().dontDestroyOnLoadScene().Find("single"), nullptr);
}

TEST(Scenes, FindObjectOfTypeSkipsInactiveObjects) {
    Engine engine;
    auto& a = GameObject::Create("a");
    auto& m = a.CreateChild("child").AddComponent<Marker>();
    EXPECT_EQ(FindObjectOfType<Marker>(), &m);
    // Only the parent is switched off, so the search must go by the state of the whole hierarchy
    // and not by the child's own flag.
    a.SetActive(false);
    EXPECT_EQ(FindObjectOfType<Marker>(), nullptr);
}

TEST(Scenes, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    Journal journal;
    Engine engine;  // headless: background work is awaited at the end of each frame
    auto defs = twoScenes(journal);
    std::atomic<bool> preloaded{false};
    // Two stages: the outer function is called to make the job, and the job is then run with a
    // callback for its progress. The flag is atomic because the job may run on another thread.
    defs[1].preload = [&preloaded] {
        return [&preloaded](const std::function<void(float)>& progress) {
            progress(0.5f);
            preloaded = true;
            progress(1.0f);
        };
    };
    engine.scenes().SetBuildList(defs);
    engine.scenes().LoadScene(0);

    auto op = engine.scenes().LoadSceneAsync(1);
    // Set before the first frame runs, or the load could activate at the end of it.
    op->allowSceneActivation = false;
    bool completed = false;
    op->completed.Add([&](AsyncOperation&) { completed = true; });
    for (int i = 0; i < 10; ++i) engine.RunFrame(0.016);
    EXPECT_TRUE(preloaded);
    // The job has reported 1.0, yet the operation shows 0.9: the last tenth stands for the
    // activation, which ten frames do not bring about by themselves.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 0);

    op->allowSceneActivation = true;
    engine.RunFrame(0.016);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 1);
}

TEST(Scenes, UnknownBuildIndexIsAnErrorNotACrash) {
    Engine engine;
    LogCapture capture;
    engine.scenes().LoadScene(7);
    EXPECT_TRUE(capture.contains("build index 7"));
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), -1);
}

// A load asked for while a walk holds the scene's objects (a pause or focus broadcast, the
// loaded event's handlers) waits for the end of the next frame: every handler and every
// component of the walk still sees the scene whole.
TEST(Scenes, ALoadAskedForFromABroadcastWaitsForTheFramesEnd) {
    struct PauseLoader : Component {
        ENGINE_COMPONENT(PauseLoader)
    public:
        void OnApplicationPause(bool) override { Engine::Current().scenes().LoadScene(1); }
        void OnApplicationFocus(bool) override { Engine::Current().scenes().LoadScene(1); }
    };
    struct Case {
        const char* name;
        void (*broadcast)(Engine&);
        const char* heard;  // by the component after the loader
    };
    const Case cases[] = {
        {"pause", [](Engine& e) { e.BroadcastApplicationPause(true); }, "A2.Pause(true)"},
        {"focus", [](Engine& e) { e.BroadcastApplicationFocus(false); }, "A2.Focus(false)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        Engine engine;
        engine.scenes().SetBuildList(
            {{"First",
              [&journal](Scene& s) {
                  // The loader is created ahead of the recorder, so its hook asks for the load
                  // first. A load carried out on the spot would destroy a2 before the broadcast
                  // reached it.
                  s.CreateObject("loader").AddComponent<PauseLoader>();
                  s.CreateObject("a2").AddComponent<HookRecorder>(journal, "A2");
              },
              {}},
             twoScenes(journal)[1]});
        engine.scenes().LoadScene(0);
        engine.RunFrame(0.016);
        journal.clear();

        // This runs outside RunFrame, where LoadScene would otherwise act at once; it is the
        // running broadcast that puts the load off.
        c.broadcast(engine);
        EXPECT_EQ(journal, (Journal{c.heard}));
        EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 0) << "not while the broadcast runs";
        engine.RunFrame(0.016);
        EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 1);
        EXPECT_EQ(engine.scenes().activeScene()->Find("a2"), nullptr);
    }
}

TEST(Scenes, ALoadAskedForFromTheLoadedEventWaitsForTheFramesEnd) {
    Journal journal;
    Engine engine;
    engine.scenes().SetBuildList(twoScenes(journal));
    engine.scenes().sceneLoaded.Add([&](Scene& s) {
        // Without the test for index 0, the loaded event of Second would ask for Second again, and
        // each frame's end would load it anew.
        if (s.buildIndex() == 0) engine.scenes().LoadScene(1);
    });
    // A later handler is given the scene that was loaded, whole.
    engine.scenes().sceneLoaded.Add([&](Scene& s) { journal.push_back("loaded " + s.name() + " with " +
                                                                      std::to_string(s.roots().size()) + " root"); });

    engine.scenes().LoadScene(0);
    EXPECT_EQ(journal, (Journal{"A.Awake", "A.OnEnable", "loaded First with 1 root"}));
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 0);
    journal.clear();
    engine.RunFrame(0.016);
    EXPECT_EQ(journal, (Journal{"A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy", "B.Awake",
                                "B.OnEnable", "loaded Second with 1 root"}));
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 1);

    // The same inside a frame's own loads: the second load follows at that frame's end.
    journal.clear();
    engine.scenes().LoadScene(0);  // outside a frame: at once, and it asks for Second again
    engine.RunFrame(0.016);
    EXPECT_EQ(engine.scenes().activeSceneBuildIndex(), 1);
}

}  // namespace
