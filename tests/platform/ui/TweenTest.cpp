/*
 * Steps tweens through UiFixture one frame at a time and checks what the targets show, in which
 * frame a completion runs, and how a tween ends when it is killed, loses its target or throws. The
 * tests make a tween on an image or canvas group, call Frame with a count, and then read the
 * target's fields directly. FrameWatcher hooks into Update and LateUpdate to show where in a frame
 * the tween phase falls. Durations are given in seconds or multiples of kFrame, so the expected
 * values can be worked out by counting frames.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiFixture.h"
#include "platform/core/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Tween.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Matches the step of one fixture frame: Frame(30) takes a one-second linear fade to exactly half,
// which holds for a step of 1/60 s.
constexpr float kFrame = 1.0f / 60.0f;

// The image starts opaque white, so a fade to 0 runs down from alpha 1. It is held by reference
// and must not be touched once its object is destroyed.
struct TweenFixture : UiFixture {
    TweenFixture() : image(UiFactory::CreatePanel(root(), "Img", Color::White(), {0, 0}, {10, 10})) {}
    Image& image;
};

TEST(Tween, KilledMidwayKeepsItsValueAndRunsNoCompletion) {
    TweenFixture f;
    bool completed = false;
    // Linear is set explicitly because the default eases out, which would make the halfway value
    // 0.75 instead of 0.5.
    Tween t = Tween::Fade(f.image, 0.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { completed = true; });
    f.Frame(30);
    EXPECT_NEAR(f.image.color.a, 0.5f, 1e-4f);
    EXPECT_EQ(Tween::KillAll(f.image), 1);
    // Read after the kill, so the later comparison shows that 60 more frames change nothing,
    // whatever rounding the first 30 left behind.
    const float held = f.image.color.a;
    f.Frame(60);
    EXPECT_FLOAT_EQ(f.image.color.a, held);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(Tween::KillAll(f.image), 0);
}

TEST(Tween, BackAndForthLoopOfTwoEndsWhereItStarted) {
    TweenFixture f;
    f.image.color = {1, 1, 1, 0};
    int completions = 0;
    int64_t completedFrame = -1;
    // Two loops of 0.5 s take 30 frames each, 60 in all. The completion belongs to the whole
    // tween, not to each loop, hence the single call expected at frame 60.
    Tween::ColorTo(f.image, {1, 1, 1, 1}, 0.5f).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        ++completions;
        completedFrame = f.engine.clock().frameCount();
    });
    f.Frame(15);  // a quarter: eased out, 0.5 of the time is 0.75 of the way
    EXPECT_NEAR(f.image.color.a, 0.75f, 1e-4f);
    f.Frame(15);
    EXPECT_NEAR(f.image.color.a, 1.0f, 1e-4f);
    f.Frame(15);  // on the way back, mirrored
    EXPECT_NEAR(f.image.color.a, 0.75f, 1e-4f);
    const int64_t before = f.engine.clock().frameCount();
    f.Frame(15);
    // Compared exactly: the last step must land on the starting value itself, not close to it.
    EXPECT_EQ(f.image.color.a, 0.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completedFrame, before + 15);
    f.Frame(30);
    EXPECT_EQ(completions, 1);
}

// Records in LateUpdate what the tween phase of the same frame did.
class FrameWatcher : public Component {
    ENGINE_COMPONENT(FrameWatcher)
public:
    std::function<void()> onUpdate, onLateUpdate;

protected:
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

TEST(Tween, CompletesExactlyInItsEndFrameBeforeLateUpdate) {
    TweenFixture f;
    RectTransform& rt = *f.image.rectTransform();
    rt.anchoredPosition = {0, -50};
    bool completed = false;
    int64_t completionFrame = -1, seenInLateUpdate = -1;
    // After 9 of 10 frames the ease-out has covered 1 - 0.1 * 0.1 = 0.99 of the 100 units, about y
    // = 49, which is why the bounds below are 40 and 50.
    Tween::AnchorPos(rt, {0, 50}, 10 * kFrame).OnComplete([&] {
        completed = true;
        completionFrame = f.engine.clock().frameCount();
    });
    auto& watcher = f.root().AddComponent<FrameWatcher>();
    watcher.onLateUpdate = [&] {
        // Keeps just the first LateUpdate that sees the completion. If tweens stepped after
        // LateUpdate, this would record start + 11.
        if (completed && seenInLateUpdate < 0) seenInLateUpdate = f.engine.clock().frameCount();
    };
    const int64_t start = f.engine.clock().frameCount();
    f.Frame(9);
    EXPECT_FALSE(completed);
    EXPECT_LT(rt.anchoredPosition.y, 50.0f);
    EXPECT_GT(rt.anchoredPosition.y, 40.0f);  // eased out: nearly there
    f.Frame(1);
    EXPECT_TRUE(completed);
    EXPECT_EQ(rt.anchoredPosition.y, 50.0f);
    EXPECT_EQ(rt.anchoredPosition.x, 0.0f);
    EXPECT_EQ(completionFrame, start + 10);
    EXPECT_EQ(seenInLateUpdate, start + 10);
}

TEST(Tween, MadeInAnUpdateStepsInThatFrameAndMadeInACompletionInTheNext) {
    TweenFixture f;
    auto& group = f.root().AddComponent<CanvasGroup>();
    auto& watcher = f.root().AddComponent<FrameWatcher>();
    int64_t firstDone = -1;
    bool made = false;
    watcher.onUpdate = [&] {
        // Update runs again in later frames; without this flag each of them would start another
        // fade on the same group.
        if (made) return;
        made = true;
        // Alpha goes 1, 0.5, 0 over two frames. The second fade, made inside the completion, takes
        // its first step one frame later and reaches 0.5 in the third.
        Tween::Fade(group, 0.0f, 2 * kFrame).SetEase(Ease::Linear).OnComplete([&] {
            firstDone = f.engine.clock().frameCount();
            Tween::Fade(group, 1.0f, 2 * kFrame).SetEase(Ease::Linear);
        });
    };
    f.Frame();  // Start, Update (makes it), tweens: half way
    const int64_t madeIn = f.engine.clock().frameCount();
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4f);
    f.Frame();
    EXPECT_EQ(firstDone, madeIn + 1);
    EXPECT_EQ(group.alpha, 0.0f);  // the new tween has not stepped yet
    f.Frame();
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4f);
}

TEST(Tween, DestroyedTargetStopsSilentlyAndKillWithCompleteJumpsToTheEnd) {
    TweenFixture f;
    bool completed = false;
    Tween::Fade(f.image, 0.0f, 1.0f).OnComplete([&] { completed = true; });
    f.Frame(5);
    DestroyImmediate(f.image.gameObject());
    f.Frame(100);
    EXPECT_FALSE(completed);
    EXPECT_EQ(f.ui.tweens().activeCount(), 0);

    // A fresh image is needed because f.image died with its object; completed is still false and
    // can be reused.
    Image& other = UiFactory::CreatePanel(f.root(), "Other", Color::White(), {0, 0}, {10, 10});
    Tween::Fade(other, 0.2f, 1.0f).OnComplete([&] { completed = true; });
    f.Frame(3);
    // Passing true applies the end value and runs the completion, although only 3 of 60 frames
    // have passed.
    EXPECT_EQ(Tween::KillAll(other, true), 1);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(other.color.a, 0.2f);
}

TEST(Tween, ScaledTweensWaitWhileTimeStandsStillUnscaledOnesGoOn) {
    TweenFixture f;
    auto& group = f.root().AddComponent<CanvasGroup>();
    Tween::Fade(f.image, 0.0f, 10 * kFrame).SetEase(Ease::Linear);
    Tween::Fade(group, 0.0f, 10 * kFrame).SetEase(Ease::Linear).SetUnscaled();
    f.engine.clock().setTimeScale(0);
    f.Frame(5);
    EXPECT_FLOAT_EQ(f.image.color.a, 1.0f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-4f);
}

TEST(Tween, EndlessLoopNeverCompletesAndWithoutAnInterfaceNothingHappens) {
    TweenFixture f;
    bool completed = false;
    Tween loop = Tween::Fade(f.image, 0.0f, 0.1f).SetLoops(-1, LoopType::Restart).OnComplete([&] { completed = true; });
    // 600 frames are 10 s, about a hundred rounds of the 0.1 s loop.
    f.Frame(600);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(loop.IsActive());
    loop.Kill();
    EXPECT_FALSE(loop.IsActive());

    Engine bare;  // no UiSystem on this engine
    LogCapture log;
    GameObject& object = GameObject::Create("Loose");
    auto& image = object.AddComponent<Image>();
    Tween t = Tween::Fade(image, 0.0f, 0.1f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(log.contains("no interface system"));
}

// A tween whose step or completion throws is logged, naming what it moves, and stops; the
// frame and every other tween go on.
TEST(Tween, OneThatThrowsIsLoggedAndStoppedAndTheOthersGoOn) {
    struct Case {
        const char* name;
        bool inCompletion;
        bool standardException;
    };
    const Case cases[] = {{"step, std::exception", false, true},
                          {"step, anything else", false, false},
                          {"completion, std::exception", true, true},
                          {"completion, anything else", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenFixture f;
        LogCapture log;
        auto fail = [&c] {
            if (c.standardException) throw std::runtime_error("bad value");
            // An int does not derive from std::exception, so this reaches just a handler that
            // catches everything.
            throw 7;
        };
        int steps = 0;
        Tween t = Tween::Float(
            f.image, [] { return 0.0f; },
            [&](float) {
                ++steps;
                if (!c.inCompletion) fail();
            },
            1.0f, 2 * kFrame);
        if (c.inCompletion) t.OnComplete(fail);
        // Lasts 4 frames, longer than the failing tween, so it has to keep stepping after the
        // throw to reach 0.
        Tween::Fade(f.image, 0.0f, 4 * kFrame).SetEase(Ease::Linear);
        EXPECT_NO_THROW(f.Frame(6));
        EXPECT_EQ(steps, c.inCompletion ? 2 : 1) << "stopped at the first throw";
        EXPECT_EQ(f.image.color.a, 0.0f) << "the other tween ran to its end";
        // A single line also shows that the failed tween is not tried again in later frames. It is
        // an ASSERT because the next check reads the first line.
        ASSERT_EQ(log.lines().size(), 1u) << "one line";
        EXPECT_TRUE(log.contains("Image on 'Canvas/Img'")) << log.lines()[0];
        EXPECT_TRUE(log.contains(c.standardException ? "bad value" : "an unknown exception"));
        EXPECT_TRUE(log.contains(c.inCompletion ? "the completion" : "the step"));
    }
}

}  // namespace
