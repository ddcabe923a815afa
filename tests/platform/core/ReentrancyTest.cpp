// Structural changes made by hooks while the engine walks a list (children, components,
// coroutines, frame hooks, pending destroys), and exceptions thrown by hooks.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>

#include "HookRecorder.h"
#include "platform/core/CoroutineScheduler.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/TaskRunner.h"

using namespace engine;
using test::Journal;

namespace {

// Notes every hook as "tag.Hook", then runs the action given for that hook, if any.
class Probe : public Component {
    ENGINE_COMPONENT(Probe)
public:
    Probe(Journal& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
    // Keyed by the bare hook name, without the tag. On an active object Awake and OnEnable run
    // inside AddComponent, so an action for those two must be set while the object is still
    // inactive.
    std::map<std::string, std::function<void()>> on;

protected:
    void Awake() override { hook("Awake"); }
    void OnEnable() override { hook("OnEnable"); }
    void Start() override { hook("Start"); }
    void Update() override { hook("Update"); }
    void LateUpdate() override { hook("LateUpdate"); }
    void OnDisable() override { hook("OnDisable"); }
    void OnDestroy() override { hook("OnDestroy"); }

private:
    void hook(const char* name) {
        // The entry is written before the action runs, so hooks that the action sets off are
        // journaled after their cause, and a hook that throws has still left its line.
        journal_.push_back(tag_ + "." + name);
        if (auto it = on.find(name); it != on.end()) it->second();
    }
    Journal& journal_;
    std::string tag_;
};

// One engine with one journal for each case. The pointers are raw and nothing clears them, so a
// case must not use an entry after destroying its object.
struct Fixture {
    Journal journal;  // outlives the engine, whose shutdown still writes to it
    Engine engine;

    // A root "p" with children a, b, c, each with a probe of the same name; awake, not started.
    GameObject* p = nullptr;
    std::map<std::string, GameObject*> child;
    std::map<std::string, Probe*> probe;
    void buildSiblings() {
        p = &GameObject::Create("p");
        for (const char* name : {"a", "b", "c"}) {
            child[name] = &p->CreateChild(name);
            probe[name] = &child[name]->AddComponent<Probe>(journal, name);
        }
        // Drops the Awake and OnEnable lines written while the probes were added, so a case's
        // expected list starts with what the case itself does.
        journal.clear();
    }
    void frame() { engine.RunFrame(1.0 / 60.0); }
};

// A case is a script run on a new fixture, plus the complete journal it must leave behind. The
// comparison is exact, so a skipped, repeated or reordered hook fails it.
struct Case {
    const char* name;
    std::function<void(Fixture&)> act;
    Journal expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StructureChangedByAHook : public ::testing::TestWithParam<Case> {};

TEST_P(StructureChangedByAHook, EveryoneStillGetsItsHooks) {
    Fixture f;
    GetParam().act(f);
    EXPECT_EQ(f.journal, GetParam().expected);
}

// Owns coroutines without journaling anything, so a case that uses it sees only the lines of its
// routines.
class Host : public Component {
    ENGINE_COMPONENT(Host)
};

// The tag and predicate are taken by value because the coroutine frame keeps them after the call
// returns. The journal is only referenced and must outlive the routine.
Coroutine waitUntil(Journal& journal, std::string tag, std::function<bool()> predicate) {
    co_await WaitUntil(std::move(predicate));
    journal.push_back(tag + " resumed");
}

Coroutine nextFrame(Journal& journal, std::string tag) {
    co_await NextFrame{};
    journal.push_back(tag + " resumed");
}

// The co_return is what makes this a coroutine, and it ends without awaiting anything.
Coroutine finishAtOnce() { co_return; }

INSTANTIATE_TEST_SUITE_P(
    Walks, StructureChangedByAHook,
    ::testing::Values(
        Case{"DeactivationWhereAHookDestroysAnEarlierSibling",
             [](Fixture& f) {
                 f.buildSiblings();
                 // The walk has passed a when b's hook removes it, which leaves c one place
                 // earlier among the children. A plain index walk would go from 1 to 2 and miss c.
                 // Since a is already disabled, its destruction adds OnDestroy but no second
                 // OnDisable.
                 f.probe["b"]->on["OnDisable"] = [&f] { DestroyImmediate(*f.child["a"]); };
                 f.p->SetActive(false);
                 f.journal.push_back(f.probe["c"]->isActiveAndEnabled() ? "c live" : "c not live");
             },
             {"a.OnDisable", "b.OnDisable", "a.OnDestroy", "c.OnDisable", "c not live"}},
        Case{"ActivationWhereAHookDestroysAnEarlierSibling",
             [](Fixture& f) {
                 f.buildSiblings();
                 f.p->SetActive(false);
                 f.journal.clear();
                 // Here a has just been enabled again when it is destroyed, so it gets OnDisable
                 // before OnDestroy, unlike in the deactivation case. The walk must still go on to
                 // c.
                 f.probe["b"]->on["OnEnable"] = [&f] { DestroyImmediate(*f.child["a"]); };
                 f.p->SetActive(true);
             },
             {"a.OnEnable", "b.OnEnable", "a.OnDisable", "a.OnDestroy", "c.OnEnable"}},
        Case{"DeactivationWhereAHookDestroysAnEarlierComponent",
             [](Fixture& f) {
                 auto& o = GameObject::Create("o");
                 auto& first = o.AddComponent<Probe>(f.journal, "1");
                 auto& second = o.AddComponent<Probe>(f.journal, "2");
                 o.AddComponent<Probe>(f.journal, "3");
                 // The same shift one level down, in the component list of a single object:
                 // removing the first while the second is being disabled must not hide the third.
                 second.on["OnDisable"] = [&first] { DestroyImmediate(first); };
                 f.journal.clear();
                 o.SetActive(false);
             },
             {"1.OnDisable", "2.OnDisable", "1.OnDestroy", "3.OnDisable"}},
        Case{"DeactivationStopsTheCoroutinesOfEverySibling",
             [](Fixture& f) {
                 f.buildSiblings();
                 // If the walk missed c, this routine would outlive the deactivation and the next
                 // frame would journal "c's routine resumed".
                 f.probe["c"]->StartCoroutine(nextFrame(f.journal, "c's routine"));
                 f.probe["b"]->on["OnDisable"] = [&f] { DestroyImmediate(*f.child["a"]); };
                 f.p->SetActive(false);
                 f.journal.clear();
                 f.frame();
                 f.journal.push_back(std::to_string(f.engine.coroutines().runningCount()) + " running");
             },
             {"0 running"}},
        Case{"DestroyRequestedFromOnDestroy",
             [](Fixture& f) {
                 f.buildSiblings();
                 // Gets Start out of the way, so the frame under test journals only Update,
                 // LateUpdate and the destruction hooks.
                 f.frame();
                 f.journal.clear();
                 // a's destruction asks for b's probe; b's for c: each in the same frame.
                 f.probe["a"]->on["OnDestroy"] = [&f] { Destroy(*f.probe["b"]); };
                 f.probe["b"]->on["OnDestroy"] = [&f] { Destroy(*f.child["c"]); };
                 // Destroy is deferred: a still gets its LateUpdate and goes at the end of the
                 // frame. The pending list then grows while it is being emptied, from a to b's
                 // probe to c, and must be drained before the frame ends. That is why nothing
                 // follows "--".
                 f.probe["a"]->on["Update"] = [&f] { Destroy(*f.child["a"]); };
                 f.frame();
                 f.journal.push_back("--");
                 f.frame();
             },
             {"a.Update", "b.Update", "c.Update", "a.LateUpdate", "b.LateUpdate", "c.LateUpdate", "a.OnDisable",
              "a.OnDestroy", "b.OnDisable", "b.OnDestroy", "c.OnDisable", "c.OnDestroy", "--"}},
        Case{"WaitUntilPredicateStartsARoutineThatEndsAtOnce",
             [](Fixture& f) {
                 Host& host = GameObject::Create("host").AddComponent<Host>();
                 host.StartCoroutine(nextFrame(f.journal, "first"));
                 // The predicate is asked while the scheduler walks its routines, so the routine
                 // it starts changes that list in mid-walk. The answer true must still resume
                 // "second", and the walk must reach "fourth".
                 host.StartCoroutine(waitUntil(f.journal, "second", [&host] {
                     host.StartCoroutine(finishAtOnce());
                     return true;
                 }));
                 // Never satisfied, so it stays waiting between two routines that do resume and
                 // leaves no line.
                 host.StartCoroutine(waitUntil(f.journal, "third", [] { return false; }));
                 host.StartCoroutine(nextFrame(f.journal, "fourth"));
                 f.frame();
             },
             {"first resumed", "second resumed", "fourth resumed"}},
        Case{"WaitUntilPredicateStopsItsOwnRoutine",
             [](Fixture& f) {
                 Host& host = GameObject::Create("host").AddComponent<Host>();
                 CoroutineId self;
                 // The id exists only once StartCoroutine has returned, so the predicate captures
                 // self by reference and reads it when the frame asks. Were the predicate asked
                 // inside StartCoroutine, it would see an id not yet assigned.
                 self = host.StartCoroutine(waitUntil(f.journal, "self", [&host, &self] {
                     host.StopCoroutine(self);
                     // Answering true after stopping itself must not bring the routine back: "self
                     // resumed" never appears, and the running count ends at 0.
                     return true;
                 }));
                 host.StartCoroutine(nextFrame(f.journal, "other"));
                 f.frame();
                 f.journal.push_back(std::to_string(f.engine.coroutines().runningCount()) + " running");
             },
             {"other resumed", "0 running"}},
        Case{"FrameHookRemovingItself",
             [](Fixture& f) {
                 int self = 0;
                 // The hook removes itself while it is being called. Its neighbour then moves up
                 // one place but must still run in this same frame, so "every" appears twice and
                 // "once" a single time.
                 self = f.engine.AddFrameHook(FramePhase::Render, [&f, &self] {
                     f.journal.push_back("once");
                     f.engine.RemoveFrameHook(self);
                 });
                 f.engine.AddFrameHook(FramePhase::Render, [&f] { f.journal.push_back("every"); });
                 f.frame();
                 f.frame();
             },
             {"once", "every", "every"}},
        Case{"FrameHookAddedByAHookRunsFromTheNextFrame",
             [](Fixture& f) {
                 bool added = false;
                 f.engine.AddFrameHook(FramePhase::Render, [&f, &added] {
                     // The exchange returns the old value: false in the first frame, which adds
                     // the hook, and true in the second, which returns early. One new hook is
                     // added, and it stays silent until the frame after "--".
                     if (std::exchange(added, true)) return;
                     f.engine.AddFrameHook(FramePhase::Render, [&f] { f.journal.push_back("new"); });
                 });
                 f.frame();
                 f.journal.push_back("--");
                 f.frame();
             },
             {"--", "new"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---- Exceptions from hooks -------------------------------------------------------------------

class ThrowingHook : public ::testing::TestWithParam<const char*> {};

TEST_P(ThrowingHook, IsLoggedWithTypeAndPathAndTheFrameCarriesOn) {
    const std::string hook = GetParam();
    LogCapture capture;
    Journal journal;
    {
        Engine engine;
        auto& root = GameObject::Create("root");
        // The tree is built inactive to hold back Awake and OnEnable. Otherwise they would run
        // inside AddComponent, before the throwing action below is in place.
        root.SetActive(false);
        auto& thrower = root.CreateChild("thrower").AddComponent<Probe>(journal, "T");
        thrower.on[hook] = [] { throw DestroyedObjectError("use of a destroyed object"); };
        // Comes after the thrower among root's children, so an exception that escaped from T's
        // hook would cut N's hooks short.
        root.CreateChild("next").AddComponent<Probe>(journal, "N");
        root.SetActive(true);
        engine.RunFrame(1.0 / 60.0);
        // The frame must be closed properly after a throw, since the engine treats calls made
        // inside a frame differently, such as putting off scene loads.
        EXPECT_FALSE(engine.inFrame());
        engine.RunFrame(1.0 / 60.0);
        // Done while the engine is still alive, so OnDisable and OnDestroy have their turn to
        // throw as well.
        root.SetActive(false);
        DestroyImmediate(root);
    }
    Journal next;
    for (auto& line : journal)
        if (line.starts_with("N.")) next.push_back(line);
    // N's sequence is the same whichever hook of T throws: Awake, OnEnable and Start once, then
    // Update and LateUpdate for each of the two frames.
    EXPECT_EQ(next, (Journal{"N.Awake", "N.OnEnable", "N.Start", "N.Update", "N.LateUpdate", "N.Update",
                             "N.LateUpdate", "N.OnDisable", "N.OnDestroy"}));
    int errors = 0;
    for (auto& line : capture.lines())
        if (line.find("Probe." + hook) != std::string::npos && line.find("root/thrower") != std::string::npos &&
            line.find("use of a destroyed object") != std::string::npos)
            ++errors;
    // Two frames were run and a throw does not switch the component off, so a failing Update or
    // LateUpdate is logged twice. The other hooks are called once and give one line.
    const bool everyFrame = hook == "Update" || hook == "LateUpdate";
    EXPECT_EQ(errors, everyFrame ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Hooks, ThrowingHook,
                         ::testing::Values("Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable",
                                           "OnDestroy"));

// Each kind of work is registered as a pair, a throwing one first and a sound one behind it, so
// the sound one runs only if the failure was contained.
TEST(ThrowingFrameWork, FrameHooksContinuationsAndConditionsAreLoggedAndTheRestRuns) {
    LogCapture capture;
    Journal journal;
    Engine engine;
    Host& host = GameObject::Create("holder").CreateChild("host").AddComponent<Host>();
    host.StartCoroutine(waitUntil(journal, "broken", [] () -> bool { throw std::runtime_error("condition broke"); }));
    host.StartCoroutine(nextFrame(journal, "sound"));
    engine.AddFrameHook(FramePhase::Render, [] { throw std::runtime_error("hook broke"); });
    engine.AddFrameHook(FramePhase::Render, [&] { journal.push_back("second hook"); });
    engine.tasks().PostToMainThread([] { throw std::runtime_error("continuation broke"); });
    engine.tasks().PostToMainThread([&] { journal.push_back("second continuation"); });
    engine.RunFrame(1.0 / 60.0);
    EXPECT_FALSE(engine.inFrame());
    // The order is that of the frame, not of registration: the main-thread queue first, then
    // coroutines, then Render hooks.
    EXPECT_EQ(journal, (Journal{"second continuation", "sound resumed", "second hook"}));
    EXPECT_EQ(engine.coroutines().runningCount(), 0);  // the broken wait ended its routine
    EXPECT_TRUE(capture.contains("hook broke"));
    // The failed condition is reported with the type and path of the component that owns the
    // routine, because the exception text alone would not tell where it came from.
    EXPECT_TRUE(capture.contains("Host on 'holder/host'"));
    EXPECT_TRUE(capture.contains("condition broke"));
    EXPECT_TRUE(capture.contains("continuation broke"));
}

}  // namespace
