/*
 * Checks how raw pointer events become touch phases, frame by frame. Events given to Feed show up
 * in touches() after the next RunFrame, so the tests feed, run a frame and then look. A finger
 * stays listed for the frame in which it ends or is cancelled and is gone in the one after.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace engine;

namespace {

PointerEvent ev(PointerEvent::Kind kind, int id, float x = 0, float y = 0) { return PointerEvent{kind, id, {x, y}}; }

std::vector<TouchPhase> phases(const Input& input) {
    std::vector<TouchPhase> out;
    for (auto& t : input.touches()) out.push_back(t.phase);
    return out;
}

TEST(Input, PhasesOfOneFinger) {
    Engine engine;
    Input& input = engine.input();
    using K = PointerEvent::Kind;
    input.Feed(ev(K::Down, 0, 10, 10));
    engine.RunFrame(0.016);
    EXPECT_EQ(phases(input), std::vector<TouchPhase>{TouchPhase::Began});
    engine.RunFrame(0.016);
    EXPECT_EQ(phases(input), std::vector<TouchPhase>{TouchPhase::Stationary});
    input.Feed(ev(K::Move, 0, 15, 12));
    engine.RunFrame(0.016);
    ASSERT_EQ(phases(input), std::vector<TouchPhase>{TouchPhase::Moved});
    // The distance since the previous frame: from x = 10 to 15.
    EXPECT_FLOAT_EQ(input.touches()[0].deltaPosition.x, 5);
    input.Feed(ev(K::Up, 0, 15, 12));
    engine.RunFrame(0.016);
    EXPECT_EQ(phases(input), std::vector<TouchPhase>{TouchPhase::Ended});
    engine.RunFrame(0.016);
    EXPECT_TRUE(input.touches().empty());
}

TEST(Input, PressAndReleaseInOneFrameStillGiveTwoPhases) {
    Engine engine;
    using K = PointerEvent::Kind;
    engine.input().Feed(ev(K::Down, 3, 1, 1));
    engine.input().Feed(ev(K::Up, 3, 1, 1));
    engine.RunFrame(0.016);
    EXPECT_EQ(phases(engine.input()), std::vector<TouchPhase>{TouchPhase::Began});
    engine.RunFrame(0.016);
    // The release was fed together with the press but is held back one frame, so code that looks
    // once per frame sees both.
    EXPECT_EQ(phases(engine.input()), std::vector<TouchPhase>{TouchPhase::Ended});
}

TEST(Input, FingersKeepTheOrderInWhichTheyWentDown) {
    Engine engine;
    using K = PointerEvent::Kind;
    engine.input().Feed(ev(K::Down, 5));
    engine.input().Feed(ev(K::Down, 2));
    engine.RunFrame(0.016);
    // The cancelled finger keeps its place for this frame, so finger 9, pressed in the same frame,
    // comes third instead of taking the free slot.
    engine.input().Feed(ev(K::Cancel, 5));
    engine.input().Feed(ev(K::Down, 9));
    engine.RunFrame(0.016);
    const auto& t = engine.input().touches();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].fingerId, 5);
    EXPECT_EQ(t[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(t[1].fingerId, 2);
    EXPECT_EQ(t[2].fingerId, 9);
    EXPECT_EQ(t[2].phase, TouchPhase::Began);
}

TEST(Input, BackKeyLastsOneFrame) {
    Engine engine;
    engine.input().FeedBackKeyReleased();
    engine.RunFrame(0.016);
    EXPECT_TRUE(Input::BackKeyReleased());
    engine.RunFrame(0.016);
    EXPECT_FALSE(Input::BackKeyReleased());
}

}  // namespace
