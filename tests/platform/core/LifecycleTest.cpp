/*
 * Checks the order in which components receive their hooks as objects are created, activated,
 * reparented and destroyed, and how lookups and Ref behave around that. The table tests run an
 * action on a fresh Fixture and compare the whole journal with an expected list, so an extra hook
 * fails as surely as a missing one. Actions often clear the journal after their setup, or write
 * "--" to separate two phases. The remaining tests check single properties directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "HookRecorder.h"
#include "platform/core/Engine.h"

using namespace engine;
using test::HookRecorder;
using test::Journal;

namespace {

struct Fixture {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;
    GameObject* a = nullptr;  // root
    GameObject* b = nullptr;  // child of a
};

struct Case {
    const char* name;
    std::function<void(Fixture&)> act;
    Journal expected;
};

class LifecycleTable : public ::testing::TestWithParam<Case> {};

TEST_P(LifecycleTable, ProducesTheHooksInOrder) {
    Fixture f;
    GetParam().act(f);
    // Compared while the engine is still alive, so hooks written at shutdown are not part of the
    // expected lists.
    EXPECT_EQ(f.journal, GetParam().expected);
}

// a is a root with component "A", b its child with component "B".
void buildActive(Fixture& f) {
    // The objects are built before any component is added, so the journal begins with A's Awake
    // and OnEnable, then B's.
    f.a = &GameObject::Create("a");
    f.b = &f.a->CreateChild("b");
    f.a->AddComponent<HookRecorder>(f.journal, "A");
    f.b->AddComponent<HookRecorder>(f.journal, "B");
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LifecycleTable,
    ::testing::Values(
        Case{"AddOnActiveObjectWakesAtOnceStartsNextFrame",
             [](Fixture& f) {
                 buildActive(f);
                 f.engine.RunFrame(0.016);
             },
             {"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable", "A.Start", "B.Start", "A.Update", "B.Update",
              "A.LateUpdate", "B.LateUpdate"}},
        Case{"CreatedInactiveDefersAwakeUntilActivated",
             [](Fixture& f) {
                 f.a = &GameObject::Create("a");
                 // Has to come before AddComponent: on an active object Awake would run at once.
                 f.a->SetActive(false);
                 f.a->AddComponent<HookRecorder>(f.journal, "A");
                 f.engine.RunFrame(0.016);
                 f.journal.push_back("--");
                 f.a->SetActive(true);
                 f.engine.RunFrame(0.016);
             },
             {"--", "A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}},
        Case{"DeactivatingParentDisablesDescendants",
             [](Fixture& f) {
                 buildActive(f);
                 f.engine.RunFrame(0.016);
                 f.journal.clear();
                 f.a->SetActive(false);
                 f.engine.RunFrame(0.016);
                 f.journal.push_back("--");
                 // Awake and Start do not come back: reactivation gives OnEnable alone until the
                 // next frame.
                 f.a->SetActive(true);
             },
             {"A.OnDisable", "B.OnDisable", "--", "A.OnEnable", "B.OnEnable"}},
        Case{"InactiveChildStaysAsleepWhenParentActivates",
             [](Fixture& f) {
                 buildActive(f);
                 // With b switched off by itself, toggling the parent must leave B without a
                 // single hook, not even an OnDisable.
                 f.b->SetActive(false);
                 f.journal.clear();
                 f.a->SetActive(false);
                 f.a->SetActive(true);
             },
             {"A.OnDisable", "A.OnEnable"}},
        Case{"StartRunsOnceAcrossReenabling",
             [](Fixture& f) {
                 f.a = &GameObject::Create("a");
                 f.a->AddComponent<HookRecorder>(f.journal, "A");
                 f.engine.RunFrame(0.016);
                 f.a->SetActive(false);
                 f.a->SetActive(true);
                 // Drops the hooks up to the second OnEnable, so a repeated Start would stand out
                 // in the frame that follows.
                 f.journal.clear();
                 f.engine.RunFrame(0.016);
             },
             {"A.Update", "A.LateUpdate"}},
        Case{"DisabledComponentIsAwakeButNotEnabled",
             [](Fixture& f) {
                 f.a = &GameObject::Create("a");
                 f.a->SetActive(false);
                 auto& c = f.a->AddComponent<HookRecorder>(f.journal, "A");
                 // Switched off before the object is first activated. Awake depends on the object
                 // alone, while OnEnable and Start wait for the component to be enabled.
                 c.setEnabled(false);
                 f.a->SetActive(true);
                 f.engine.RunFrame(0.016);
                 f.journal.push_back("--");
                 c.setEnabled(true);
                 f.engine.RunFrame(0.016);
             },
             {"A.Awake", "--", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}},
        Case{"DestroyWaitsForTheEndOfTheFrame",
             [](Fixture& f) {
                 buildActive(f);
                 f.engine.RunFrame(0.016);
                 f.journal.clear();
                 struct Killer : Component {
                     ENGINE_COMPONENT(Killer)
                 public:
                     GameObject* victim = nullptr;
                     Journal* journal = nullptr;
                     void Update() override {
                         Destroy(*victim);
                         journal->push_back("destroy requested");
                     }
                 };
                 // Created after a and b, so its Update comes after theirs and the request lands
                 // between the Update and LateUpdate entries.
                 auto& k = GameObject::Create("killer").AddComponent<Killer>();
                 k.victim = f.a;
                 k.journal = &f.journal;
                 // The victims still get their LateUpdate in this frame. Both are disabled before
                 // either is destroyed, parent before child.
                 f.engine.RunFrame(0.016);  // the killer starts this frame, kills in its Update
             },
             {"A.Update", "B.Update", "destroy requested", "A.LateUpdate", "B.LateUpdate", "A.OnDisable",
              "B.OnDisable", "A.OnDestroy", "B.OnDestroy"}},
        Case{"DestroyImmediateOfNeverActiveObjectRunsNoHooks",
             [](Fixture& f) {
                 f.a = &GameObject::Create("a");
                 f.a->SetActive(false);
                 f.a->AddComponent<HookRecorder>(f.journal, "A");
                 // The component has never been awake, so it gets no OnDestroy either.
                 DestroyImmediate(*f.a);
             },
             Journal{}},
        Case{"ComponentAddedDuringUpdateStartsNextFrame",
             [](Fixture& f) {
                 struct Adder : Component {
                     ENGINE_COMPONENT(Adder)
                 public:
                     Journal* journal = nullptr;
                     bool done = false;
                     void Update() override {
                         // Without the flag the second frame would add another recorder and put
                         // its Awake into the expected list.
                         if (done) return;
                         done = true;
                         // Awake and OnEnable run inside this call. Start, Update and LateUpdate
                         // are left to the next frame, after the "--".
                         gameObject().AddComponent<HookRecorder>(*journal, "N");
                     }
                 };
                 auto& adder = GameObject::Create("x").AddComponent<Adder>();
                 adder.journal = &f.journal;
                 f.engine.RunFrame(0.016);
                 f.journal.push_back("--");
                 f.engine.RunFrame(0.016);
             },
             {"N.Awake", "N.OnEnable", "--", "N.Start", "N.Update", "N.LateUpdate"}},
        Case{"PauseAndFocusReachLiveComponentsOnly",
             [](Fixture& f) {
                 buildActive(f);
                 f.b->SetActive(false);
                 f.journal.clear();
                 f.engine.BroadcastApplicationPause(true);
                 f.engine.BroadcastApplicationFocus(false);
             },
             {"A.Pause(true)", "A.Focus(false)"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(GameObject, ActiveInHierarchyFollowsParents) {
    Engine engine;
    auto& a = GameObject::Create("a");
    auto& b = a.CreateChild("b");
    b.SetActive(false);
    a.SetActive(false);
    // Activating b under an inactive parent sets its own flag and nothing more; it takes effect
    // when a is activated below.
    b.SetActive(true);
    EXPECT_TRUE(b.activeSelf());
    EXPECT_FALSE(b.activeInHierarchy());
    a.SetActive(true);
    EXPECT_TRUE(b.activeInHierarchy());
}

TEST(GameObject, FindsByPathAndReportsItsPath) {
    Engine engine;
    auto& canvas = GameObject::Create("Canvas");
    auto& disc = canvas.CreateChild("DiscLeft");
    auto& first = disc.CreateChild("Play");
    // A second child of the same name: Find has to return the one created first.
    disc.CreateChild("Play");
    EXPECT_EQ(canvas.Find("DiscLeft/Play"), &first);
    EXPECT_EQ(canvas.Find("DiscLeft/Nope"), nullptr);
    EXPECT_EQ(first.path(), "Canvas/DiscLeft/Play");
    // A scene path begins with the root's name, while Find on an object begins with its children.
    EXPECT_EQ(engine.scenes().activeScene()->Find("Canvas/DiscLeft/Play"), &first);
}

TEST(GameObject, ReparentingUnderInactiveParentDisables) {
    // Declared before the engine so that it is destroyed after it, since the recorder holds a
    // reference to it.
    Journal journal;
    Engine engine;
    auto& a = GameObject::Create("a");
    auto& b = GameObject::Create("b");
    b.AddComponent<HookRecorder>(journal, "B");
    a.SetActive(false);
    journal.clear();
    b.SetParent(&a);
    // b was never deactivated itself; the inactive parent alone takes it out of the active
    // hierarchy.
    EXPECT_EQ(journal, Journal{"B.OnDisable"});
    EXPECT_EQ(a.childCount(), 1);
}

TEST(Ref, TestsFalseAndThrowsAfterDestroy) {
    Journal journal;
    Engine engine;
    auto& a = GameObject::Create("a");
    Ref<HookRecorder> ref = a.AddComponent<HookRecorder>(journal, "A");
    Ref<GameObject> objectRef = a;
    ASSERT_TRUE(ref);
    EXPECT_NO_THROW(ref->gameObject());
    DestroyImmediate(a);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objectRef);
    EXPECT_TRUE(ref.destroyed());
    EXPECT_EQ(ref.getOrNull(), nullptr);
    EXPECT_THROW(ref->gameObject(), DestroyedObjectError);
    EXPECT_THROW(objectRef->name(), DestroyedObjectError);
    // A Ref that never pointed to anything throws the same error as one whose target is gone.
    EXPECT_THROW(Ref<GameObject>()->name(), DestroyedObjectError);
}

TEST(Ref, DestroyedComponentIsGoneFromItsObject) {
    Journal journal;
    Engine engine;
    auto& a = GameObject::Create("a");
    auto& c = a.AddComponent<HookRecorder>(journal, "A");
    engine.RunFrame(0.016);
    Destroy(c);  // outside a frame: at once
    EXPECT_EQ(a.GetComponent<HookRecorder>(), nullptr);
    // Destroying a component leaves its object alive.
    EXPECT_TRUE(a.alive());
}

}  // namespace
