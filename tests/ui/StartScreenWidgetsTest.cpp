// The start screen's decoration and the small widgets, on a headless engine.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/ui/UiFixture.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "ui/RotateByZ.h"
#include "ui/ScrollDot.h"
#include "ui/ScrollIndicator.h"
#include "ui/SizeByCanvas.h"
#include "ui/StartScreenBackgroundAnimations.h"
#include "ui/StartScreenStarAnimation.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Checks the decoration and widgets by running an exact number of frames and reading the
// components afterwards. The step set here makes every frame last 1 / fps seconds, which separates
// movement per frame from movement per second. Most setups fill in a component's fields after
// adding it and before the first frame, because its Start reads them then. StarField and Dots
// build the larger scenes and keep pointers into them, so those pointers depend on the engine
// inside each fixture.
EngineConfig atFps(int fps) {
    EngineConfig config = uitest::Config();
    config.fixedStep = 1.0 / fps;
    return config;
}

// ---- turning ---------------------------------------------------------------------------------

TEST(StartScreenCircle, TurnsAFifthOfADegreePerFrameAtAnyFrameRate) {
    // The step belongs to the frame, not to time, so the circle turns 6 degrees a second at 30
    // frames and 24 at 120.
    for (int fps : {30, 60, 120}) {
        SCOPED_TRACE(fps);
        UiFixture f(atFps(fps));
        RectTransform& circle = UiFactory::CreateRect(f.root(), "Circle", {0, 0}, {1400, 1400});
        auto& anim = f.root().AddComponent<StartScreenBackgroundAnimations>();
        anim.rotatingCircle = &circle;
        f.Frame(1);  // Start: the first step
        const float first = circle.localRotation;
        EXPECT_NEAR(first, 0.2f, 1e-5f);
        // Measuring from the first step keeps Start out of the sum: 50 frames add 50 * 0.2 = 10
        // degrees.
        f.Frame(50);
        EXPECT_NEAR(circle.localRotation - first, 50 * 0.2f, 1e-3f);
    }
}

TEST(RotateByZ, TurnsByItsSpeedPerSecondAtAnyFrameRate) {
    for (int fps : {30, 60, 144}) {
        SCOPED_TRACE(fps);
        UiFixture f(atFps(fps));
        RectTransform& spinner = UiFactory::CreateRect(f.root(), "Spinner", {0, 0}, {120, 120});
        spinner.gameObject().AddComponent<RotateByZ>().delta = 90;
        // Steps of 3 degrees at 30 frames a second or 0.625 at 144 both add up to 90; the
        // tolerance absorbs the rounding of many small additions.
        f.Frame(fps);  // one second
        EXPECT_NEAR(spinner.localRotation, 90.0f, 1e-2f);
    }
}

// ---- stars ------------------------------------------------------------------------------------

struct StarField {
    explicit StarField(int minCount, int maxCount, uint32_t seed = 7) {
        // The generator is global, so seeding it before the component exists makes burst sizes and
        // positions repeat from run to run.
        Random::InitState(seed);
        parent = &UiFactory::CreateStretched(f.root(), "Stars");
        anim = &f.root().AddComponent<StartScreenBackgroundAnimations>();
        anim->starsParent = parent;
        anim->minStarCount = minCount;
        anim->maxStarCount = maxCount;
        anim->minWaitTime = 0.5f;
        anim->maxWaitTime = 1.5f;
        anim->prefabStar = {"Star", [this](GameObject& star) {
                                auto& rect = star.AddComponent<RectTransform>();
                                // Anchoring at the bottom left corner makes anchoredPosition run
                                // from zero to the canvas size, which the bounds check below
                                // relies on.
                                rect.SetAnchors({0, 0}, {0, 0});
                                rect.sizeDelta = {64, 64};
                                star.AddComponent<Image>();
                                star.AddComponent<StartScreenStarAnimation>().spList = {"star_1", "star_2"};
                                // Every star is recorded as it is built, under the number of the
                                // burst in progress. The lambda keeps a pointer to this StarField,
                                // so the object must stay where it is.
                                made.push_back({anim->burstsBegun(), f.engine.clock().frameCount(), &rect});
                            }};
    }
    struct Made {
        int burst;
        int64_t frame;
        // Stars destroy themselves, so this pointer dangles after a while; the long runs read only
        // burst and frame.
        RectTransform* rect;
    };
    // Stars per burst, for the bursts that have ended.
    std::vector<int> burstSizes() const {
        std::map<int, int> sizes;
        // Each finished burst starts at zero, so one without stars would show up as a 0 instead of
        // being left out. The newest burst is excluded because it may still be adding stars: with
        // 4 begun, only 1 to 3 are counted.
        for (int b = 1; b < anim->burstsBegun(); ++b) sizes[b] = 0;
        for (const auto& m : made)
            if (m.burst < anim->burstsBegun()) ++sizes[m.burst];
        std::vector<int> out;
        for (auto& [b, n] : sizes) out.push_back(n);
        return out;
    }

    UiFixture f;
    RectTransform* parent = nullptr;
    StartScreenBackgroundAnimations* anim = nullptr;
    std::vector<Made> made;
};

TEST(StartScreenStars, BurstsStayWithinTheirCountsAtMostOneStarPerFrame) {
    StarField s(2, 5);
    // This is 40 s. Even if every wait took the full 1.5 s there would be time for about 26
    // bursts, so asking for 15 leaves a margin.
    s.f.Frame(60 * 40);
    const std::vector<int> sizes = s.burstSizes();
    ASSERT_GE(sizes.size(), 15u);
    std::map<int, int> seen;
    for (int n : sizes) {
        EXPECT_GE(n, 2);
        // The upper count is exclusive: a range of 2 to 5 gives 2, 3 or 4 stars.
        EXPECT_LE(n, 4);
        ++seen[n];
    }
    EXPECT_EQ(seen.size(), 3u) << "every size from 2 to 4 should turn up in 15+ bursts";
    // The comparison is strict, so two stars made in the same frame fail the test, also across
    // bursts.
    for (size_t i = 1; i < s.made.size(); ++i) EXPECT_LT(s.made[i - 1].frame, s.made[i].frame);
}

TEST(StartScreenStars, AnEmptyCountRangeGivesItsLowerBound) {
    // With an exclusive upper bound, 3 to 3 holds no number at all; the lower bound is used
    // instead.
    StarField s(3, 3);
    s.f.Frame(60 * 20);
    const std::vector<int> sizes = s.burstSizes();
    ASSERT_GE(sizes.size(), 5u);
    for (int n : sizes) EXPECT_EQ(n, 3);
}

TEST(StartScreenStars, StarsLandOnTheCanvasAndLiveTwiceTheirFade) {
    StarField s(1, 2);
    // A wait of 100 s keeps a second burst out of the run, which lasts about ten seconds at most.
    s.anim->minWaitTime = s.anim->maxWaitTime = 100;  // one burst of one star
    s.f.Frame(2);
    ASSERT_EQ(s.made.size(), 1u);
    const Vector2 size = s.f.canvas->size();
    const Vector2 p = s.made[0].rect->anchoredPosition;
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, size.x);
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(p.y, size.y);

    GameObject& star = s.made[0].rect->gameObject();
    // The Ref turns false when the star is destroyed, while the raw pointers below are usable only
    // as long as it is alive.
    Ref<GameObject> alive = &star;
    auto* anim = star.GetComponent<StartScreenStarAnimation>();
    auto* image = star.GetComponent<Image>();
    s.f.Frame(1);  // the star's Start, and its fade's first step
    const float d = anim->duration();
    EXPECT_GE(d, 3.0f);
    EXPECT_LE(d, 5.0f);
    EXPECT_TRUE(image->sprite == "star_1" || image->sprite == "star_2") << image->sprite;
    EXPECT_LT(image->color.a, 0.05f);

    // Whole frames are cut down: a fade of 3.51 s is 210.6 frames and gives 210.
    const int fadeFrames = static_cast<int>(d * 60);
    // One step has already run, so this reaches the last whole frame before the peak. At most one
    // frame is missing, and 1 / 180 of the shortest fade still leaves the alpha above 0.99.
    s.f.Frame(fadeFrames - 1);
    EXPECT_GT(image->color.a, 0.99f);
    // Now 2 * fadeFrames - 2 steps have run. Between two and four frames of the fade-out remain,
    // so the star is faint but alive, and the four frames below outlast it.
    s.f.Frame(fadeFrames - 2);
    ASSERT_TRUE(alive);
    EXPECT_LT(image->color.a, 0.05f);
    s.f.Frame(4);
    EXPECT_FALSE(alive) << "a star destroys itself after fading in and out";
}

// ---- page dots --------------------------------------------------------------------------------

struct Dots {
    explicit Dots(int count) {
        scroll = &UiFactory::CreateScrollView(f.root(), "Scroll", {0, 0}, {1000, 300}, 4000);
        // Without inertia the view stays exactly where a test puts it, so the fill amounts can be
        // compared with fixed numbers.
        scroll->inertia = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
        RectTransform& row = UiFactory::CreateRect(f.root(), "Dots", {0, -200}, {400, 40});
        for (int i = 0; i < count; ++i) {
            Image& back = UiFactory::CreateImage(row.gameObject(), "Dot" + std::to_string(i), "dot_off",
                                                 {-150.0f + 60 * i, 0}, {32, 32});
            Image& fill = UiFactory::CreateImage(back.gameObject(), "Fill", "dot_on", {0, 0}, {32, 32});
            fill.fillMethod = FillMethod::Horizontal;
            back.gameObject().AddComponent<ScrollDot>().fillImage = &fill;
            fills.push_back(&fill);
        }
        // Only the scroll view is assigned to the indicator; it finds the dots by itself below the
        // row.
        indicator = &row.gameObject().AddComponent<ScrollIndicator>();
        indicator->scrollRect = scroll;
    }
    std::vector<float> amounts() const {
        std::vector<float> out;
        for (auto* fill : fills) out.push_back(fill->fillAmount);
        return out;
    }
    UiFixture f;
    ScrollRect* scroll = nullptr;
    ScrollIndicator* indicator = nullptr;
    std::vector<Image*> fills;
};

TEST(ScrollIndicator, DotsFillByTheirDistanceFromTheScrollPosition) {
    // The position is scaled to the dots, position * (dots - 1), and a dot's fill is 1 minus its
    // distance from there, never below 0. Four dots at 0.5 give 1.5, so dots 1 and 2 are half
    // full. Dots at or before that point fill from the right end, later ones from the left. A
    // single dot has no distance to cover and stays full.
    struct Case {
        int dots;
        float position;
        std::vector<float> fill;
        std::vector<int> origin;  // 1: from the right end, 0: from the left end
    } cases[] = {
        {5, 0.5f, {0, 0, 1, 0, 0}, {1, 1, 1, 0, 0}},
        {4, 0.5f, {0, 0.5f, 0.5f, 0}, {1, 1, 0, 0}},
        {4, 0.0f, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {4, 1.0f, {0, 0, 0, 1}, {1, 1, 1, 1}},
        {3, 0.25f, {0.5f, 0.5f, 0}, {1, 0, 0}},
        {1, 0.7f, {1}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dots << " dots at " << c.position);
        Dots d(c.dots);
        // The first frame runs Start, so the position set next is seen as a scroll and not as the
        // starting state.
        d.f.Frame(1);
        d.scroll->SetHorizontalNormalizedPosition(c.position);
        d.f.Frame(1);  // the scroll view reports the move after the Updates
        const auto amounts = d.amounts();
        for (size_t i = 0; i < c.fill.size(); ++i) {
            EXPECT_NEAR(amounts[i], c.fill[i], 1e-4f) << "dot " << i;
            EXPECT_EQ(d.fills[i]->fillOriginIndex(), c.origin[i]) << "dot " << i;
        }
    }
}

TEST(ScrollIndicator, FillsAtStartBeforeAnyScroll) {
    Dots d(3);
    d.f.Frame(1);
    EXPECT_EQ(d.amounts(), (std::vector<float>{1, 0, 0}));
}

// ---- canvas size ------------------------------------------------------------------------------

class CanvasReader : public SizeByCanvas {
    ENGINE_COMPONENT(CanvasReader)
public:
    // Counts the calls of the fitting hook, so the test can tell a single fit from one repeated
    // every frame.
    int fitted = 0;

protected:
    void FitByRatio() override { ++fitted; }
};

TEST(SizeByCanvas, ReadsItsOwnRootCanvasOnce) {
    UiFixture f(uitest::Config(1600, 800));
    Canvas& other = UiFactory::CreateCanvas("Other");
    // The reference size equals the screen size, so this canvas is not scaled and measures exactly
    // 1600 by 800, a ratio of 2.
    other.referenceResolution = {1600, 800};
    RectTransform& inner = UiFactory::CreateRect(other.gameObject(), "Inner", {0, 0}, {10, 10});
    auto& reader = inner.gameObject().AddComponent<CanvasReader>();
    f.Frame(1);
    EXPECT_FLOAT_EQ(reader.CanvasX(), 1600);
    EXPECT_FLOAT_EQ(reader.CanvasY(), 800);
    EXPECT_FLOAT_EQ(reader.CanvasRatio(), 2);
    EXPECT_EQ(reader.fitted, 1);
    // The first canvas of the scene has another size: it is not the one read.
    EXPECT_NE(f.canvas->size().x, 1600);
    f.engine.setScreenSize(800, 800);
    // The canvas is read once and kept: after the screen changes, the stored width stays at 1600
    // and the hook is not called again.
    f.Frame(2);
    EXPECT_FLOAT_EQ(reader.CanvasX(), 1600);
    EXPECT_EQ(reader.fitted, 1);
}

}  // namespace
