/*
 * Checks which handlers an Event calls when subscriptions are removed, added or lose their target,
 * between invocations and during one. Handlers record their calls in locals captured by reference,
 * and the tests compare those after Invoke returns.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Event.h"
#include "platform/core/GameObject.h"

using namespace engine;

namespace {

TEST(Event, AddRemoveAndRemoveAll) {
    Event<int> event;
    int sum = 0;
    auto s1 = event.Add([&](int v) { sum += v; });
    event.Add([&](int v) { sum += 10 * v; });
    event.Invoke(1);
    EXPECT_EQ(sum, 11);
    EXPECT_TRUE(event.Remove(s1));
    EXPECT_FALSE(event.Remove(s1));
    event.Invoke(1);
    // The first handler is gone, so this call adds only 10 to the 11 from before.
    EXPECT_EQ(sum, 21);
    event.RemoveAll();
    event.Invoke(1);
    EXPECT_EQ(sum, 21);
    EXPECT_EQ(event.Count(), 0);
}

TEST(Event, BoundSubscriptionIsSkippedOnceTheTargetIsDestroyed) {
    Engine engine;
    Event<> event;
    auto& target = GameObject::Create("target");
    int calls = 0;
    event.Add(target, [&] { ++calls; });
    event.Invoke();
    DestroyImmediate(target);
    event.Invoke();
    EXPECT_EQ(calls, 1);
    // The dead subscription is no longer counted either, though nobody called Remove.
    EXPECT_EQ(event.Count(), 0);
}

TEST(Event, ChangesDuringAnInvocationAreWellDefined) {
    Event<> event;
    std::vector<std::string> calls;
    Subscription second;
    event.Add([&] {
        calls.push_back("first");
        event.Remove(second);                             // removed before its turn: not called
        event.Add([&] { calls.push_back("added"); });  // added now: not called this time
    });
    second = event.Add([&] { calls.push_back("second"); });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    event.Invoke();
    // This run adds a further handler, which again has to wait for the next invocation.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(Event, HandlerMayRemoveItself) {
    Event<> event;
    int calls = 0;
    // Declared before the lambda that captures it by reference; it holds the real subscription by
    // the time Invoke runs.
    Subscription self;
    self = event.Add([&] {
        ++calls;
        event.Remove(self);
    });
    event.Invoke();
    event.Invoke();
    EXPECT_EQ(calls, 1);
}

TEST(Event, RecursiveInvocation) {
    Event<int> event;
    std::vector<int> seen;
    event.Add([&](int depth) {
        seen.push_back(depth);
        if (depth < 2) event.Invoke(depth + 1);
    });
    event.Invoke(0);
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

}  // namespace
