// Sharing, toasts and the simulated ad network through the real program: scenario scripts run
// headless and checked through the state dump and the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

using nlohmann::json;

namespace {

using ScriptRun = scenario::Run;

// Runs a script in a fresh folder; `prepare` may fill the data folder first.
ScriptRun runScript(const std::string& script, std::vector<std::string> args,
                    const std::function<void(const std::string& data)>& prepare = {}) {
    scenario::Options options;
    options.args = std::move(args);
    // RunScript creates the data folder only when prepare is set. The empty function stands in for
    // a missing one, so the folder exists before the program starts in every run made here.
    options.prepare = prepare ? prepare : [](const std::string&) {};
    return scenario::RunScript(script, std::move(options));
}

// The result is a reference into the dump, so tests that keep it hold the dump in a named variable
// first. The component must be on the object, since a const json does not add a missing key.
constexpr auto& component = scenario::Component;

// A missing object is a failure of its own. The returned false alone would let EXPECT_FALSE pass
// for a path that is misspelt or gone.
bool active(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return o["activeInHierarchy"].get<bool>();
    ADD_FAILURE() << "no object " << path;
    return false;
}

// Asks without reporting a failure, for objects that may rightly be absent.
bool exists(const json& dump, const std::string& path) {
    for (const auto& o : dump["objects"])
        if (o["path"] == path) return true;
    return false;
}

TEST(Services, AShareRequestIsRecordedWithItsExactTextAndFile) {
    // Only the file's name is checked afterwards, so three letters do for the MP3. It is written
    // before the program starts.
    const ScriptRun run = runScript("frames 2\ntap Canvas/ShareText\ntap Canvas/ShareAudio\nframes 2\ndump dump.json\n",
                              {"--test-scene", "services", "--store-link", "https://example.org/get?app=qdj&x=1"},
                              [](const std::string& data) { WriteFile(data + "/effect.mp3", "mp3"); });
    const json d = run.dump();
    const json& share = component(d, "Share", "Share");
    ASSERT_EQ(share["requests"].size(), 2u);
    // The link's ?, & and = have to arrive as given on the command line, without any escaping.
    const std::string text = "Listen to my mix! #quorvixplay https://example.org/get?app=qdj&x=1";
    EXPECT_EQ(share["requests"][0]["text"], text);
    EXPECT_TRUE(share["requests"][0]["files"].empty());
    EXPECT_EQ(share["requests"][1]["text"], text);
    ASSERT_EQ(share["requests"][1]["files"].size(), 1u);
    // The data folder is a fresh one in each run, so only the last part of the path can be
    // compared.
    EXPECT_EQ(std::filesystem::path(share["requests"][1]["files"][0].get<std::string>()).filename(), "effect.mp3");
    EXPECT_GT(share["requests"][1]["time"].get<double>(), 0.0);
    EXPECT_TRUE(share["requests"][1]["savedTo"].empty()) << "headless: recorded only";
}

TEST(Services, TwoToastsInOneFrameShowOneAfterTheOther) {
    // The dumps come just after the tap, 2 s later and 4.1 s later: the first toast, the second
    // toast, and none.
    const ScriptRun run = runScript("frames 2\ntap Canvas/Toasts\nframes 2\ndump first.json\nwait 2\ndump second.json\n"
                              "wait 2.1\ndump after.json\n",
                              {"--test-scene", "services"});
    const json first = run.dump("first.json");
    EXPECT_TRUE(active(first, "ToastOverlay/Toast"));
    EXPECT_EQ(component(first, "ToastOverlay", "ToastOverlay")["text"], "First toast");
    // The second toast must wait in the queue, neither replacing the first nor getting lost.
    EXPECT_EQ(component(first, "ToastOverlay", "ToastOverlay")["queued"], json::array({"Second toast"}));
    EXPECT_EQ(component(first, "Auto_ToastMessage", "ToastMessage")["onScreen"], "First toast");
    const json second = run.dump("second.json");
    EXPECT_EQ(component(second, "ToastOverlay", "ToastOverlay")["text"], "Second toast");
    // By now the overlay object exists, so active can ask for it without adding a failure of its
    // own.
    EXPECT_FALSE(active(run.dump("after.json"), "ToastOverlay/Toast"));
}

TEST(Services, TheBannerShowsAHouseAdAtTheBottomOrNothingWhenUnfilled) {
    const ScriptRun filled = runScript("wait 1\ndump dump.json\n", {"--scene", "2"});
    const json d = filled.dump();
    EXPECT_TRUE(active(d, "AdNetwork/AdBanner"));
    // component returns only a component, while the rect belongs to the object itself, so the
    // objects are searched here. A missing banner has already failed in the check above.
    for (const auto& o : d["objects"])
        if (o["path"] == "AdNetwork/AdBanner") {
            // The dump's rects count y up from the bottom of the screen, so 0 is the lower edge.
            EXPECT_EQ(o["rect"]["y"], 0.0);
            EXPECT_EQ(o["rect"]["h"], 60.0);
            EXPECT_EQ(o["rect"]["w"], 640.0);
        }
    EXPECT_EQ(component(d, "AdmobController", "AdmobController")["banner"], "loaded");
    EXPECT_NE(component(d, "AdNetwork", "SimulatedAdNetwork")["bannerText"].get<std::string>().find("Quorvix DJ · "),
              std::string::npos);

    const ScriptRun unfilled = runScript("wait 1\nexpect-log \"ADS: Banner LoadAd FAILED.\"\ndump dump.json\n",
                                   {"--scene", "2", "--ad-fill-rate", "0"});
    // Without a fill the banner object is still in the dump, only inactive; were it gone, active
    // would report that as a failure.
    EXPECT_FALSE(active(unfilled.dump(), "AdNetwork/AdBanner"));
}

TEST(Services, AdSettingsInTheDataFolderOverrideTheShippedOnes) {
    // The file names just one ad unit and one rule. The rule's rate of 0 is out of range on
    // purpose, so that one run shows both the merging of keys and the refusal of a rule.
    const ScriptRun run = runScript("wait 0.5\ndump dump.json\n", {"--scene", "2"}, [](const std::string& data) {
        WriteFile(data + "/AdsSettings.json",
                  R"({"interIdAndroid": "my-unit", "rules": [{"adsEvent": "SceneAndPopup", "skip": 0, "rate": 0}]})");
    });
    const json d = run.dump();
    const json& ads = component(d, "AdmobController", "AdmobController");
    EXPECT_EQ(ads["interId"], "my-unit");
    EXPECT_EQ(ads["bannerId"], "house-banner-bottom") << "the other keys stay as shipped";
    // A refused rule stays in the list and is marked as not in force, so index 0 can be read.
    EXPECT_EQ(ads["rules"][0]["inForce"], false);
    EXPECT_NE(ReadFile(run.data + "/quorvix-dj.log").find("Rule refused: rate 0 is below 1."), std::string::npos);
}

// Opens the left deck's collection and asks for the locked Drum & Bass row's video.
const std::string kOfferVideo =
    "frames 3\n"
    "tap Canvas/DiscLeft/Collection\n"
    "wait 0.5\n"
    "expect \"Canvas/CollectionPopup/Drum & Bass/Lock\" active\n"
    "tap \"Canvas/CollectionPopup/Drum & Bass/Main\"\n"
    "wait 0.5\n"
    "expect Canvas/UnlockGenrePopup active\n"
    "tap Canvas/UnlockGenrePopup/Yes\n";

// Works only on a dump taken while the collection is open, because the rows go when it closes.
// Paths with spaces need quotes in a script but not here.
const json& row(const json& dump, const std::string& genre) {
    return component(dump, "Canvas/CollectionPopup/" + genre, "GenreCollectionItem");
}

TEST(RewardedUnlock, AWatchedVideoUnlocksTheGenreForGood) {
    // With a video of one second, Close is still hidden after two frames. The wait of 1.1 s passes
    // the end, where Skip goes and Close can be tapped.
    const ScriptRun run = runScript(kOfferVideo +
                                        "frames 2\n"
                                        "expect AdNetwork/AdOverlay active\n"
                                        "expect AdNetwork/AdOverlay/Close inactive\n"
                                        "wait 1.1\n"
                                        "expect AdNetwork/AdOverlay/Skip inactive\n"
                                        "tap AdNetwork/AdOverlay/Close\n"
                                        "frames 2\n"
                                        "dump dump.json\n",
                                    {"--scene", "2", "--ad-video-seconds", "1"});
    const json d = run.dump();
    // Preferences hold the lock as text, so the comparison is with the string "False" and not with
    // a boolean.
    EXPECT_EQ(d["prefs"]["GenreLock_dnb"], "False");
    EXPECT_EQ(row(d, "Drum & Bass")["isLocked"], false);
    // Unlocking only makes the genre available; the deck keeps the one it had.
    EXPECT_EQ(row(d, "Drum & Bass")["isSelected"], false);
    EXPECT_TRUE(active(d, "Canvas/CollectionPopup/Drum & Bass/Play"));
    EXPECT_FALSE(active(d, "Canvas/CollectionPopup/Drum & Bass/Lock"));
    // Time has to run at normal speed again once the ad has closed.
    EXPECT_EQ(d["timeScale"], 1.0);

    // Still open after a restart.
    ProgramRun again;
    // The second start shares the data folder, which is what carries the unlock over. It opens the
    // collection from the right deck, so the unlock must not depend on the deck that asked for it.
    WriteFile(run.folder + "/again.scn", "frames 3\ntap Canvas/DiscRight/Collection\nwait 0.5\ndump again.json\n");
    // Built by hand instead of through RunScript, which would make a new folder: this way
    // again.json lands in run.folder, where run.dump looks for it.
    again.args = {"--script", run.folder + "/again.scn", "--data-dir", run.data, "--scene", "2"};
    again.workingDirectory = run.folder;
    // Stops the test when the second run fails, since the dump read next might then not exist.
    ASSERT_EQ(RunProgram(again).exitCode, 0);
    const json after = run.dump("again.json");
    EXPECT_EQ(row(after, "Drum & Bass")["isLocked"], false);
    EXPECT_TRUE(active(after, "Canvas/CollectionPopup/Drum & Bass/Play"));
    EXPECT_EQ(row(after, "Trance")["isLocked"], true) << "only that genre";
}

TEST(RewardedUnlock, ASkippedVideoShowsTheSkippedToastAndStaysLocked) {
    // No video length is given here, and Skip is tapped two frames after the offer is accepted,
    // while the video still runs.
    const ScriptRun run = runScript(kOfferVideo +
                                        "frames 2\n"
                                        "tap AdNetwork/AdOverlay/Skip\n"
                                        "frames 2\n"
                                        "dump dump.json\n",
                                    {"--scene", "2"});
    const json d = run.dump();
    EXPECT_EQ(component(d, "ToastOverlay", "ToastOverlay")["text"], "The video was skipped, so nothing was unlocked.");
    // A skip writes nothing at all; the key is absent rather than stored as "True".
    EXPECT_FALSE(d["prefs"].contains("GenreLock_dnb"));
    EXPECT_EQ(row(d, "Drum & Bass")["isLocked"], true);
    EXPECT_TRUE(active(d, "Canvas/CollectionPopup/Drum & Bass/Lock"));
    EXPECT_EQ(component(d, "RewardedAds", "RewardedAds")["results"], json::array({"Skipped"}));
    EXPECT_EQ(d["timeScale"], 1.0);
}

TEST(RewardedUnlock, TheBackKeyDuringTheVideoSkipsItAndLeavesTheCollectionOpen) {
    const ScriptRun run = runScript(kOfferVideo +
                                        "frames 2\n"
                                        "expect AdNetwork/AdOverlay active\n"
                                        "key back\n"
                                        "frames 2\n"
                                        "dump dump.json\n",
                                    {"--scene", "2"});
    const json d = run.dump();
    EXPECT_FALSE(active(d, "AdNetwork/AdOverlay"));
    // One press of the key may close only the top layer. If it also reached the popup behind the
    // overlay, the collection would be closed here.
    EXPECT_TRUE(active(d, "Canvas/CollectionPopup"));
    EXPECT_EQ(component(d, "RewardedAds", "RewardedAds")["results"], json::array({"Skipped"}));
    EXPECT_EQ(row(d, "Drum & Bass")["isLocked"], true);
}

TEST(RewardedUnlock, APlacementThatNeverFillsFailsAfterAboutOneSecond) {
    // The two dumps bracket the time limit: at 0.9 s the request is still pending, and at 1.1 s it
    // has been given up.
    const ScriptRun run = runScript(kOfferVideo +
                                        "wait 0.9\n"
                                        "dump waiting.json\n"
                                        "wait 0.2\n"
                                        "dump dump.json\n",
                                    {"--scene", "2", "--ad-fill-rate", "0"});
    const json waiting = run.dump("waiting.json");
    EXPECT_EQ(component(waiting, "RewardedAds", "RewardedAds")["videoIsRequested"], true);
    // The toast object may not exist before a first toast is shown. exists is asked first, and &&
    // then keeps active from reporting the missing object as a failure.
    EXPECT_FALSE(exists(waiting, "ToastOverlay/Toast") && active(waiting, "ToastOverlay/Toast"));
    const json d = run.dump();
    EXPECT_EQ(component(d, "RewardedAds", "RewardedAds")["videoIsRequested"], false);
    EXPECT_EQ(component(d, "ToastOverlay", "ToastOverlay")["text"],
              "No video is available right now. Please try again later.");
    EXPECT_EQ(component(d, "AdNetwork", "SimulatedAdNetwork")["rewarded"]["readyChecks"], 6);
    EXPECT_EQ(row(d, "Drum & Bass")["isLocked"], true);
    EXPECT_NE(ReadFile(run.data + "/quorvix-dj.log").find("Failed to load ADS!"), std::string::npos);
}

TEST(Collection, ARowPutsItsGenreOnTheDeckThatOpenedItAndThePadsFollowOnClose) {
    // Three dumps follow the choice: the collection just opened with a pad started before it, the
    // row chosen while the popup is still open, and the state after closing.
    const ScriptRun run = runScript("frames 3\n"
                                    "tap Canvas/Effects/Pad0\n"
                                    "frames 2\n"
                                    "tap Canvas/DiscLeft/Collection\n"
                                    "wait 0.5\n"
                                    "dump open.json\n"
                                    "tap Canvas/CollectionPopup/Hip-Hop/Play\n"
                                    "frames 2\n"
                                    "dump chosen.json\n"
                                    "tap Canvas/CollectionPopup/Close\n"
                                    "wait 0.5\n"
                                    "dump dump.json\n",
                                    {"--scene", "2"});
    const json open = run.dump("open.json");
    // The pad was tapped before the collection opened, so its being inactive here shows that
    // opening stopped it.
    EXPECT_EQ(component(open, "Canvas/Effects/Pad0", "EffectView")["IsActive"], false) << "pads stop with the decks";
    EXPECT_EQ(component(open, "Canvas/DiscLeft", "DiscPanel")["isInCollection"], true);
    // The left deck starts on House. This gives the later check, that House is no longer selected,
    // something to differ from.
    EXPECT_EQ(row(open, "House")["isSelected"], true);
    const json chosen = run.dump("chosen.json");
    EXPECT_EQ(row(chosen, "Hip-Hop")["isSelected"], true);
    EXPECT_EQ(row(chosen, "Hip-Hop")["isPlaying"], true);
    EXPECT_EQ(row(chosen, "House")["isSelected"], false);
    EXPECT_EQ(component(chosen, "Canvas/DiscRight", "DiscPanel")["genre"], "Techno") << "only the deck that asked";
    const json d = run.dump();
    EXPECT_FALSE(active(d, "Canvas/CollectionPopup"));
    // Asks exists and not active, because the row is expected to be gone, which active would
    // report as a failure.
    EXPECT_FALSE(exists(d, "Canvas/CollectionPopup/Hip-Hop")) << "rows go with the closed collection";
    EXPECT_EQ(component(d, "Canvas/DiscLeft", "DiscPanel")["genre"], "Hip-Hop");
    EXPECT_EQ(component(d, "Canvas/DiscLeft", "DiscPanel")["isInCollection"], false);
    // The choice is stored under the side of the deck, so each deck has its own key.
    EXPECT_EQ(d["prefs"]["Genre_LEFT"], "Hip-Hop");
    // Builds without generated audio have no clips to bind.
    if (std::filesystem::exists(std::string(QDJ_GENERATED_ASSETS) + "/audio/hiphop_bass.wav")) {
        // The pad keeps a source for each side, and the left one must now hold the clip of the new
        // genre.
        EXPECT_EQ(component(d, "Canvas/Effects/Pad0", "EffectView")["sources"]["LEFT"]["clip"], "hiphop_bass");
    }
}

TEST(RewardedUnlock, OpeningTheCollectionCountsTowardsTheInterstitialRule) {
    // With skip 2 and rate 1, the first and second openings only count and the third shows the ad.
    // The Close tap of the third round then lands on the ad, so the collection is still open in
    // dump.json.
    std::string script = "frames 3\n";
    for (int i = 0; i < 3; ++i)
        script += "tap Canvas/DiscLeft/Collection\nwait 0.5\ntap Canvas/CollectionPopup/Close\nwait 0.5\n";
    script += "dump dump.json\n";
    // The house ad takes every tap until it is closed; then the collection closes as usual.
    script += "tap AdNetwork/AdInterstitial/Panel/Close\nwait 0.5\ntap Canvas/CollectionPopup/Close\nwait 0.5\n"
              "dump closed.json\n";
    const ScriptRun run = runScript(script, {"--scene", "2"}, [](const std::string& data) {
        // The delay of 0 keeps time out of the rule, so the number of openings alone decides when
        // the ad comes.
        WriteFile(data + "/AdsSettings.json",
                  R"({"rules": [{"adsEvent": "SceneAndPopup", "skip": 2, "rate": 1, "delay": 0}]})");
    });
    const json d = run.dump();
    // The two skipped openings are counted as well: 2 skipped and 1 shown make 3.
    EXPECT_EQ(component(d, "AdmobController", "AdmobController")["rules"][0]["showCount"], 3);
    EXPECT_TRUE(active(d, "AdNetwork/AdInterstitial")) << "the third opening shows the house ad";
    EXPECT_TRUE(active(d, "Canvas/CollectionPopup")) << "behind the ad";
    EXPECT_EQ(d["timeScale"], 0.0) << "the game waits behind the ad";
    const json closed = run.dump("closed.json");
    EXPECT_FALSE(active(closed, "AdNetwork/AdInterstitial"));
    EXPECT_FALSE(active(closed, "Canvas/CollectionPopup"));
    // Closing the ad must start the time again that stood at 0 behind it.
    EXPECT_EQ(closed["timeScale"], 1.0);
    const std::string log = ReadFile(run.data + "/quorvix-dj.log");
    EXPECT_NE(log.find("ADS: \"SceneAndPopup\": 2 call is skipped (first 2 calls are skipped)."), std::string::npos);
    EXPECT_NE(log.find("ADS: Interstitial starts."), std::string::npos);
}

}  // namespace

namespace {

// A rectangle given by one corner and its size, in the dump's units and with y pointing up.
struct Box {
    double x, y, w, h;
    // The comparisons are strict, so boxes that only touch do not overlap: one from x 0 to 10 and
    // one that starts at x 10 are apart, because 10 < 10 is false.
    bool Overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};
// get<double> throws when a value is not a number, so a malformed rect ends the test instead of
// passing as an empty box.
Box boxOf(const json& rect) {
    return {rect["x"].get<double>(), rect["y"].get<double>(), rect["w"].get<double>(), rect["h"].get<double>()};
}

TEST(Toasts, ALongToastGrowsItsPanelAndHidesNoControlOfThePlayScreen) {
    // Wide, 4:3 and upright screens, since the free room beside the controls differs with the
    // shape.
    for (const char* size : {"1920x1080", "1280x720", "800x600", "720x1280"}) {
        // Adds the size to each failure message; the checks are the same in every round and could
        // not be told apart otherwise.
        SCOPED_TRACE(size);
        // A denied permission's toast: two or three lines in German.
        const ScriptRun run = runScript("frames 3\ntap Canvas/DiscLeft/PlayStop\nframes 2\ntap Canvas/RecButton\n"
                                        "frames 3\ndump dump.json\n",
                                        {"--scene", "2", "--permission", "deny", "--lang", "German", "--size", size});
        const json d = run.dump();
        // Without a visible toast there is nothing to measure, so this ends the whole test and not
        // just the round.
        ASSERT_TRUE(active(d, "ToastOverlay/Toast"));
        Box toast{}, text{};
        for (const auto& o : d["objects"]) {
            if (o["path"] == "ToastOverlay/Toast") toast = boxOf(o["rect"]);
            if (o["path"] == "ToastOverlay/Toast/Text") text = boxOf(o["rect"]);
        }
        // The panel holds three lines of its 30-unit type: well over one line's 84 units.
        const double scale = toast.w / 900.0;
        // The panel is 900 units wide, so scale is the number of pixels in a unit. A panel 600
        // pixels wide gives 0.667 and must be taller than 80 pixels, where a panel for one line
        // would have 56.
        EXPECT_GT(toast.h, 120 * scale) << "the panel did not grow with its text";
        // With y pointing up, y + h is the top edge: the text may not stick out above its panel.
        EXPECT_LE(text.y + text.h, toast.y + toast.h);
        for (const auto& o : d["objects"]) {
            // Hidden controls cannot be covered, and an object without a rect has no place on the
            // screen to compare.
            if (!o["activeInHierarchy"].get<bool>() || !o.contains("rect")) continue;
            const std::string path = o["path"];
            // rfind with start 0 can match only at the beginning, so this is a prefix test. It
            // leaves out the toast's own objects and the ad banner, which lie outside Canvas.
            if (path.rfind("Canvas/", 0) != 0) continue;
            // Labels and pictures may lie under the toast; only what the player taps or drags has
            // to stay free.
            if (!o["components"].contains("Button") && !o["components"].contains("Slider")) continue;
            EXPECT_FALSE(toast.Overlaps(boxOf(o["rect"]))) << "the toast covers " << path;
        }
    }
}

}  // namespace
