// The advertising controller: its rule counting and log lines, the delay in game time, the
// interstitial cycle against the simulated network, the banner schedule and switching off.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "ads/AdmobController.h"
#include "ads/AdsSettings.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "ads/AdsFixture.h"

namespace {

using Rule = AdmobController::Rule;

class AdmobControllerTest : public test::ServicesTest {
protected:
    // The frames run after the ids and rules are filled in, so the start routine finds them in
    // place. With start false the caller runs the frames itself, for a controller that may not
    // survive them.
    AdmobController& makeController(std::vector<Rule> rules, bool start = true) {
        engine::GameObject& object = scene().CreateObject("AdmobController");
        auto& controller = object.AddComponent<AdmobController>();
        controller.bannerIdAndroid = "banner-unit";
        controller.interIdAndroid = "inter-unit";
        controller.videoIdAndroid = "video-game";
        controller.isManualBannerSchedule = true;
        controller.rules = std::move(rules);
        if (start) frames(2);  // the start routine spans two frames
        return controller;
    }
    static std::vector<std::string> adsLines(const engine::LogCapture& log) {
        std::vector<std::string> out;
        // rfind from position 0 matches only at the start of the line. Banner lines are dropped
        // because the banner's schedule may log in the same stretch of time and would upset the
        // exact comparisons.
        for (const auto& line : log.lines())
            if (line.rfind("ADS: ", 0) == 0 && line.find("Banner") == std::string::npos) out.push_back(line);
        return out;
    }
    engine::SimulatedAdNetwork& network() { return engine::SimulatedAdNetwork::Instance(); }
    nlohmann::json describe(const engine::Component& c) {
        nlohmann::json out;
        c.Describe(out);
        return out;
    }
    void closeInterstitial() { press("AdNetwork/AdInterstitial/Panel/Close"); }
};

const std::string P = "ADS: \"SceneAndPopup\"";

// The counter is the number of reports minus the skip, here running from -1 to 9. An ad is due at
// 3, 6 and 9, which are reports 5, 8 and 11. Counter 0 is also a multiple of 3 but still belongs
// to the skipped calls.
TEST_F(AdmobControllerTest, SkipTwoRateThreeOverElevenReports) {
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 2, 3, 0}});
    seconds(0.3);  // the interstitial has loaded
    // Capturing starts after the setup, so lines logged while starting and loading stay out of the
    // exact list.
    engine::LogCapture log;
    for (int i = 0; i < 11; ++i) {
        controller.ShowEvent(AdsEvent::SceneAndPopup);
        // An open ad has to be closed before time runs on: it holds the time scale at 0, and the
        // next load is requested only on closing.
        if (describe(network()).value("interstitialShowing", false)) closeInterstitial();
        seconds(0.3);  // the next one loads
    }
    // Eleven counter lines, two skip lines and a pair for each of the three shows make 19 lines.
    // Comparing the whole list also catches a wrong order or an extra line.
    const std::vector<std::string> expected = {
        P + ": Counter = -1, Rate = 3.",
        P + ": 1 call is skipped (first 2 calls are skipped).",
        P + ": Counter = 0, Rate = 3.",
        P + ": 2 call is skipped (first 2 calls are skipped).",
        P + ": Counter = 1, Rate = 3.",
        P + ": Counter = 2, Rate = 3.",
        P + ": Counter = 3, Rate = 3.",
        P + ": Counter is multiple of 3, so ADS is meant to be shown.",
        "ADS: Interstitial starts.",
        P + ": Counter = 4, Rate = 3.",
        P + ": Counter = 5, Rate = 3.",
        P + ": Counter = 6, Rate = 3.",
        P + ": Counter is multiple of 3, so ADS is meant to be shown.",
        "ADS: Interstitial starts.",
        P + ": Counter = 7, Rate = 3.",
        P + ": Counter = 8, Rate = 3.",
        P + ": Counter = 9, Rate = 3.",
        P + ": Counter is multiple of 3, so ADS is meant to be shown.",
        "ADS: Interstitial starts.",
    };
    EXPECT_EQ(adsLines(log), expected);
    // The skipped reports are part of this count: 11 here against a last counter of 9.
    EXPECT_EQ(controller.showCount(AdsEvent::SceneAndPopup), 11);
    EXPECT_EQ(describe(network())["interstitialsShown"], 3);
}

// With nothing skipped the counter starts at 1, and every whole number is a multiple of 1, so no
// report passes without an ad.
TEST_F(AdmobControllerTest, SkipZeroRateOneShowsEveryReportAtOnce) {
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}});
    seconds(0.3);
    for (int i = 1; i <= 3; ++i) {
        // A new capture on each pass keeps the expected list to one report, while the controller's
        // counter carries on from pass to pass and so equals i.
        engine::LogCapture log;
        controller.ShowEvent(AdsEvent::SceneAndPopup);
        const std::vector<std::string> expected = {
            P + ": Counter = " + std::to_string(i) + ", Rate = 1.",
            P + ": Counter is multiple of 1, so ADS is meant to be shown.",
            "ADS: Interstitial starts.",
        };
        EXPECT_EQ(adsLines(log), expected) << "report " << i;
        EXPECT_TRUE(find("AdNetwork/AdInterstitial")->activeSelf());
        closeInterstitial();
        frame();  // closing requests the next one, which loads after the latency
        // The 0.05 s on top of the latency lets the load finish. A report that came earlier would
        // find the ad still loading and lose its show.
        seconds(engine::ServiceSettings::Current().adLatency + 0.05);
    }
}

TEST_F(AdmobControllerTest, DelayRunsInGameTimeAndWaitsWhilePaused) {
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 0, 1, 2.5f}});
    seconds(0.5);  // loaded
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    // The pause begins after the report, so the delay is already pending. The 5 s that follow are
    // twice the 2.5 s delay, enough for a delay in real time to have run out.
    engine.clock().setTimeScale(0);
    seconds(5);
    EXPECT_FALSE(find("AdNetwork/AdInterstitial")->activeSelf()) << "a paused game holds the delay";
    engine.clock().setTimeScale(1);
    // The paused stretch counts for nothing: 2.4 s of game time is still short of 2.5 s, and the
    // next 0.2 s brings it to 2.6 s.
    seconds(2.4);
    EXPECT_FALSE(find("AdNetwork/AdInterstitial")->activeSelf());
    seconds(0.2);
    EXPECT_TRUE(find("AdNetwork/AdInterstitial")->activeSelf());
}

TEST_F(AdmobControllerTest, AnInterstitialStillLoadingIsNotWaitedFor) {
    // The latency has to be set before the controller is made, because its start routine requests
    // the first load. The two frames of that routine are far shorter than 1 s, so the report below
    // meets a load in flight.
    engine::ServiceSettings::Current().adLatency = 1.0;
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}});
    engine::LogCapture log;
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    EXPECT_TRUE(log.contains("ADS: Interstitial is null or not yet loaded."));
    EXPECT_EQ(describe(controller)["interstitialLoads"], 1) << "a load in flight is not restarted";
    seconds(1.1);
    EXPECT_FALSE(find("AdNetwork/AdInterstitial")->activeSelf()) << "the lost occurrence stays lost";
    // This show proves that the ad did load in the meantime, so its absence above comes from the
    // dropped report and not from a failed load.
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    EXPECT_TRUE(find("AdNetwork/AdInterstitial")->activeSelf());
}

TEST_F(AdmobControllerTest, AFailedLoadIsRequestedAgainWhenAnAdIsDue) {
    // At a fill rate of 0 the load requested by the start routine fails, which the half second
    // below gives it time to do.
    engine::ServiceSettings::Current().adFillRate = 0;
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}});
    seconds(0.5);
    EXPECT_EQ(describe(controller)["interstitial"], "failed");
    // The fill rate goes back up before the report, since the report itself sends the new request.
    engine::ServiceSettings::Current().adFillRate = 1;
    controller.ShowEvent(AdsEvent::SceneAndPopup);  // nothing to show: asks again
    EXPECT_EQ(describe(controller)["interstitialLoads"], 1);
    EXPECT_EQ(describe(controller)["interstitial"], "loading");
    seconds(0.5);
    // The report that triggered the reload is not made good later; it takes another one to show
    // the ad.
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    EXPECT_TRUE(find("AdNetwork/AdInterstitial")->activeSelf());
}

TEST_F(AdmobControllerTest, AShownInterstitialLeavesTimeScaleAndAudioPauseAsItFoundThem) {
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}});
    seconds(0.5);
    // Half speed instead of the usual 1 makes the check meaningful: code that simply reset the
    // scale to 1 on closing would fail it.
    engine.clock().setTimeScale(0.5);
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    EXPECT_EQ(engine.clock().timeScale(), 0.0);
    EXPECT_TRUE(engine::AudioListener::pause());
    closeInterstitial();
    EXPECT_EQ(engine.clock().timeScale(), 0.5);
    EXPECT_FALSE(engine::AudioListener::pause());
}

TEST_F(AdmobControllerTest, ALaterInitTrueChangesNothing) {
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}});
    seconds(0.5);
    // The controller is already running, so a second set-up would show as a second load of the
    // interstitial or the banner. Init(false) below does act at once: it takes the banner down
    // without a frame in between.
    controller.Init(true);
    frame();
    EXPECT_TRUE(controller.isEnabled);
    EXPECT_EQ(describe(controller)["interstitialLoads"], 1);
    EXPECT_EQ(describe(controller)["bannerLoads"], 1);
    EXPECT_TRUE(find("AdNetwork/AdBanner")->activeSelf());
    controller.Init(false);
    EXPECT_FALSE(controller.isEnabled);
    EXPECT_FALSE(find("AdNetwork/AdBanner")->activeSelf());
}

TEST_F(AdmobControllerTest, ARateBelowOneIsRefusedAtLoad) {
    // The capture has to be open before the controller is made, because the rule is refused while
    // the controller starts and not when an event is reported.
    engine::LogCapture log;
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 2, 0, 0}});
    EXPECT_TRUE(log.contains(P + ": Rule refused: rate 0 is below 1."));
    // A refused rule is not kept, so the report ends like one for an event without any rule, and
    // its count reads -1 instead of 1.
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    EXPECT_TRUE(log.contains(P + ": Rule is not defined!"));
    EXPECT_EQ(controller.showCount(AdsEvent::SceneAndPopup), -1);
}

TEST_F(AdmobControllerTest, AnEventWithoutARuleIsAnError) {
    auto& controller = makeController({});
    engine::LogCapture log;
    controller.ShowEvent(AdsEvent::SceneAndPopup);
    // The raw lines are compared here, not the filtered ones, so the error must be the only thing
    // logged, with no counter line before it.
    EXPECT_EQ(log.lines(), std::vector<std::string>{P + ": Rule is not defined!"});
    EXPECT_FALSE(find("AdNetwork/AdInterstitial")->activeSelf());
}

TEST_F(AdmobControllerTest, TheBannerReloadsEveryMinuteOfGameTimeUntilAdsAreRemoved) {
    auto& controller = makeController({{AdsEvent::SceneAndPopup, 2, 3, 0}});
    seconds(0.5);
    EXPECT_EQ(describe(controller)["bannerLoads"], 1);
    EXPECT_TRUE(find("AdNetwork/AdBanner")->activeSelf());
    // Together with the half second above this reaches about 60.5 s, just past the first reload
    // and far from the second.
    seconds(60);
    EXPECT_EQ(describe(controller)["bannerLoads"], 2);

    controller.RemoveAds();
    EXPECT_FALSE(find("AdNetwork/AdBanner")->activeSelf());
    EXPECT_FALSE(controller.bannerScheduleRunning());
    // 125 s would hold two more reloads if the loop were still running.
    seconds(125);
    EXPECT_EQ(describe(controller)["bannerLoads"], 2) << "the reload loop stops with the ads";
    EXPECT_FALSE(find("AdNetwork/AdBanner")->activeSelf());

    // Reports still count and log; only the show declines.
    engine::LogCapture log;
    // Five is the smallest number that reaches the refusal: with a skip of 2 and a rate of 3 the
    // fifth report brings the counter to 3, the first time an ad is due.
    for (int i = 0; i < 5; ++i) controller.ShowEvent(AdsEvent::SceneAndPopup);
    EXPECT_EQ(controller.showCount(AdsEvent::SceneAndPopup), 5);
    EXPECT_TRUE(log.contains("ADS: Disabled."));
    EXPECT_FALSE(find("AdNetwork/AdInterstitial")->activeSelf());
}

TEST_F(AdmobControllerTest, ASecondControllerRemovesItselfWithoutSettingUpTheNetworksAgain) {
    auto& first = makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}});
    seconds(0.5);
    // Taken before the second controller exists, so that any set-up it did would show as a
    // difference at the end.
    const int rewardedLoads = describe(network())["rewarded"]["loads"];
    // The first controller lives on through the scene load, which is what brings the two together.
    engine.scenes().LoadScene(1);
    frame();
    // Held through a Ref because the component is expected to destroy itself during the frames
    // below; a plain reference would then dangle, while the Ref turns false.
    engine::Ref<AdmobController> secondRef(&makeController({{AdsEvent::SceneAndPopup, 0, 1, 0}}, false));
    frames(2);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(AdmobController::Instance(), &first);
    EXPECT_EQ(describe(first)["interstitialLoads"], 1);
    EXPECT_EQ(describe(network())["rewarded"]["loads"], rewardedLoads);
}

// The settings are applied in layers to one object. A key that the later text leaves out keeps its
// earlier value, and a key that it names replaces it.
TEST(AdsSettingsTest, TheDataFolderFileOverridesTheAssetKeyByKey) {
    AdsSettings settings;
    settings.ApplyJson(R"({"bannerIdAndroid": "b", "interIdAndroid": "i", "videoIdAndroid": "v",
                          "testDevices": ["dev-1"],
                          "rules": [{"adsEvent": "SceneAndPopup", "skip": 2, "rate": 3, "delay": 0}]})",
                       "asset");
    settings.ApplyJson(R"({"interIdAndroid": "mine", "rules": [{"adsEvent": "SceneAndPopup", "skip": 0,
                          "rate": 1, "delay": 1.5}]})",
                       "data");
    EXPECT_EQ(settings.bannerIdAndroid, "b");
    EXPECT_EQ(settings.interIdAndroid, "mine");
    EXPECT_EQ(settings.testDevices, std::vector<std::string>{"dev-1"});
    // The rules list is replaced as a whole and not merged or appended to: one rule in each text
    // leaves one rule, with the later numbers.
    ASSERT_EQ(settings.rules.size(), 1u);
    EXPECT_EQ(settings.rules[0].skip, 0);
    EXPECT_EQ(settings.rules[0].rate, 1);
    EXPECT_FLOAT_EQ(settings.rules[0].delay, 1.5f);
}

// An unusable entry costs only itself. In the fourth row the valid rule 0 is kept and the bare
// number after it is reported as rule 1, counting from zero, hence one surviving rule.
TEST(AdsSettingsTest, BrokenEntriesAreReportedAndSkipped) {
    struct Case {
        const char* json;
        const char* logged;
        size_t rules;
    } cases[] = {
        {"not json", "not a JSON object", 0},
        {R"({"rules": [{"adsEvent": "Nope", "skip": 1, "rate": 1}]})", "rule 0 needs", 0},
        {R"({"rules": [{"adsEvent": "SceneAndPopup", "skip": "two", "rate": 1}]})", "rule 0 needs", 0},
        {R"({"rules": [{"adsEvent": "SceneAndPopup", "skip": 1, "rate": 1}, 7]})", "rule 1 needs", 1},
        {R"({"testDevices": "dev"})", "\"testDevices\" must be a list", 0},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        // Fresh settings for each row, so that the rule count cannot carry over from the row
        // before.
        AdsSettings settings;
        settings.ApplyJson(c.json, "f.json");
        EXPECT_TRUE(log.contains(std::string("ADS: f.json: ") + c.logged)) << c.json;
        EXPECT_EQ(settings.rules.size(), c.rules) << c.json;
    }
}

TEST(AdsSettingsTest, TheShippedSettingsHoldTheSceneAndPopupRule) {
    engine::Paths::SetAssetRoots({QDJ_SOURCE_ASSETS});
    // Pointing the data folder at a separate temporary path keeps a settings file in the usual one
    // from overriding the values under test.
    engine::Paths::SetDataFolder((std::filesystem::temp_directory_path() / "qdj-ads-settings-empty").string());
    const AdsSettings settings = AdsSettings::Load();
    ASSERT_EQ(settings.rules.size(), 1u);
    EXPECT_EQ(settings.rules[0].adsEvent, AdsEvent::SceneAndPopup);
    // Skip 2 and rate 3 put the first ad on the fifth report, the same rule that the eleven-report
    // test walks through.
    EXPECT_EQ(settings.rules[0].skip, 2);
    EXPECT_EQ(settings.rules[0].rate, 3);
    EXPECT_EQ(settings.rules[0].delay, 0.0f);
    EXPECT_FALSE(settings.interIdAndroid.empty());
}

}  // namespace
