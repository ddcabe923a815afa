// Popups slide and fade in and out in 0.167 s behind a touch blocker, and always come to rest
// at their true position, alphas and colours.
#include "platform/core/Log.h"
#include "platform/ui/Tween.h"
#include "ui/PopupFixture.h"

using poptest::kMovementFrames;
using poptest::PopupFixture;

namespace {

// Each test builds its own PopupFixture, starts a movement with Show or Hide, and moves time on
// with Frame, so the outcome depends on the number of frames run. Show and Hide set their starting
// state within the call, which is why some checks come before the first frame. A movement lasts
// eleven frames, so the tests often stop one frame short to catch it still running and then step
// once more to see it end. Checks after the end cover the restored position, alphas and blocker,
// because the next show builds on them.
TEST(PopupTombstone, SlidesUpAHundredOnShowAndDownOnHideThenRestsAtItsPlace) {
    PopupFixture f;
    f.panel->Show();
    EXPECT_TRUE(f.shown());
    EXPECT_TRUE(f.backdropImage->gameObject().activeSelf());
    // The start position is set inside Show, before any frame runs: a hundred below the resting
    // place, 50 - 100 = -50.
    EXPECT_FLOAT_EQ(f.position().y, -50);
    f.Frame(kMovementFrames - 1);
    // Ten frames are 0.1667 / 0.167 = 0.998 of the way; a linear slide from -50 would stand at
    // about 49.8.
    EXPECT_GT(f.position().y, 49);
    EXPECT_LT(f.position().y, 50);  // still moving at 0.1667 s
    f.Frame(1);
    EXPECT_FLOAT_EQ(f.position().y, 50);
    EXPECT_FALSE(f.hasBlocker());

    f.panel->Hide();
    f.Frame(kMovementFrames - 1);
    EXPECT_TRUE(f.shown());
    EXPECT_LT(f.position().y, -49);
    f.Frame(1);
    EXPECT_FALSE(f.shown());
    EXPECT_FALSE(f.panelImage->gameObject().activeSelf());  // its own hide ended, not only the backdrop's
    EXPECT_FALSE(f.backdropImage->gameObject().activeSelf());
    // The slide ended near -50, yet the hidden panel is back at 50, so the next show does not
    // start from a displaced position.
    EXPECT_FLOAT_EQ(f.position().y, 50);
    EXPECT_FALSE(f.hasBlocker());
}

TEST(PopupTombstone, GraphicsFadeToTheirRestingAlphaAndRestThereAfterTheHide) {
    PopupFixture f;
    f.panel->Show();
    EXPECT_EQ(f.message->color.a, 0.0f);
    f.Frame(5);
    // Five frames are 0.0833 s, or 0.499 of the movement, so the alpha is about 0.6 * 0.499 =
    // 0.299. The expression begins with a float, so 5 / 60 is not cut to zero by integer division.
    EXPECT_NEAR(f.message->color.a, 0.6f * 5 / 60 / 0.167f, 1e-3f);
    f.Frame(kMovementFrames - 5);
    EXPECT_FLOAT_EQ(f.message->color.a, 0.6f);
    EXPECT_FLOAT_EQ(f.panelImage->color.a, 1.0f);
    f.panel->Hide();
    f.Frame(5);
    // The fade out mirrors the fade in: 0.6 * (1 - 0.499) is about 0.301. Here 60.0f is needed,
    // since 5 / 60 in integers would be 0.
    EXPECT_NEAR(f.message->color.a, 0.6f * (1 - 5 / 60.0f / 0.167f), 1e-3f);
    f.Frame(kMovementFrames - 5);
    EXPECT_FALSE(f.shown());
    // The label faded to nothing but holds 0.6 once hidden, which keeps its resting alpha
    // available to the next show.
    EXPECT_FLOAT_EQ(f.message->color.a, 0.6f);
    EXPECT_FLOAT_EQ(f.panelImage->color.a, 1.0f);
}

TEST(PopupBackground, FadesFromZeroToItsColourAndBackAndHoldsItWhileHidden) {
    PopupFixture f;
    f.panel->Show();
    EXPECT_EQ(f.backdropImage->color.a, 0.0f);
    f.Frame(kMovementFrames);
    EXPECT_FLOAT_EQ(f.backdropImage->color.a, 0.7f);
    f.panel->Hide();
    f.Frame(kMovementFrames - 1);
    // After ten of eleven frames about 0.7 * 0.002 = 0.0014 is left, so the last frame causes no
    // visible jump.
    EXPECT_LT(f.backdropImage->color.a, 0.01f);
    f.Frame(1);
    EXPECT_FALSE(f.backdropImage->gameObject().activeSelf());
    const engine::Color rest = f.backdropImage->color;
    EXPECT_FLOAT_EQ(rest.a, 0.7f);
    EXPECT_EQ(rest.r, 0.0f);
}

TEST(PopupTombstone, TheBlockerSwallowsTouchesThroughoutBothMovements) {
    // Both blocker sizes run through the same taps; only the result of tapping outside the panel
    // differs.
    for (bool fullscreen : {false, true}) {
        SCOPED_TRACE(fullscreen ? "fullscreen" : "panel only");
        PopupFixture f;
        f.panel->isBlockFullscreen = fullscreen;
        f.panel->Show();
        ASSERT_TRUE(f.hasBlocker());
        engine::GameObject& blocker = *f.panelImage->gameObject().Find("RaycastBlocker");
        // The blocker has to be the last child: later siblings are drawn on top and hit first, so
        // from any earlier place it would leave the OK button open to taps.
        EXPECT_EQ(blocker.siblingIndex(), f.panelImage->gameObject().childCount() - 1);
        const engine::Vector2 size = blocker.GetComponent<engine::RectTransform>()->sizeDelta;
        // Without the fullscreen option the blocker matches the panel's 600 by 400; with it, 9000
        // by 9000 reaches far beyond the canvas.
        EXPECT_FLOAT_EQ(size.x, fullscreen ? 9000 : 600);
        EXPECT_FLOAT_EQ(size.y, fullscreen ? 9000 : 400);

        // A tap takes two frames: two rounds of two taps cover the first eight of the show's eleven.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(f.TapOk(), 0) << "show, tap " << i;
            EXPECT_EQ(f.TapOutside(), fullscreen ? 0 : 1) << "show, tap " << i;
        }
        // The four taps used eight frames, so the remaining three finish the show and remove the
        // blocker.
        f.Frame(kMovementFrames - 8);
        EXPECT_FALSE(f.hasBlocker());
        EXPECT_EQ(f.TapOk(), 1);

        f.panel->Hide();
        // Five taps are ten frames, all within the hide; the single frame after them is the
        // eleventh and ends it.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(f.TapOk(), 0) << "hide, tap " << i;
        f.Frame(1);
        EXPECT_FALSE(f.shown());
    }
}

TEST(PopupTombstone, HideDuringTheShowSlidesDownFromWhereItIs) {
    PopupFixture f;
    f.panel->Show();
    f.Frame(5);
    const float reached = f.position().y;
    f.panel->Hide();
    f.Frame(1);
    EXPECT_LT(f.position().y, reached);  // no jump to the resting place first
    EXPECT_TRUE(f.hasBlocker());         // the show's blocker stays until the hide ends
    // The hide takes its full eleven frames although it began midway: one above, nine here and one
    // below.
    f.Frame(kMovementFrames - 2);
    EXPECT_TRUE(f.hasBlocker());
    f.Frame(1);
    EXPECT_FALSE(f.shown());
    EXPECT_FLOAT_EQ(f.position().y, 50);
    EXPECT_FALSE(f.hasBlocker());
}

TEST(PopupTombstone, ShowDuringTheHideFinishesTheHideAndShowsAgain) {
    PopupFixture f;
    f.panel->Show();
    f.Frame(kMovementFrames);
    f.panel->Hide();
    f.Frame(5);
    // No frame runs between this call and the checks, so ending the old hide and starting the new
    // show both happen inside Show.
    f.panel->Show();
    EXPECT_TRUE(f.shown());
    EXPECT_TRUE(f.backdropImage->gameObject().activeSelf());
    EXPECT_FALSE(f.panel->hiding());
    EXPECT_FLOAT_EQ(f.position().y, -50);  // the show starts from the bottom again
    EXPECT_EQ(f.message->color.a, 0.0f);
    f.Frame(kMovementFrames);
    // If the end of the interrupted hide were still pending, it would have switched the panel off
    // by now.
    EXPECT_TRUE(f.shown());
    EXPECT_FLOAT_EQ(f.position().y, 50);
    EXPECT_FLOAT_EQ(f.message->color.a, 0.6f);
    EXPECT_FLOAT_EQ(f.backdropImage->color.a, 0.7f);
    EXPECT_FALSE(f.hasBlocker());
}

TEST(PopupTombstone, DeactivatedMidMovementItRestsAtItsTruePlace) {
    PopupFixture f;
    // Three rounds make a wrong resting value add up: a show that took the displaced position as
    // its resting place would move further off each time.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        f.panel->Show();
        f.Frame(5);
        f.backdropImage->gameObject().SetActive(false);  // the whole popup, from outside
        f.Frame(1);
        EXPECT_FLOAT_EQ(f.position().y, 50);
        EXPECT_FLOAT_EQ(f.message->color.a, 0.6f);
        EXPECT_FLOAT_EQ(f.backdropImage->color.a, 0.7f);
        EXPECT_FALSE(f.hasBlocker());
        // A tween left on the panel would go on moving it after its position had been restored.
        EXPECT_EQ(engine::Tween::ActiveCount(f.panelRect()), 0);
    }
    f.panel->Show();
    f.Frame(kMovementFrames);
    EXPECT_FLOAT_EQ(f.position().y, 50);  // not drifting down by a hundred each time
    EXPECT_FLOAT_EQ(f.message->color.a, 0.6f);
    EXPECT_FLOAT_EQ(f.backdropImage->color.a, 0.7f);
}

TEST(PopupTombstone, GraphicsDestroyedWhileOpenAreSkippedByTheHide) {
    PopupFixture f;
    f.panel->Show();
    f.Frame(kMovementFrames);
    // The label is gone from here on, so f.message must not be read again in this test; the final
    // check uses the panel's image.
    engine::Destroy(f.message->gameObject());
    f.Frame(1);
    f.panel->Hide();
    f.Frame(kMovementFrames);
    EXPECT_FALSE(f.shown());
    EXPECT_FLOAT_EQ(f.panelImage->color.a, 1.0f);
}

TEST(PopupTombstone, HideWhenHiddenAndShowWhenShownChangeNothing) {
    PopupFixture f;
    // A hide before any show must neither activate the backdrop nor start a movement.
    f.panel->Hide();
    EXPECT_FALSE(f.shown());
    EXPECT_FALSE(f.backdropImage->gameObject().activeSelf());
    f.panel->Show();
    f.Frame(5);
    const float y = f.position().y;
    f.panel->Show();
    EXPECT_FLOAT_EQ(f.position().y, y);  // no restart
    // These six frames complete the eleven counted from the first Show; a restart would still be
    // under way at this point.
    f.Frame(kMovementFrames - 5);
    EXPECT_FLOAT_EQ(f.position().y, 50);
}

TEST(PopupTombstone, TheBackKeyClosesItAndLeavesNoEntry) {
    PopupFixture f;
    f.panel->escapeReaction = EscapeBehaviour::EscapeReaction::Custom;
    // With the Custom reaction the key closes the popup only through this listener, so the test
    // also proves that the event is raised.
    f.panel->escapeCustomEvent.Add([&] { f.panel->Hide(); });
    f.panel->Show();
    f.Frame(kMovementFrames);
    EXPECT_TRUE(f.panel->IsOnEscapeStack());
    f.input().FeedBackKeyReleased();
    // The additional frame leaves room for the key to be handled before the hide has its eleven
    // frames.
    f.Frame(kMovementFrames + 1);
    EXPECT_FALSE(f.shown());
    // The stack is shared by all EscapeBehaviour objects, so a leftover entry would outlive this
    // popup and take a later back key.
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 0);

    // Closed with its own button this time: still no entry left behind.
    f.panel->Show();
    f.Frame(kMovementFrames);
    f.panel->Hide();
    f.Frame(kMovementFrames);
    EXPECT_EQ(EscapeBehaviour::EscapeStackSize(), 0);
}

}  // namespace
