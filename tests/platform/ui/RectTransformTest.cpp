/*
 * Builds rects on a canvas and compares their pixel positions with values worked out by hand from
 * anchors, pivot, size and canvas scale. Positions are read straight after the setup or a change,
 * with no frame run in between, so the transforms must work from the current state when asked.
 * Screen coordinates have y growing upwards, with the origin at the bottom left. The later tests
 * cover resizing, rotation, a transform that can't be inverted, a rect outside a canvas, and the
 * canvas mode that fits the whole layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "UiFixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

struct ScreenCase {
    int width;
    int height;
};

class RectToScreen : public ::testing::TestWithParam<ScreenCase> {};

// Halfway log-space matching makes the scale the geometric mean of the two axis ratios.
float expectedScale(const ScreenCase& c) { return std::sqrt(c.width / 1920.0f * (c.height / 1080.0f)); }

// At 1024x768 the axis ratios are 0.533 and 0.711, so the scale is about 0.616 and the canvas
// measures about 1663 by 1247 units. This is the one listed screen narrower than 16:9, which makes
// both canvas sides differ from the reference.
TEST_P(RectToScreen, PlacesElementsByAnchorsPivotAndCanvasScale) {
    const ScreenCase c = GetParam();
    UiFixture f(uitest::Config(c.width, c.height));
    const float s = expectedScale(c);
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    // Fatal on purpose, because the expected values below are all built on s.
    ASSERT_NEAR(f.canvas->scaleFactor(), s, 1e-5f);

    // The canvas covers the screen exactly, in canvas units.
    const Rect canvasRect = f.canvas->GetComponent<RectTransform>()->rect();
    EXPECT_NEAR(canvasRect.width, w / s, 1e-2f);
    EXPECT_NEAR(canvasRect.height, h / s, 1e-2f);
    const ScreenRect whole = f.canvas->GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(whole.x, 0, 1e-3f);
    EXPECT_NEAR(whole.y, 0, 1e-3f);
    EXPECT_NEAR(whole.width, w, 1e-2f);
    EXPECT_NEAR(whole.height, h, 1e-2f);

    // Centre-anchored: offset from the screen's centre.
    RectTransform& centred = UiFactory::CreateRect(f.root(), "Centred", {300, -200}, {200, 100});
    const ScreenRect r1 = centred.screenRect();
    // The left edge is the anchor plus the offset minus half the width, as the pivot is in the
    // middle. At 1280x720 s is 2/3, so x is 640 + 200 * 2/3 = 773.3 and y is 360 - 250 * 2/3 =
    // 193.3.
    EXPECT_NEAR(r1.x, w / 2 + (300 - 100) * s, 1e-2f);
    EXPECT_NEAR(r1.y, h / 2 + (-200 - 50) * s, 1e-2f);
    EXPECT_NEAR(r1.width, 200 * s, 1e-3f);
    EXPECT_NEAR(r1.height, 100 * s, 1e-3f);
    EXPECT_NEAR(centred.screenCenter().x, w / 2 + 300 * s, 1e-2f);
    EXPECT_NEAR(centred.screenCenter().y, h / 2 - 200 * s, 1e-2f);

    // Anchored to the top-right corner with its pivot there: hangs inside the corner.
    RectTransform& corner = UiFactory::CreateRect(f.root(), "Corner", {-10, -20}, {50, 40}, Anchors::TopRight(), {1, 1});
    const ScreenRect r2 = corner.screenRect();
    EXPECT_NEAR(r2.xMax(), w - 10 * s, 1e-2f);
    EXPECT_NEAR(r2.yMax(), h - 20 * s, 1e-2f);
    EXPECT_NEAR(r2.width, 50 * s, 1e-3f);

    // Stretched with a margin: follows the screen's shape.
    RectTransform& band = UiFactory::CreateRect(f.root(), "Band", {0, 0}, {-100, -60}, Anchors::Stretch());
    // On stretched axes the size is added to the parent's, so a negative one becomes a margin
    // shared by both sides. At 1280x720 the band is 1280 - 66.7 = 1213.3 wide.
    EXPECT_NEAR(band.screenRect().width, w - 100 * s, 1e-2f);
    EXPECT_NEAR(band.screenRect().height, h - 60 * s, 1e-2f);

    // A child of an off-centre, scaled parent.
    RectTransform& parent = UiFactory::CreateRect(f.root(), "Parent", {-400, 100}, {400, 200});
    parent.localScale = {2, 2};
    RectTransform& child = UiFactory::CreateRect(parent.gameObject(), "Child", {0, 0}, {20, 10}, Anchors::BottomLeft(), {0, 0});
    const ScreenRect r3 = child.screenRect();
    // The parent grows around its central pivot, so its left edge lies 2 * 200 units from its
    // centre, not 200. At 1920x1080 the child's corner is at x = 960 - 800 = 160 and y = 540 - 100
    // = 440.
    EXPECT_NEAR(r3.x, w / 2 + (-400 - 2 * 200) * s, 1e-2f);
    EXPECT_NEAR(r3.y, h / 2 + (100 - 2 * 100) * s, 1e-2f);
    EXPECT_NEAR(r3.width, 40 * s, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Screens, RectToScreen,
                         ::testing::Values(ScreenCase{1920, 1080}, ScreenCase{1280, 720}, ScreenCase{1024, 768},
                                           ScreenCase{2400, 1080}),
                         [](const auto& info) {
                             // The names go into the test ids, where gtest accepts letters, digits
                             // and underscores, and they must differ from one another.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(RectTransform, FollowsAScreenResize) {
    UiFixture f;
    RectTransform& rt = UiFactory::CreateRect(f.root(), "Box", {100, 0}, {100, 100});
    EXPECT_NEAR(rt.screenCenter().x, 960 + 100, 1e-3f);
    f.engine.setScreenSize(1280, 720);
    // The offset shrinks with the canvas as well as the centre moving: 640 + 66.7 = 706.7.
    EXPECT_NEAR(rt.screenCenter().x, 640 + 100 * 2.0f / 3.0f, 1e-3f);
}

TEST(RectTransform, RotationTurnsChildrenAndContainmentCounterClockwise) {
    UiFixture f(uitest::Config(1280, 720));
    const float s = 2.0f / 3.0f;
    RectTransform& bar = UiFactory::CreateRect(f.root(), "Bar", {0, 0}, {400, 100});
    bar.localRotation = 90;  // now 100 wide and 400 tall on screen
    const Vector2 c = bar.screenCenter();
    // Offsets are multiplied by s because these are screen points. 150 units lies within the half
    // length of 200 but beyond the half thickness of 50, so ignoring the rotation would swap both
    // answers.
    EXPECT_TRUE(bar.ContainsScreenPoint(c + Vector2{0, 150 * s}));
    EXPECT_FALSE(bar.ContainsScreenPoint(c + Vector2{150 * s, 0}));
    EXPECT_NEAR(bar.screenRect().width, 100 * s, 1e-3f);
    EXPECT_NEAR(bar.screenRect().height, 400 * s, 1e-3f);

    // The child's +x offset turns into +y on screen.
    RectTransform& tip = UiFactory::CreateRect(bar.gameObject(), "Tip", {150, 0}, {10, 10});
    EXPECT_NEAR(tip.screenCenter().x, c.x, 1e-3f);
    EXPECT_NEAR(tip.screenCenter().y, c.y + 150 * s, 1e-3f);

    // Screen → local undoes the rotation and the canvas scale.
    Vector2 local;
    ASSERT_TRUE(bar.ScreenToLocal(c + Vector2{0, 150 * s}, local));
    EXPECT_NEAR(local.x, 150, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
}

TEST(RectTransform, ZeroSizeElementHasNoLocalPoint) {
    UiFixture f;
    RectTransform& flat = UiFactory::CreateRect(f.root(), "Flat", {0, 0}, {100, 100});
    // A zero x scale squashes the rect to a line, so screen points can't be mapped back. The point
    // tested is the exact centre, which would count as inside if the scale were ignored.
    flat.localScale = {0, 1};
    Vector2 local;
    EXPECT_FALSE(flat.ScreenToLocal({960, 540}, local));
    EXPECT_FALSE(flat.ContainsScreenPoint({960, 540}));
}

TEST(RectTransform, OutsideACanvasIsPlacedInPixels) {
    UiFixture f;
    GameObject& loose = GameObject::Create("Loose");
    auto& rt = loose.AddComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.pivot = {0, 0};
    rt.anchoredPosition = {5, 6};
    rt.sizeDelta = {7, 8};
    // Exact comparison works because the scale is 1 and these small whole numbers have exact float
    // values.
    EXPECT_EQ(rt.screenRect(), (ScreenRect{5, 6, 7, 8}));
    EXPECT_FLOAT_EQ(rt.canvasScale(), 1);
}

}  // namespace

// Shrink mode: the whole reference rectangle stays on screen on every shape, touching two sides.
TEST(CanvasShrink, KeepsTheWholeReferenceLayoutOnEveryScreenShape) {
    const ScreenCase screens[] = {{1920, 1080}, {1280, 720}, {1024, 768}, {2560, 1080}, {1080, 1920}, {800, 800}};
    for (const ScreenCase& c : screens) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UiFixture f(uitest::Config(c.width, c.height));
        f.canvas->screenMatchMode = Canvas::ScreenMatchMode::Shrink;
        const float s = f.canvas->scaleFactor();
        // At 1024x768 the smaller ratio is 0.533, so the layout takes 1024 by 576 pixels and
        // leaves 96 free above and below.
        EXPECT_NEAR(s, std::min(c.width / 1920.0f, c.height / 1080.0f), 1e-6f);

        RectTransform& layoutArea = UiFactory::CreateRect(f.root(), "Layout", {0, 0}, {1920, 1080});
        const ScreenRect r = layoutArea.screenRect();
        EXPECT_GE(r.x, -1e-3f);
        EXPECT_GE(r.y, -1e-3f);
        EXPECT_LE(r.xMax(), c.width + 1e-3f);
        EXPECT_LE(r.yMax(), c.height + 1e-3f);
        // It fills one axis exactly: nothing is scaled smaller than it has to be.
        EXPECT_TRUE(std::abs(r.width - c.width) < 1e-2f || std::abs(r.height - c.height) < 1e-2f);
    }
}
