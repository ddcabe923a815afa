// The back key belongs to whatever is on top, through the real program: each overlay (a house
// ad after a move to either screen, the rewarded video, the storage-permission dialog, each
// popup) takes one release while it is up and closes, and nothing under it moves: the screen,
// the popup below, the decks and the advertising count stay as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

using nlohmann::json;

namespace {

// Every report shows an interstitial, at once, and ads load without delay.
const std::string kEveryReportShowsAnAd =
    R"({"rules": [{"adsEvent": "SceneAndPopup", "skip": 0, "rate": 1, "delay": 0}]})";

struct OverlayCase {
    const char* name;
    std::vector<std::string> args;
    bool everyReportShowsAnAd;
    std::string setup;    // brings the overlay up
    std::string overlay;  // active while it is up
    std::string under;    // what is beneath it: still active after the press
    int scene;            // the screen that stays
};

const std::string kPlayDeck = "frames 3\ntap Canvas/DiscLeft/PlayStop\nwait 0.3\n";
const std::string kOpenCollection = "frames 3\ntap Canvas/DiscLeft/Collection\nwait 0.5\n";
const std::string kOfferGenre = kOpenCollection + "tap \"Canvas/CollectionPopup/Drum & Bass/Main\"\nwait 0.5\n";

const std::vector<OverlayCase>& cases() {
    static const std::vector<OverlayCase> all = {
        {"the house ad after the move to the play screen", {"--scene", "1"}, true,
         "frames 3\ntap Canvas/PlayButton\nwait 2\n", "AdNetwork/AdInterstitial", "Canvas/DiscLeft", 2},
        {"the house ad after the move to the start screen", {"--scene", "2"}, true,
         "frames 3\ntap Canvas/MenuButton\nwait 2\n", "AdNetwork/AdInterstitial", "Canvas/PlayButton", 1},
        {"the rewarded video", {"--scene", "2"}, false, kOfferGenre + "tap Canvas/UnlockGenrePopup/Yes\nframes 3\n",
         "AdNetwork/AdOverlay", "Canvas/CollectionPopup", 2},
        {"the storage-permission dialog", {"--scene", "2", "--permission", "ask"}, false,
         kPlayDeck + "tap Canvas/RecButton\nframes 2\n", "PermissionDialog", "Canvas/RecButton", 2},
        {"the collection popup", {"--scene", "2"}, false, kOpenCollection, "Canvas/CollectionPopup",
         "Canvas/DiscLeft", 2},
        {"the genre unlock offer", {"--scene", "2"}, false, kOfferGenre, "Canvas/UnlockGenrePopup",
         "Canvas/CollectionPopup", 2},
        {"the effect unlock offer", {"--scene", "2"}, false, "frames 3\ntap Canvas/Effects/Pad11\nwait 0.5\n",
         "Canvas/UnlockEffectPopup", "Canvas/DiscLeft", 2},
        {"the list of keys", {"--scene", "2"}, false, "frames 3\nkey question\nwait 0.5\n", "Canvas/HelpOverlay/Panel",
         "Canvas/DiscLeft", 2},
    };
    return all;
}

bool active(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o["activeInHierarchy"].get<bool>();
    return false;  // gone (the permission dialog is destroyed when answered)
}

int reports(const json& dump) {
    for (const auto& o : dump["objects"])
        if (o["path"] == "AdmobController") return o["components"]["AdmobController"]["rules"][0]["showCount"];
    return -1;
}

TEST(BackKey, EveryOverlayTakesTheBackKeyWhileItIsUpAndOnlyIt) {
    for (const OverlayCase& c : cases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--ad-latency", "0"});
        const std::string script = c.setup + "dump before.json\nkey back\nwait 0.5\ndump after.json\n";
        scenario::Options options;
        options.args = args;
        // The rule lives in the data folder: written before the program starts.
        if (c.everyReportShowsAnAd)
            options.prepare = [](const std::string& data) { WriteFile(data + "/AdsSettings.json", kEveryReportShowsAnAd); };
        const scenario::Run run = scenario::RunScript(script, std::move(options));
        ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
        const json before = run.dump("before.json");
        const json after = run.dump("after.json");
        ASSERT_TRUE(active(before, c.overlay)) << "the overlay is not up";
        ASSERT_TRUE(active(before, c.under));
        EXPECT_FALSE(active(after, c.overlay)) << "the back key did not close the overlay";
        EXPECT_TRUE(active(after, c.under)) << "the back key reached what is beneath the overlay";
        EXPECT_EQ(after["scenes"][0]["index"], c.scene);
        EXPECT_EQ(reports(after), reports(before)) << "a move was started under the overlay";
        EXPECT_EQ(after["timeScale"], 1.0);
    }
}

TEST(BackKey, TheBackKeyOnThePermissionDialogAnswersDenyWithAToastAndTheMixPlaysOn) {
    const scenario::Run run = scenario::RunScript(kPlayDeck +
                                                      "tap Canvas/RecButton\nframes 2\nexpect PermissionDialog active\n"
                                                      "key back\nframes 3\ndump dump.json\n",
                                                  {"--scene", "2", "--permission", "ask"});
    const json d = run.dump("dump.json");
    EXPECT_EQ(d["scenes"][0]["index"], 2);
    EXPECT_EQ(scenario::Component(d, "Canvas/DiscLeft", "DiscPanel")["isPlaying"], true);
    EXPECT_EQ(scenario::Component(d, "Canvas", "RecordingUnit")["IsRecording"], false);
    EXPECT_EQ(scenario::Component(d, "Canvas", "RecordingUnit")["lastToast"], "permission_denied");
    EXPECT_EQ(scenario::Component(d, "ToastOverlay", "ToastOverlay")["text"],
              "Recording needs access to storage. Tap record again to allow it.");
}

TEST(BackKey, WithTheAdClosedTheNextPressReachesTheScreen) {
    // From the start screen: the ad takes the first press, the screen the second (it quits).
    scenario::Options options;
    options.args = {"--scene", "2", "--ad-latency", "0"};
    options.prepare = [](const std::string& data) { WriteFile(data + "/AdsSettings.json", kEveryReportShowsAnAd); };
    const scenario::Run run = scenario::RunScript(
        "frames 3\ntap Canvas/MenuButton\nwait 2\nexpect AdNetwork/AdInterstitial active\nkey back\nwait 0.5\n"
        "log after-the-ad\nkey back\nframes 2\nlog still-running\n",
        std::move(options));
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(scenario::LogCount(run, "after-the-ad"), 1);
    EXPECT_EQ(scenario::LogCount(run, "still-running"), 0) << "the start screen's back key should quit";
}

}  // namespace
