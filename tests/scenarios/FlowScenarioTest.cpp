// The way through the screens, through the real program: a first start on the consent window,
// OK to the start screen, later starts straight on, the back key, Play to the play screen
// behind the fader and the menu button back, the main text's order by language, and links.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using FlowRun = scenario::Run;

// Runs a script with the given data folder (a fresh one when empty), as a first start would:
// no --scene, so the program opens on the consent scene.
FlowRun run(const std::string& script, std::string data = "", std::vector<std::string> extra = {}) {
    scenario::Options options;
    options.args = std::move(extra);
    options.data = std::move(data);
    return scenario::RunScript(script, std::move(options));
}

// The dump's entries, as every scenario suite reads them.
constexpr auto& object = scenario::Object;

int sceneOf(const json& dump) { return dump["scenes"][0]["index"].get<int>(); }

const char* kWindow = "Canvas/PolicyView/WindowLandscape";

// A data folder in which the policy was accepted.
std::string acceptedData() {
    const FlowRun first = run("frames 2\ntap Canvas/PolicyView/WindowLandscape/OkButton\nframes 2\n");
    return first.data;
}

TEST(ScreenFlow, FirstStartShowsTheConsentWindowAndOkMovesOnToTheStartScreen) {
    const FlowRun r = run(std::string("wait 1\ndump before.json\nexpect ") + kWindow +
                      " active\ntap Canvas/PolicyView/WindowLandscape/OkButton\nframes 1\ndump after.json\n");
    const json before = r.dump("before.json");
    EXPECT_EQ(sceneOf(before), 0);
    EXPECT_FALSE(before["prefs"].contains("PrivacyPolicyAccepted"));
    const json after = r.dump("after.json");
    EXPECT_EQ(sceneOf(after), 1);
    EXPECT_EQ(after["prefs"]["PrivacyPolicyAccepted"], 1);
    EXPECT_EQ(object(after, "Canvas/PlayButton")["activeInHierarchy"], true);

    // The next start passes straight on: the start screen from the first frame's end.
    const FlowRun next = run("frames 1\ndump first.json\n", r.data);
    const json first = next.dump("first.json");
    EXPECT_EQ(sceneOf(first), 1);
    EXPECT_EQ(first["prefs"]["PrivacyPolicyAccepted"], 1);
}

TEST(ScreenFlow, TheBackKeyOnTheConsentWindowQuitsStoringNothing) {
    const FlowRun r = run("wait 0.5\nkey back\nframes 1\nlog still-running\n");
    EXPECT_EQ(r.result.exitCode, 0);
    EXPECT_EQ(scenario::LogCount(r, "still-running"), 0) << "the program should have quit at the back key";
    // What the store holds after the run.
    const FlowRun check = run("frames 1\ndump prefs.json\n", r.data);
    const json prefs = check.dump("prefs.json");
    EXPECT_EQ(sceneOf(prefs), 0);
    EXPECT_FALSE(prefs["prefs"].contains("PrivacyPolicyAccepted"));
}

TEST(ScreenFlow, PlayReachesThePlayScreenBehindTheFaderAndTheMenuButtonReturns) {
    const std::string data = acceptedData();
    const FlowRun r = run(
        "frames 2\n"
        "tap Canvas/PlayButton\n"
        "dump fading.json\n"
        "tap Canvas/MoreGamesButton\n"  // under the cover: not pressed
        "wait 1.5\n"
        "dump play.json\n"
        "wait 0.5\n"
        "tap Canvas/MenuButton\n"
        "wait 1.5\n"
        "dump menu.json\n",
        data);
    const json fading = r.dump("fading.json");
    EXPECT_EQ(sceneOf(fading), 1);
    EXPECT_EQ(object(fading, "InterScreen")["components"]["InterScreen"]["blocking"], true);
    const json play = r.dump("play.json");
    EXPECT_EQ(sceneOf(play), 2);
    EXPECT_EQ(object(play, "InterScreen")["components"]["InterScreen"]["blocking"], false);
    const json menu = r.dump("menu.json");
    EXPECT_EQ(sceneOf(menu), 1);
    EXPECT_TRUE(menu["browser"]["requests"].empty()) << "a tap under the cover reached a button";

    // One load-time line and one advertising report per move.
    EXPECT_EQ(scenario::LogCount(r, "SCENE: Loading time: "), 2);
    EXPECT_EQ(scenario::LogCount(r, "ADS: \"SceneAndPopup\": Counter = "), 2);
    EXPECT_TRUE(std::regex_search(r.log(), std::regex("SCENE: Loading time: \\d+ ms\\.")));
    // One fader only, kept across the loads.
    int faders = 0;
    for (const auto& o : menu["objects"])
        if (o["path"] == "InterScreen") ++faders;
    EXPECT_EQ(faders, 1);
}

TEST(ScreenFlow, BackKeyGoesBackToTheMenuQuitsThereAndIsIgnoredDuringAMove) {
    const std::string data = acceptedData();
    const FlowRun r = run(
        "frames 2\n"
        "tap Canvas/PlayButton\n"
        "key back\n"  // during the fade-in: ignored
        "frames 1\n"
        "wait 1.5\n"
        "dump play.json\n"
        "key back\n"  // on the play screen: back to the menu
        "frames 1\n"
        "wait 1.5\n"
        "dump menu.json\n"
        "key back\n"  // on the menu: quits
        "frames 2\n"
        "log still-running\n",
        data);
    EXPECT_EQ(sceneOf(r.dump("play.json")), 2);
    EXPECT_EQ(sceneOf(r.dump("menu.json")), 1);
    EXPECT_EQ(scenario::LogCount(r, "still-running"), 0);
    EXPECT_EQ(scenario::LogCount(r, "SCENE: Loading time: "), 2);
}

TEST(ScreenFlow, TheStartScreensLinksOpenOnlyTheirPages) {
    const std::string data = acceptedData();
    const FlowRun r = run("frames 2\ntap Canvas/MoreGamesButton\ntap Canvas/PrivacyButton\ndump links.json\n", data);
    EXPECT_EQ(r.dump("links.json")["browser"]["requests"],
              json::array({"https://quorvix.example/games", "https://quorvix.example/privacy"}));
    EXPECT_EQ(scenario::LogCount(r, "Browser: open https://quorvix.example/games"), 1);
}

TEST(ScreenFlow, MainTextOrderFollowsTheShownLanguage) {
    struct Case {
        const char* language;
        std::regex order;
    } cases[] = {
        // The sentence, one space, the link.
        {"German", std::regex("^[^<].* <link=https://quorvix\\.example/privacy><#0099ff>.*</color></link>$")},
        // The link, then the sentence at once.
        {"Japanese", std::regex("^<link=https://quorvix\\.example/privacy><#0099ff>.*</color></link>[^ ].*$")},
        // No Korean texts: the English ones, in English order.
        {"Korean", std::regex("^(<noparse>)?We use data.* <link=https://quorvix\\.example/privacy>.*</link>$")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const FlowRun r = run("frames 2\ndump text.json\n", "", {"--lang", c.language});
        const json d = r.dump("text.json");
        const json& main = object(d, std::string(kWindow) + "/MainText");
        const std::string markup = main["components"]["RichText"]["text"];
        EXPECT_TRUE(std::regex_match(markup, c.order)) << markup;
    }
}

// The link's centre on screen, from a dump.
std::pair<double, double> linkCentre(const json& dump) {
    const json& opener = object(dump, std::string(kWindow) + "/MainText")["components"]["LinkOpener"];
    for (const auto& link : opener["links"])
        if (link["id"] == opener["allowedLink"]) {
            const json& r = link["rects"][0];
            return {r["x"].get<double>() + r["w"].get<double>() / 2, r["y"].get<double>() + r["h"].get<double>() / 2};
        }
    ADD_FAILURE() << "no allowed link on screen";
    return {0, 0};
}

TEST(ScreenFlow, TheLinkIsUnderlinedAndShowsPressedWhileHeld) {
    const FlowRun first = run("wait 1.5\ndump rest.json\n");
    const auto [x, y] = linkCentre(first.dump("rest.json"));
    std::ostringstream script;
    script << "wait 1.5\nscreenshot rest.png\ntouch down 0 " << x << " " << y
           << "\nframes 1\ndump held.json\nscreenshot held.png\ntouch up 0\nframes 1\ndump up.json\n";
    const FlowRun r = run(script.str());
    const auto pressed = [&](const std::string& name) {
        const json dump = r.dump(name);
        return object(dump, std::string(kWindow) + "/MainText")["components"]["LinkOpener"]["pressedLink"];
    };
    EXPECT_EQ(pressed("held.json"), 0);
    EXPECT_EQ(pressed("up.json"), -1);

    // The link's first run, in the picture: some row across its lower part is nearly all the
    // link's blue (the underline), and holding it darkens it.
    const json heldDump = r.dump("held.json");
    const json& opener = object(heldDump, std::string(kWindow) + "/MainText")["components"]["LinkOpener"];
    const json& rect = opener["links"][0]["rects"][0];
    const int x0 = static_cast<int>(rect["x"].get<double>()), w = static_cast<int>(rect["w"].get<double>());
    const int y0 = static_cast<int>(rect["y"].get<double>()), h = static_cast<int>(rect["h"].get<double>());
    const scenario::Picture rest = scenario::Picture::Load(r.folder + "/rest.png");
    const scenario::Picture held = scenario::Picture::Load(r.folder + "/held.png");
    const auto blue = [](const uint8_t* p) { return p[2] > 120 && p[2] > p[0] + 60; };
    int bestRow = 0;
    for (int row = y0; row < y0 + h / 3; ++row) {
        int count = 0;
        for (int col = x0 + 2; col < x0 + w - 2; ++col) count += blue(rest.At(col, row));
        bestRow = std::max(bestRow, count);
    }
    EXPECT_GT(bestRow, (w - 4) * 9 / 10) << "no underline under the link";
    long restSum = 0, heldSum = 0;
    for (int row = y0; row < y0 + h; ++row)
        for (int col = x0; col < x0 + w; ++col) {
            restSum += rest.At(col, row)[2];
            heldSum += held.At(col, row)[2];
        }
    EXPECT_LT(heldSum, restSum * 9 / 10) << "a held link looks the same";
}

TEST(ScreenFlow, ALinkWithAnotherSchemeInATranslationIsNeverOpened) {
    // Assets whose English main text tries to bring a link of its own.
    const std::string assets = MakeTempFolder() + "/assets";
    fs::copy(QDJ_SOURCE_ASSETS, assets, fs::copy_options::recursive);
    std::string xml = ReadFile(assets + "/Localization.xml");
    const std::string from = "EN=\"We use data";
    const size_t at = xml.find(from);
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, from.size(),
                "EN=\"&lt;link=file:///etc/passwd&gt;Open me&lt;/link&gt; &lt;link=javascript:alert(1)&gt;or me&lt;/link&gt; We use data");
    WriteFile(assets + "/Localization.xml", xml);

    const FlowRun look = run("frames 2\ndump look.json\n", "", {"--assets", assets});
    const json d = look.dump("look.json");
    const json& main = object(d, std::string(kWindow) + "/MainText")["components"];
    EXPECT_EQ(main["LinkOpener"]["links"].size(), 1u) << "a translation added a link";
    EXPECT_NE(main["RichText"]["plainText"].get<std::string>().find("<link=file:///etc/passwd>Open me</link>"),
              std::string::npos)
        << "the translated text is shown as written";

    // Taps on the shown text of the would-be links, then on the real one.
    const auto [x, y] = linkCentre(d);
    const json& rect = object(d, std::string(kWindow) + "/MainText")["rect"];
    std::ostringstream script;
    script << "frames 2\n";
    for (double fx : {0.1, 0.3, 0.5})
        script << "touch down 0 " << rect["x"].get<double>() + fx * rect["w"].get<double>() << " "
               << rect["y"].get<double>() + 0.8 * rect["h"].get<double>() << "\nframes 1\ntouch up 0\nframes 1\n";
    script << "touch down 0 " << x << " " << y << "\nframes 1\ntouch up 0\nframes 1\ndump opened.json\n";
    const FlowRun taps = run(script.str(), "", {"--assets", assets});
    EXPECT_EQ(taps.dump("opened.json")["browser"]["requests"], json::array({"https://quorvix.example/privacy"}));
    EXPECT_EQ(scenario::LogCount(taps, "file:///etc/passwd ("), 0);
    EXPECT_EQ(scenario::LogCount(taps, "Browser: open javascript"), 0);
}

}  // namespace
