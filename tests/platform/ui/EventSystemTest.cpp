/*
 * Drives the UI through fed pointers and checks which graphic is hit, when buttons click, and how
 * sliders and scroll views follow a finger. A press goes to the topmost graphic that catches
 * pointers, and from there to the button, slider or scroll view that handles it; a drag past the
 * threshold takes the press away from a button inside a scroll view. The fixture's Down, Move, Up
 * and Tap take effect before they return, whereas events fed straight to the input wait for Frame,
 * which lets several fingers act in the same frame. Expected positions are worked out from a
 * 1920x1080 screen whose centre is (960, 540).
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/DragThresholdScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace engine;
using uitest::Center;
using uitest::UiFixture;

namespace {

// --- raycasts ------------------------------------------------------------------------------

TEST(Raycast, TopmostHitTestingGraphicInDrawOrderWins) {
    // The panels overlap at the centre, and later ones draw over earlier ones. Glass, Hidden, Off
    // and Ghost each opt out in a different way, so the hit falls through them to Back and its
    // child.
    UiFixture f;
    Image& back = UiFactory::CreatePanel(f.root(), "Back", Color::White(), {0, 0}, {400, 400});
    Image& child = UiFactory::CreatePanel(back.gameObject(), "BackChild", Color::White(), {0, 0}, {100, 100});
    Image& glass = UiFactory::CreatePanel(f.root(), "Glass", Color::White(), {0, 0}, {400, 400});
    glass.raycastTarget = false;
    Image& hidden = UiFactory::CreatePanel(f.root(), "Hidden", Color::White(), {0, 0}, {400, 400});
    hidden.gameObject().SetActive(false);
    Image& off = UiFactory::CreatePanel(f.root(), "Off", Color::White(), {0, 0}, {400, 400});
    off.setEnabled(false);
    GameObject& passGroup = UiFactory::CreateStretched(f.root(), "PassThrough").gameObject();
    passGroup.AddComponent<CanvasGroup>().blocksRaycasts = false;
    UiFactory::CreatePanel(passGroup, "Ghost", Color::White(), {0, 0}, {400, 400});
    // Fully transparent graphics still catch pointers (popup blockers rely on it).
    Image& clear = UiFactory::CreatePanel(f.root(), "ClearSide", Color::Clear(), {300, 0}, {100, 100});

    EventSystem& es = f.ui.events();
    EXPECT_EQ(es.Raycast({960, 540}).graphic, &child);       // a child draws over its parent
    // The child reaches 50 units from the centre and Back reaches 200, so an offset of 150 lies on
    // Back alone.
    EXPECT_EQ(es.Raycast({960 + 150, 540}).graphic, &back);  // outside the child
    EXPECT_EQ(es.Raycast({960 + 300, 540}).graphic, &clear);
    EXPECT_FALSE(es.Raycast({100, 100}));                    // nothing there

    // Switching a panel back on restores its place in the draw order: Hidden covers Back's child,
    // and then Off, made after Hidden, covers Hidden.
    hidden.gameObject().SetActive(true);
    EXPECT_EQ(es.Raycast({960, 540}).graphic, &hidden);
    off.setEnabled(true);
    EXPECT_EQ(es.Raycast({960, 540}).graphic, &off);
}

// Sorting order outranks creation order between canvases, and the hit test turns with the graphic.
// The 400x40 cover, turned by 90 degrees, spans x 940 to 980 and y 340 to 740. The point 150 above
// the centre hits it only because of the turn, and the point 150 to the right would hit it only
// without the turn.
TEST(Raycast, HigherSortingOrderCanvasIsOnTopAndRotationIsHonoured) {
    UiFixture f;
    Canvas& top = UiFactory::CreateCanvas("Overlay");
    top.sortingOrder = 5;
    Image& cover = UiFactory::CreatePanel(top.gameObject(), "Cover", Color::White(), {0, 0}, {400, 40});
    cover.rectTransform()->localRotation = 90;  // a vertical bar
    // Made later but drawn below the overlay.
    Canvas& base = *f.canvas;
    Image& under = UiFactory::CreatePanel(base.gameObject(), "Under", Color::White(), {0, 0}, {1920, 1080});
    EventSystem& es = f.ui.events();
    EXPECT_EQ(es.Raycast({960, 540 + 150}).graphic, &cover);
    EXPECT_EQ(es.Raycast({960 + 150, 540}).graphic, &under);
}

// --- buttons ---------------------------------------------------------------------------------

struct ClickCase {
    // Becomes part of the test's name, which googletest limits to letters, digits and underscores
    // and wants unique within the suite.
    const char* name;
    std::vector<std::pair<char, Vector2>> steps;  // 'd' down, 'm' move, 'u' up, 'c' cancel
    // Clicks expected on the first button; the second one must get none in every case.
    int clicks;
};

class ButtonClicks : public ::testing::TestWithParam<ClickCase> {};

// Plays the steps with finger 0 on two separate buttons and counts the clicks of each. What
// decides is where the press began and where it ended: leaving the button in between does no harm,
// while a release over the other button clicks neither.
TEST_P(ButtonClicks, ClickNeedsPressAndReleaseOverTheSameButton) {
    UiFixture f;
    Button& button = UiFactory::CreateButton(f.root(), "Button", "", {0, 0}, {200, 100});
    Button& other = UiFactory::CreateButton(f.root(), "Other", "", {500, 0}, {200, 100});
    int clicks = 0, otherClicks = 0;
    button.onClick.Add([&] { ++clicks; });
    other.onClick.Add([&] { ++otherClicks; });
    for (const auto& [kind, p] : GetParam().steps) {
        if (kind == 'd') f.Down(0, p);
        if (kind == 'm') f.Move(0, p);
        if (kind == 'u') f.Up(0, p);
        if (kind == 'c') f.Cancel(0, p);
    }
    f.Frame();
    EXPECT_EQ(clicks, GetParam().clicks);
    EXPECT_EQ(otherClicks, 0);
}

// The button spans x 860 to 1060 and y 490 to 590, so kOnEdge at (1050, 580) is just inside it and
// kOff is well above. kOnOther is the centre of the second button.
const Vector2 kOn{960, 540}, kOnEdge{960 + 90, 540 + 40}, kOff{960, 800}, kOnOther{960 + 500, 540};

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonClicks,
    ::testing::Values(ClickCase{"Tap", {{'d', kOn}, {'u', kOn}}, 1},
                      ClickCase{"ReleaseElsewhereOnButton", {{'d', kOn}, {'m', kOnEdge}, {'u', kOnEdge}}, 1},
                      ClickCase{"ReleaseOff", {{'d', kOn}, {'m', kOff}, {'u', kOff}}, 0},
                      ClickCase{"ReleaseOnAnotherButton", {{'d', kOn}, {'m', kOnOther}, {'u', kOnOther}}, 0},
                      ClickCase{"SlideOffAndBack", {{'d', kOn}, {'m', kOff}, {'m', kOn}, {'u', kOn}}, 1},
                      ClickCase{"PressOffReleaseOn", {{'d', kOff}, {'m', kOn}, {'u', kOn}}, 0},
                      ClickCase{"Cancelled", {{'d', kOn}, {'c', kOn}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Three layers share the centre: a large button, a smaller one over it and the smaller one's label
// on top. A tap on the label must climb to its own button and must not drop to the one underneath,
// even while the upper button is inert.
TEST(Button, LabelPassesTheTapToItsButtonAndInertButtonsSwallowIt) {
    UiFixture f;
    Button& under = UiFactory::CreateButton(f.root(), "Under", "", {0, 0}, {400, 400});
    Button& button = UiFactory::CreateButton(f.root(), "Button", "", {0, 0}, {200, 100});
    Text& label = UiFactory::CreateText(button.gameObject(), "Label", "Play", 30, {0, 0}, {200, 100});
    label.raycastTarget = true;  // hit first, handled by the button above it
    int clicks = 0, underClicks = 0;
    button.onClick.Add([&] { ++clicks; });
    under.onClick.Add([&] { ++underClicks; });

    f.Tap(0, kOn);
    EXPECT_EQ(clicks, 1);

    button.interactable = false;
    f.Tap(0, kOn);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(underClicks, 0);  // an inert button still covers what is under it

    button.interactable = true;
    // A group on the root makes its buttons inert without touching their own flags, so the button
    // works again as soon as the group does.
    auto& group = f.root().AddComponent<CanvasGroup>();
    group.interactable = false;
    f.Tap(0, kOn);
    EXPECT_EQ(clicks, 1);
    group.interactable = true;
    f.Tap(0, kOn);
    EXPECT_EQ(clicks, 2);
}

// The tint is kept apart from the graphic's colour, so button states and colour tweens don't
// overwrite each other. A press or release changes the tint at once, but a change to interactable
// shows only after a frame, hence the Frame calls before those checks.
TEST(Button, PressedTintWhileHeldAndDisabledTintWhenInert) {
    UiFixture f;
    Button& button = UiFactory::CreateButton(f.root(), "Button", "", {0, 0}, {200, 100});
    Graphic& g = *button.targetGraphic;
    f.Frame();
    EXPECT_EQ(g.tint(), button.colors.normal);
    f.Down(0, kOn);
    EXPECT_EQ(g.tint(), button.colors.pressed);
    f.Up(0, kOn);
    EXPECT_EQ(g.tint(), button.colors.normal);
    button.interactable = false;
    f.Frame();
    EXPECT_EQ(g.tint(), button.colors.disabled);
    EXPECT_EQ(g.color, Color::White());  // the colour itself is the tweens', never touched
}

// --- sliders ---------------------------------------------------------------------------------

// A horizontal slider 400 wide with a 40-unit handle: its value runs over the middle 360 units.
Slider& makeSlider(UiFixture& f, const char* name, Vector2 position) {
    SliderLook look;
    look.handleSize = {40, 40};
    return UiFactory::CreateSlider(f.root(), name, position, {400, 40}, look);
}

// The screen x at which the slider's value is v.
float xFor(const Vector2& centre, float v) { return centre.x - 180 + 360 * v; }

// Each finger keeps the slider it pressed until it lifts. A press on the track away from the
// handle sets the value at once, and a horizontal slider ignores how far the finger strays up or
// down.
TEST(Slider, TwoFingersMoveTwoSlidersAtOnce) {
    UiFixture f;
    Slider& a = makeSlider(f, "A", {0, 200});
    Slider& b = makeSlider(f, "B", {0, -200});
    const Vector2 ca = Center(*a.GetComponent<RectTransform>()), cb = Center(*b.GetComponent<RectTransform>());
    std::vector<float> seenA, seenB;
    a.onValueChanged.Add([&](float v) { seenA.push_back(v); });
    b.onValueChanged.Add([&](float v) { seenB.push_back(v); });

    // Fed without a frame in between, so both presses are handled in the same frame.
    f.input().Feed({PointerEvent::Kind::Down, 1, {xFor(ca, 0.25f), ca.y}});
    f.input().Feed({PointerEvent::Kind::Down, 2, {xFor(cb, 0.75f), cb.y}});
    f.Frame();
    EXPECT_NEAR(a.value(), 0.25f, 1e-4f);
    EXPECT_NEAR(b.value(), 0.75f, 1e-4f);

    // Both move in the same frame, each finger its own slider, even across the other's track.
    f.input().Feed({PointerEvent::Kind::Move, 1, {xFor(ca, 0.5f), ca.y - 300}});
    f.input().Feed({PointerEvent::Kind::Move, 2, {xFor(cb, 0.1f), cb.y + 300}});
    f.Frame();
    EXPECT_NEAR(a.value(), 0.5f, 1e-4f);
    EXPECT_NEAR(b.value(), 0.1f, 1e-4f);

    // Lifting finger 1 must not end finger 2's drag, which goes on below.
    f.input().Feed({PointerEvent::Kind::Up, 1, {xFor(ca, 0.5f), ca.y}});
    f.Frame();
    f.Move(2, {xFor(cb, 1.5f), cb.y});  // past the end: clamped
    EXPECT_FLOAT_EQ(b.value(), 1.0f);
    EXPECT_NEAR(a.value(), 0.5f, 1e-4f);
    // A reports 0.25 and 0.5, and its release at the same spot adds nothing. B reports 0.75, 0.1
    // and the clamped 1.
    EXPECT_EQ(seenA.size(), 2u);
    EXPECT_EQ(seenB.size(), 3u);
}

// A value is clamped first and then compared with the current one, so listeners hear only real
// changes: 7 becomes 1 and is reported, and the 1 that follows is not.
TEST(Slider, NotifiesOnlyWhenTheValueChanges) {
    UiFixture f;
    Slider& s = makeSlider(f, "S", {0, 0});
    s.SetRange(-1, 1);
    std::vector<float> seen;
    s.onValueChanged.Add([&](float v) { seen.push_back(v); });

    s.SetValue(0.5f);
    s.SetValue(0.5f);  // same value: silent
    s.SetValueWithoutNotify(0.25f);
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    s.SetValue(7);  // clamped to 1: a change
    s.SetValue(1);  // already 1: silent
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));

    // Dragging to where it already is sends nothing; a real move sends one value.
    seen.clear();
    // From here xFor takes a fraction of the track, not a value: with the range -1 to 1, fraction
    // 1 is the value 1 and fraction 0.5 is the value 0. The press lands on the handle's centre, so
    // it changes nothing by itself.
    const Vector2 c = Center(*s.GetComponent<RectTransform>());
    f.Down(0, {xFor(c, 1.0f), c.y});
    f.Move(0, {xFor(c, 1.2f), c.y});  // beyond the end: still 1
    EXPECT_TRUE(seen.empty());
    f.Move(0, {xFor(c, 0.5f), c.y});
    f.Up(0, {xFor(c, 0.5f), c.y});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0], 0.0f, 1e-4f);  // the middle of -1..1

    // A narrower range pulls the value in and says so.
    s.SetValue(0.9f);
    seen.clear();
    // The value 0.9 lies above the new maximum, so it drops to 0.5 and listeners are told.
    s.SetRange(0, 0.5f);
    EXPECT_EQ(seen, (std::vector<float>{0.5f}));
    s.SetWholeNumbers(true);
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f}));  // halves round away from zero
}

// A press on the handle keeps the distance between finger and handle centre for the whole drag.
// Without that, pressing 12 units off centre would shift the value by 12/360, about 0.03, before
// the finger had moved.
TEST(Slider, GrabbingTheHandleDoesNotJumpAndDirectionsMapTheTrack) {
    UiFixture f;
    Slider& s = makeSlider(f, "S", {0, 0});
    s.SetValue(0.5f);
    const Vector2 c = Center(*s.GetComponent<RectTransform>());
    f.Down(0, {c.x + 12, c.y});  // on the handle, off its centre
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    // The 36 units moved since the press are a tenth of the 360-unit travel, so 0.5 becomes 0.6.
    f.Move(0, {c.x + 12 + 36, c.y});
    EXPECT_NEAR(s.value(), 0.6f, 1e-4f);
    f.Up(0, {c.x + 48, c.y});

    // In this direction the value is one minus the fraction from the left, so a tap at 0.2 gives
    // 0.8. The handle sits at 0.4 from the left by then, far enough from the tap for it to count
    // as a press on the track.
    s.SetDirection(Slider::Direction::RightToLeft);
    f.Tap(0, {xFor(c, 0.2f), c.y});
    EXPECT_NEAR(s.value(), 0.8f, 1e-4f);
    // The fill grows from the right end now.
    EXPECT_NEAR(s.fillRect->anchorMin.x, 0.2f, 1e-4f);
    EXPECT_FLOAT_EQ(s.fillRect->anchorMax.x, 1.0f);
    EXPECT_NEAR(s.handleRect->anchorMin.x, 0.2f, 1e-4f);
}

// The handle's centre travels 360 of the 400 units, from 180 below the middle to 180 above it. The
// tap at three quarters is 90 above the middle. The second tap, at the lower end, would set 0 if
// the inert slider took it.
TEST(Slider, VerticalSliderFollowsYAndInertSliderIgnoresDrags) {
    UiFixture f;
    SliderLook look;
    look.direction = Slider::Direction::BottomToTop;
    look.handleSize = {40, 40};
    Slider& s = UiFactory::CreateSlider(f.root(), "V", {0, 0}, {40, 400}, look);
    const Vector2 c = Center(*s.GetComponent<RectTransform>());
    f.Tap(0, {c.x, c.y - 180 + 360 * 0.75f});
    EXPECT_NEAR(s.value(), 0.75f, 1e-4f);
    s.interactable = false;
    f.Tap(0, {c.x, c.y - 180});
    EXPECT_NEAR(s.value(), 0.75f, 1e-4f);
}

// A two-sided slider fills between its neutral point and the value, on either side and in
// either direction; without an origin it fills from the start.
TEST(Slider, TwoSidedFillSpansFromItsOriginToTheValue) {
    struct Case {
        Slider::Direction direction;
        float value;
        float anchorMin, anchorMax;  // along the slider's axis
    };
    // From top to bottom the anchors are mirrored: the value 0.8 lies at 1 - 0.8 = 0.2 and the
    // origin at 0.5, so the fill runs from 0.2 to 0.5. A value equal to the origin gives an empty
    // fill.
    const Case cases[] = {
        {Slider::Direction::BottomToTop, 0.5f, 0.5f, 0.5f},  {Slider::Direction::BottomToTop, 0.8f, 0.5f, 0.8f},
        {Slider::Direction::BottomToTop, 0.1f, 0.1f, 0.5f},  {Slider::Direction::TopToBottom, 0.8f, 0.2f, 0.5f},
        {Slider::Direction::LeftToRight, 0.25f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        UiFixture f;
        SliderLook look;
        look.direction = c.direction;
        Slider& s = UiFactory::CreateSlider(f.root(), "S", {0, 0}, {40, 400}, look);
        s.SetFillOrigin(0.5f);
        s.SetValue(c.value);
        // Selects which anchor coordinate to read, 0 for x and 1 for y. Only anchors are compared,
        // so the tall shape also serves the horizontal case.
        const int axis = c.direction == Slider::Direction::LeftToRight ? 0 : 1;
        const RectTransform& fill = *s.fillRect;
        EXPECT_NEAR(axis ? fill.anchorMin.y : fill.anchorMin.x, c.anchorMin, 1e-5f) << c.value;
        EXPECT_NEAR(axis ? fill.anchorMax.y : fill.anchorMax.x, c.anchorMax, 1e-5f) << c.value;
        s.ClearFillOrigin();
        // With the origin cleared, the fill starts at the slider's own start again. For top to
        // bottom that is the upper end, so the lower anchor is where the value lies; in the other
        // directions it is 0.
        EXPECT_EQ(axis ? fill.anchorMin.y : fill.anchorMin.x, c.direction == Slider::Direction::TopToBottom ? 1 - c.value : 0);
    }
}

// --- scroll views ----------------------------------------------------------------------------

struct ScrollScene {
    // A view 1000 wide over content 3000 wide leaves 2000 units of travel. Clamping and no inertia
    // make the content's position follow from the finger alone, so tests can expect exact numbers;
    // the last test turns both back on.
    explicit ScrollScene(float dpi) : f(uitest::Config(1920, 1080, dpi)) {
        scroll = &UiFactory::CreateScrollView(f.root(), "Scroll", {0, 0}, {1000, 300}, 3000);
        scroll->movementType = ScrollRect::MovementType::Clamped;
        scroll->inertia = false;
        GameObject& content = scroll->content->gameObject();
        button = &UiFactory::CreateButton(content, "Item", "", {100, 0}, {180, 200}, Anchors::Left());
        // The handler captures this, so a scene must stay where it was built and not be copied or
        // moved.
        button->onClick.Add([this] { ++clicks; });
    }
    // 0 at the left end and negative as the content scrolls, down to -2000 at the right end.
    float contentX() const { return scroll->content->anchoredPosition.x; }

    UiFixture f;
    ScrollRect* scroll = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

// The threshold grows with the screen's density: 5 pixels at 160 dpi becomes 15 at 480. At 160 the
// drag begins with the 10-pixel move, so a finger ending at 60 shifts the content by 50. At 480
// that move is too short, the drag begins at 40, and the shift is 20.
TEST(ScrollRect, DragThresholdScalesWithDensity) {
    struct Case {
        float dpi;
        int threshold;
        bool dragsAfter10px;
        float xAfter60px;
    };
    // The content follows the finger from where the drag began, not from the press.
    for (const Case c : {Case{160, 5, true, -50}, Case{480, 15, false, -20}}) {
        SCOPED_TRACE(c.dpi);
        ScrollScene s(c.dpi);
        EXPECT_EQ(s.f.ui.events().pixelDragThreshold, c.threshold);
        const Vector2 start = Center(*s.button->GetComponent<RectTransform>());
        s.f.Down(0, start);
        s.f.Move(0, start - Vector2{10, 0});
        EXPECT_EQ(s.scroll->dragging(), c.dragsAfter10px);
        s.f.Move(0, start - Vector2{40, 0});
        s.f.Move(0, start - Vector2{60, 0});
        s.f.Up(0, start - Vector2{60, 0});
        EXPECT_NEAR(s.contentX(), c.xAfter60px, 1e-3f);
        EXPECT_EQ(s.clicks, 0);  // the drag took the press from the button
    }
}

TEST(ScrollRect, SmallJitterStillClicksAndTheScalerComponentSetsItsThreshold) {
    ScrollScene s(320);
    auto& scaler = s.f.root().AddComponent<DragThresholdScaler>();
    // Has to be set before the frame in which the component starts, since that is when it sets the
    // threshold: 3 * 320 / 160 = 6.
    scaler.baseThreshold = 3;
    s.f.Frame();  // Start
    EXPECT_EQ(s.f.ui.events().pixelDragThreshold, 6);
    const Vector2 start = Center(*s.button->GetComponent<RectTransform>());
    s.f.Down(0, start);
    // The offset (4, 2) is about 4.5 pixels long, under the threshold of 6, so the press stays a
    // click and the content doesn't move.
    s.f.Move(0, start + Vector2{4, 2});
    s.f.Up(0, start + Vector2{4, 2});
    EXPECT_EQ(s.clicks, 1);
    EXPECT_FLOAT_EQ(s.contentX(), 0);
}

TEST(ScrollRect, ClampedContentStopsAtItsEndsAndReportsNormalizedPosition) {
    ScrollScene s(160);
    std::vector<float> seen;
    s.scroll->onValueChanged.Add([&](Vector2 p) { seen.push_back(p.x); });
    s.f.Frame();
    EXPECT_FLOAT_EQ(s.scroll->normalizedPosition().x, 0);

    // A first move of 10 pixels passes the threshold of 5 and makes 1300 the start of the drag, so
    // the distances below count from 1300.
    s.f.Down(0, {1310, 540});
    s.f.Move(0, {1300, 540});  // the drag begins here
    s.f.Move(0, {1300 - 1000, 540});
    // 1000 of the 2000 units of travel is 0.5.
    EXPECT_NEAR(s.scroll->normalizedPosition().x, 0.5f, 1e-4f);
    s.f.Move(0, {1300 - 5000, 540});  // far past the end
    s.f.Up(0, {1300 - 5000, 540});
    EXPECT_NEAR(s.contentX(), -2000, 1e-3f);
    EXPECT_FLOAT_EQ(s.scroll->normalizedPosition().x, 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_FLOAT_EQ(seen.back(), 1);

    seen.clear();
    // The content moves at once, to 0.25 * -2000 = -500. The event is checked after a frame, and a
    // second frame without movement must add no other.
    s.scroll->SetHorizontalNormalizedPosition(0.25f);
    EXPECT_NEAR(s.contentX(), -500, 1e-3f);
    s.f.Frame();
    EXPECT_EQ(seen, (std::vector<float>{0.25f}));
    s.f.Frame();
    EXPECT_EQ(seen.size(), 1u);  // nothing moved: no event
}

TEST(ScrollRect, InertiaGlidesAfterAFlickAndElasticSpringsBack) {
    ScrollScene s(160);
    s.scroll->inertia = true;
    s.scroll->movementType = ScrollRect::MovementType::Elastic;
    s.f.Down(0, {1300, 540});
    // Several moves in a row give the scroll view a speed to carry on with; the release is at the
    // last of them, so it adds no distance.
    for (int i = 1; i <= 5; ++i) s.f.Move(0, {1300.0f - 40.0f * static_cast<float>(i), 540});
    s.f.Up(0, {1100, 540});
    const float atRelease = s.contentX();
    s.f.Frame(5);
    // Compared with the position at release, so only movement without a finger counts.
    EXPECT_LT(s.contentX(), atRelease - 20);  // kept moving left

    // Pulled past the left end, it springs back to 0.
    s.scroll->SetHorizontalNormalizedPosition(0);
    // Stops what is left of the glide, which would otherwise carry the content away from 0 during
    // the second half.
    s.scroll->StopMovement();
    s.f.Down(0, {690, 540});
    // This move starts the drag, so the next one pulls 200 units past the end.
    s.f.Move(0, {700, 540});
    s.f.Move(0, {900, 540});
    EXPECT_GT(s.contentX(), 0);
    EXPECT_LT(s.contentX(), 200);  // rubber band: less than the finger moved
    s.f.Up(0, {900, 540});
    // Gives the spring 60 frames to settle. It closes in gradually, so the check allows half a
    // unit.
    s.f.Frame(60);
    EXPECT_NEAR(s.contentX(), 0, 0.5f);
}

}  // namespace
