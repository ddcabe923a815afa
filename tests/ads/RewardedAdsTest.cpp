// The rewarded unlocks: the yes/no popup per case, the one-second wait for a video in real
// time, the result handling (unlock only on a finished video, toasts otherwise), and the
// request flag through disabling, double taps and a component that is gone.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "ads/AdsFixture.h"
#include "ads/RewardedAds.h"
#include "platform/ads/RewardedVideoSdk.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/ui/ToastOverlay.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/play/UnlockPopups.h"

namespace {

// Both texts are compared with the toast on screen as a whole, so a change of wording has to be
// made here too.
const std::string kSkippedText = "The video was skipped, so nothing was unlocked.";
const std::string kErrorText = "No video is available right now. Please try again later.";

// Builds the unlock popups on a canvas but leaves the video network alone, because loading starts
// with its initialisation and a test must set fill rate and latency before that.
class RewardedAdsTest : public test::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        engine::GameObject& canvas = layout::Canvas(scene());
        // The scene owns the component and the fixture keeps a plain pointer, which must not be
        // followed once a test has destroyed the object or left the scene.
        rewarded = &playscreen::BuildUnlockPopups(scene(), canvas);
        frame();
    }
    // The network starts loading a video now; it is ready after the configured latency.
    void initNetwork() { engine::RewardedVideoSdk::Initialize("game", false); }
    engine::SimulatedAdNetwork& network() { return engine::SimulatedAdNetwork::Instance(); }
    // The callback counts in the fixture and not in the component, so it still works after the
    // component is destroyed.
    std::function<void()> counting() {
        return [this] { ++unlocks; };
    }
    // Asks for the genre popup and answers Yes.
    void offerAndAccept() {
        rewarded->ShowPopup(AdsCase::UnlockGenre, counting(), {});
        frames(20);  // the popup has slid in (its blocker takes taps until then)
        tap("Canvas/UnlockGenrePopup/Yes");
    }
    bool videoOnScreen() { return activeInHierarchy("AdNetwork/AdOverlay"); }
    // Gives an empty string both when no overlay exists and when it shows nothing, so a test can
    // compare for no toast without a null check.
    std::string toastText() {
        auto* overlay = engine::ToastOverlay::Find();
        return overlay && overlay->showing() ? overlay->current() : "";
    }

    RewardedAds* rewarded = nullptr;
    int unlocks = 0;
};

TEST_F(RewardedAdsTest, ANeverReadyVideoIsTestedSixTimesAndFailsAfterOneSecond) {
    // Must come before the initialisation, which starts the load; at a fill rate of 0 no video
    // becomes ready.
    engine::ServiceSettings::Current().adFillRate = 0;
    initNetwork();
    frame();
    engine::LogCapture log;
    const double start = engine.clock().unscaledTime();
    rewarded->ShowRewardedVideo(nullptr, counting());
    std::vector<double> checks;
    int seen = 0;
    // Turns the network's running count of readiness tests into times: each test not seen before
    // is stamped with the current unscaled time. As it is called once per frame, a stamp is only
    // as exact as a frame.
    auto note = [&] {
        for (; seen < network().readyChecks(); ++seen) checks.push_back(engine.clock().unscaledTime() - start);
    };
    // Catches a test made inside the call itself, before any frame has run.
    note();
    // The 3 s limit ends the loop if the request hangs, so the test then fails on its checks and
    // does not run forever.
    while (rewarded->videoIsRequested() && engine.clock().unscaledTime() - start < 3) {
        frame();
        note();
    }
    ASSERT_EQ(checks.size(), 6u);
    // The tests are due at 0, 0.2, 0.4, 0.6, 0.8 and 1.0 s, six in one second. The tolerance is
    // one and a half frames at 60 frames per second.
    for (size_t i = 0; i < checks.size(); ++i) EXPECT_NEAR(checks[i], 0.2 * static_cast<double>(i), 1.5 / 60) << i;
    EXPECT_TRUE(log.contains("Failed to load ADS!"));
    EXPECT_EQ(toastText(), kErrorText);
    EXPECT_EQ(unlocks, 0);
}

TEST_F(RewardedAdsTest, AVideoReadyHalfASecondAfterYesIsShownOnTheFourthTest) {
    // Tests at 0, 0.2 and 0.4 s come too early for a video that is ready at 0.5 s, so the one at
    // 0.6 s is the fourth and the first to succeed.
    engine::ServiceSettings::Current().adLatency = 0.5;
    initNetwork();  // loading starts with the request
    const double start = engine.clock().unscaledTime();
    rewarded->ShowRewardedVideo(nullptr, counting());
    while (!videoOnScreen() && engine.clock().unscaledTime() - start < 2) frame();
    ASSERT_TRUE(videoOnScreen());
    EXPECT_EQ(network().readyChecks(), 4);
    EXPECT_NEAR(engine.clock().unscaledTime() - start, 0.6, 1.5 / 60);
}

// The rows separate what the viewer does from what the network reports. Only the first has both a
// completed outcome and a video run to its end, and only it unlocks.
TEST_F(RewardedAdsTest, OnlyAVideoWatchedToTheEndUnlocks) {
    struct Case {
        const char* name;
        engine::RewardedOutcome outcome;
        bool skipEarly;        // the person taps Skip
        bool closeAtEnd;       // the person taps Close once the video has run
        int unlocks;
        std::string toast;
    } cases[] = {
        {"watched and closed", engine::RewardedOutcome::Completed, false, true, 1, ""},
        {"skipped by a tap", engine::RewardedOutcome::Completed, true, false, 0, kSkippedText},
        {"viewer left at the end", engine::RewardedOutcome::Skipped, false, false, 0, kSkippedText},
        {"video failed", engine::RewardedOutcome::Failed, false, false, 0, kErrorText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::ServiceSettings::Current().rewardedOutcome = c.outcome;
        engine::ServiceSettings::Current().adVideoSeconds = 2;
        // The network outlives a row, so only the first row initialises it.
        if (!engine::RewardedVideoSdk::IsInitialized()) initNetwork();
        seconds(0.5);  // a video is ready
        unlocks = 0;
        // An unusual scale shows that the old value is restored, where a reset to 1 would fail the
        // check below.
        engine.clock().setTimeScale(0.75);
        offerAndAccept();
        // A failing video is not expected to be on screen, so the checks on overlay, time scale
        // and audio apply to the other outcomes only.
        if (c.outcome != engine::RewardedOutcome::Failed) {
            ASSERT_TRUE(videoOnScreen());
            EXPECT_EQ(engine.clock().timeScale(), 0.0) << "the game waits behind the video";
            EXPECT_TRUE(engine::AudioListener::pause());
        }
        // Skip is tapped while the video runs. Otherwise the 2 s video is sat through with 0.1 s
        // to spare, and a failed one needs no wait.
        if (c.skipEarly)
            tap("AdNetwork/AdOverlay/Skip");
        else if (c.outcome != engine::RewardedOutcome::Failed)
            seconds(2.1);
        // Close takes the place of Skip once the video has run. In the row where the viewer leaves
        // at the end nothing is tapped, and the overlay must go by itself.
        if (c.closeAtEnd) {
            EXPECT_TRUE(activeInHierarchy("AdNetwork/AdOverlay/Close"));
            EXPECT_FALSE(activeInHierarchy("AdNetwork/AdOverlay/Skip"));
            tap("AdNetwork/AdOverlay/Close");
        }
        frame();
        EXPECT_FALSE(videoOnScreen());
        EXPECT_FALSE(rewarded->videoIsRequested());
        EXPECT_EQ(unlocks, c.unlocks);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(engine.clock().timeScale(), 0.75) << "time scale as it was";
        EXPECT_FALSE(engine::AudioListener::pause()) << "audio pause as it was";
        engine.clock().setTimeScale(1);
        // Waits until the toast has gone, so that it cannot be taken for the toast of the next
        // row.
        seconds(engine::ToastOverlay::kSeconds + 0.1);
    }
}

TEST_F(RewardedAdsTest, WithoutAToastKeyASkippedVideoShowsNothing) {
    // The skipped message is looked up through this key; with the key cleared the result is
    // handled without a toast, and still nothing is unlocked.
    rewarded->msgSkipped.clear();
    initNetwork();
    seconds(0.5);
    offerAndAccept();
    tap("AdNetwork/AdOverlay/Skip");
    frame();
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(unlocks, 0);
}

TEST_F(RewardedAdsTest, TwoYesInOneFrameStartOneRequest) {
    initNetwork();
    seconds(0.5);
    rewarded->ShowRewardedVideo(nullptr, counting());
    // The first call has set the request flag, so this one is turned away before it counts as a
    // request.
    rewarded->ShowRewardedVideo(nullptr, counting());
    EXPECT_EQ(describeOf(*rewarded)["requests"], 1);
    // The popup shown again and Yes tapped again while the video runs: still one.
    offerAndAccept();
    EXPECT_EQ(describeOf(*rewarded)["requests"], 1);
    seconds(engine::ServiceSettings::Current().adVideoSeconds + 0.1);
    tap("AdNetwork/AdOverlay/Close");
    EXPECT_EQ(unlocks, 1) << "the finished video unlocks once";
}

TEST_F(RewardedAdsTest, DisablingTheComponentMidWaitLetsTheNextYesThrough) {
    engine::ServiceSettings::Current().adFillRate = 0;
    initNetwork();
    rewarded->ShowRewardedVideo(nullptr, counting());
    // 0.3 s falls between the second and third readiness tests, so the component is disabled in
    // the middle of the one-second wait.
    seconds(0.3);
    rewarded->setEnabled(false);
    EXPECT_FALSE(rewarded->videoIsRequested());
    // Well past the end of the wait: a routine still running would have added a failure to the
    // results by now.
    seconds(1.5);  // the stopped routine reports nothing
    EXPECT_EQ(describeOf(*rewarded)["results"].size(), 0u);
    rewarded->setEnabled(true);
    engine::ServiceSettings::Current().adFillRate = 1;
    seconds(0.5);
    offerAndAccept();
    // One for the request cut short and one for the new Yes, which a flag left standing would have
    // blocked.
    EXPECT_EQ(describeOf(*rewarded)["requests"], 2);
}

TEST_F(RewardedAdsTest, AResultAfterTheComponentIsGoneStillUnlocks) {
    initNetwork();
    seconds(0.5);
    offerAndAccept();
    ASSERT_TRUE(videoOnScreen());
    // From here on the pointer to the component dangles, so the rest of the test looks only at the
    // overlay, the counter and the engine.
    engine::DestroyImmediate(rewarded->gameObject());
    seconds(engine::ServiceSettings::Current().adVideoSeconds + 0.1);
    tap("AdNetwork/AdOverlay/Close");
    EXPECT_EQ(unlocks, 1);
    // Audio and time scale must come back as well, although the component that asked for the video
    // no longer exists.
    EXPECT_FALSE(engine::AudioListener::pause());
    EXPECT_EQ(engine.clock().timeScale(), 1.0);
}

TEST_F(RewardedAdsTest, AnUnlockWhoseInterfaceIsGoneIsNotAnErrorOfTheVideo) {
    initNetwork();
    seconds(0.5);
    engine::Ref<engine::GameObject> label(&scene().CreateObject("Label"));
    // The callback stores first and touches the interface last. That order lets the unlock count
    // even though the second step throws once the label is destroyed.
    rewarded->ShowRewardedVideo(nullptr, [this, label] {
        ++unlocks;             // the stored part
        label->setName("x");  // the interface part, gone by now: throws
    });
    frame();
    // Destroyed while the video is running, after the request was accepted and before its result
    // arrives.
    engine::DestroyImmediate(*find("Label"));
    seconds(engine::ServiceSettings::Current().adVideoSeconds + 0.1);
    engine::LogCapture log;
    tap("AdNetwork/AdOverlay/Close");
    EXPECT_EQ(unlocks, 1);
    EXPECT_TRUE(log.contains("ADS: the unlock's interface is gone"));
    EXPECT_FALSE(rewarded->videoIsRequested());
}

TEST_F(RewardedAdsTest, AnUninitialisedNetworkFailsWithTheErrorToast) {
    engine::LogCapture log;
    // No frame runs between this call and the checks, so the refusal, the cleared flag and the
    // toast all have to happen within the call.
    rewarded->ShowRewardedVideo(nullptr, counting());
    EXPECT_TRUE(log.contains("ADS: the rewarded video network is not initialised."));
    EXPECT_FALSE(rewarded->videoIsRequested());
    EXPECT_EQ(toastText(), kErrorText);
}

TEST_F(RewardedAdsTest, ACaseWithoutSettingsIsAnErrorAndShowsNoPopup) {
    rewarded->caseSettings.erase(rewarded->caseSettings.begin());  // no UnlockGenre entry
    engine::LogCapture log;
    rewarded->ShowPopup(AdsCase::UnlockGenre, counting(), {});
    // Gives a popup opened by mistake time to appear before its absence is checked.
    frames(12);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ADS: Settings for case \"UnlockGenre\" NOT FOUND!"});
    EXPECT_FALSE(activeInHierarchy("Canvas/UnlockGenrePopup"));
}

TEST_F(RewardedAdsTest, NoClosesThePopupAndAsksForNothing) {
    initNetwork();
    seconds(0.5);
    rewarded->ShowPopup(AdsCase::UnlockEffect, counting(), {});
    frames(12);
    EXPECT_TRUE(activeInHierarchy("Canvas/UnlockEffectPopup"));
    tap("Canvas/UnlockEffectPopup/No");
    frames(12);
    EXPECT_FALSE(activeInHierarchy("Canvas/UnlockEffectPopup"));
    EXPECT_FALSE(rewarded->videoIsRequested());
    EXPECT_EQ(describeOf(*rewarded)["requests"], 0);
}

TEST_F(RewardedAdsTest, InstanceFindsTheSceneComponentAndMakesNone) {
    EXPECT_EQ(RewardedAds::Instance(), rewarded);
    // The component goes with its scene, so the lookup must give null and not the old pointer or a
    // new component.
    engine.scenes().LoadScene(1);
    frame();
    EXPECT_EQ(RewardedAds::Instance(), nullptr);
}

}  // namespace
