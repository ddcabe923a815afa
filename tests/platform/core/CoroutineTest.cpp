/*
 * Checks when coroutines started on a component resume, and what ends them early. Each test builds
 * its own Engine, starts routines on a Host and steps frames by hand, then reads what the routines
 * wrote into locals of the test. A routine runs up to its first wait inside StartCoroutine, so the
 * counts include one step taken before the first frame. The routines hold references to those
 * locals, which therefore have to outlive them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/CoroutineScheduler.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

using namespace engine;

namespace {

class Host : public Component {
    ENGINE_COMPONENT(Host)
};

// Records the frame in which each step of a routine ran.
struct Steps {
    // The first entry is the frame of the start, the second that of the resumption.
    std::vector<int> frames;
    bool finished = false;
};

// The rule is taken by value so that it lives in the coroutine's own frame; steps is a reference,
// and the caller must keep its target alive until the routine has ended.
Coroutine waitOnce(Steps& steps, WaitRule rule) {
    steps.frames.push_back(Time::frameCount());
    co_await std::move(rule);
    steps.frames.push_back(Time::frameCount());
    steps.finished = true;
}

struct WaitCase {
    const char* name;
    double timeScale;
    // A factory rather than a rule, so that the rule is built while the test runs and its engine
    // already exists.
    std::function<WaitRule()> rule;
    int expectedFrame;  // frame of the resumption, started in frame 0 (before the first frame)
};

class Waits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Waits, ResumeInTheExpectedFrame) {
    Engine engine;  // 60 Hz fixed step
    engine.clock().setTimeScale(GetParam().timeScale);
    auto& host = GameObject::Create("host").AddComponent<Host>();
    Steps steps;
    host.StartCoroutine(waitOnce(steps, GetParam().rule()));
    ASSERT_EQ(steps.frames.size(), 1u);  // ran up to its first wait at once
    // The bound turns a wait that never ends into a failed assertion instead of a hang. The
    // longest case needs 120 frames: one scaled second at half speed is two real seconds at 60 Hz.
    for (int i = 0; i < 400 && !steps.finished; ++i) engine.RunFrame(1.0 / 60.0);
    ASSERT_TRUE(steps.finished);
    EXPECT_EQ(steps.frames[1], GetParam().expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Waits,
    ::testing::Values(WaitCase{"NextFrame", 1.0, [] { return WaitRule(NextFrame{}); }, 1},
                      WaitCase{"OneSecond", 1.0, [] { return WaitRule(WaitForSeconds{1.0}); }, 60},
                      WaitCase{"OneSecondAtHalfSpeed", 0.5, [] { return WaitRule(WaitForSeconds{1.0}); }, 120},
                      WaitCase{"RealtimeIgnoresTimeScaleZero", 0.0,
                               [] { return WaitRule(WaitForSecondsRealtime{0.5}); }, 30},
                      WaitCase{"EndOfFrame", 1.0, [] { return WaitRule(WaitForEndOfFrame{}); }, 1},
                      WaitCase{"UntilFrameFive", 1.0,
                               [] { return WaitRule(WaitUntil{[] { return Time::frameCount() >= 5; }}); }, 5}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

TEST(Coroutines, ScaledWaitNeverEndsAtTimeScaleZero) {
    Engine engine;
    engine.clock().setTimeScale(0.0);
    auto& host = GameObject::Create("host").AddComponent<Host>();
    Steps steps;
    host.StartCoroutine(waitOnce(steps, WaitForSeconds{0.1}));
    // Ten seconds of frames at 60 Hz, a hundred times the wait, add nothing to scaled time.
    engine.RunFrames(600);
    EXPECT_FALSE(steps.finished);
    engine.clock().setTimeScale(1.0);
    // 0.1 s is six frames at 60 Hz; the seventh leaves room for rounding in the summed time.
    engine.RunFrames(7);
    EXPECT_TRUE(steps.finished);
}

// Never returns by itself, so it ends when something stops it. The first increment happens at the
// start, so after n frames the count is n + 1.
Coroutine counter(int& count) {
    for (;;) {
        ++count;
        co_await NextFrame{};
    }
}

TEST(Coroutines, StopWhenTheOwnerIsDeactivatedOrDestroyed) {
    Engine engine;
    auto& object = GameObject::Create("host");
    auto& host = object.AddComponent<Host>();
    int count = 0;
    host.StartCoroutine(counter(count));
    engine.RunFrames(3);
    EXPECT_EQ(count, 4);
    object.SetActive(false);
    object.SetActive(true);
    engine.RunFrames(3);
    EXPECT_EQ(count, 4);  // a deactivation ends routines for good

    host.StartCoroutine(counter(count));
    DestroyImmediate(object);
    engine.RunFrames(3);
    // The new routine counted once at its start, 4 to 5, and was gone before the next frame.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(engine.coroutines().runningCount(), 0);
}

TEST(Coroutines, KeepRunningWhileOnlyTheComponentIsDisabled) {
    Engine engine;
    auto& host = GameObject::Create("host").AddComponent<Host>();
    int count = 0;
    host.StartCoroutine(counter(count));
    host.setEnabled(false);
    engine.RunFrames(2);
    // One step at the start and one in each of the two frames: disabling the component stops
    // nothing.
    EXPECT_EQ(count, 3);
}

TEST(Coroutines, StopAllAndStopOne) {
    Engine engine;
    auto& host = GameObject::Create("host").AddComponent<Host>();
    int a = 0, b = 0;
    auto idA = host.StartCoroutine(counter(a));
    host.StartCoroutine(counter(b));
    // The routine has already counted once when it is stopped, so a stays at 1 while b goes on to
    // 3.
    host.StopCoroutine(idA);
    engine.RunFrames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    host.StopAllCoroutines();
    engine.RunFrames(2);
    EXPECT_EQ(b, 3);
}

Coroutine selfStopping(Host& host, int& count) {
    ++count;
    co_await NextFrame{};
    ++count;
    host.StopAllCoroutines();  // stops itself from inside: the rest never runs
    co_await NextFrame{};
    ++count;
}

TEST(Coroutines, CanStopThemselves) {
    Engine engine;
    auto& host = GameObject::Create("host").AddComponent<Host>();
    int count = 0;
    host.StartCoroutine(selfStopping(host, count));
    engine.RunFrames(4);
    // One step at the start and one in the first frame; the wait after the stop is not resumed.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(engine.coroutines().runningCount(), 0);
}

Coroutine child(std::vector<std::string>& log) {
    log.push_back("child start");
    co_await WaitForSeconds{0.05};
    log.push_back("child end");
}

Coroutine parent(std::vector<std::string>& log) {
    log.push_back("parent start");
    // The child starts within the same step and the parent goes on after the child has finished,
    // so the child's 0.05 s, three frames at 60 Hz, also hold up the parent.
    co_await child(log);
    log.push_back("parent end");
}

TEST(Coroutines, AwaitANestedRoutine) {
    Engine engine;
    auto& host = GameObject::Create("host").AddComponent<Host>();
    std::vector<std::string> log;
    host.StartCoroutine(parent(log));
    engine.RunFrames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

TEST(Coroutines, StartingOnAnInactiveObjectIsRefused) {
    Engine engine;
    auto& object = GameObject::Create("host");
    auto& host = object.AddComponent<Host>();
    object.SetActive(false);
    LogCapture capture;
    int count = 0;
    // The returned id tests false and the body has not run at all, not even up to its first wait,
    // so count stays 0.
    EXPECT_FALSE(host.StartCoroutine(counter(count)));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(capture.contains("inactive"));
}

}  // namespace
