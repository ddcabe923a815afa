// Popups through the real program (--test-scene popups): timing and the touch blocker, the
// back key closing popups in stack order, and a popup closed by its own button.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "scenarios/ScenarioSupport.h"

using nlohmann::json;
using scenario::Component;
using scenario::Object;
using scenario::PixelRect;

namespace {

// The panel, not the popup around it, is what these tests look up: it carries the PopupTombstone
// component, and it becomes inactive when the popup is hidden.
const char* kPanelA = "Canvas/PopupA/Panel";
const char* kPanelB = "Canvas/PopupB/Panel";

// Puts the test scene first and the caller's options after it.
std::vector<std::string> PopupScene(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--test-scene", "popups"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

std::string repeat(const std::string& lines, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += lines;
    return out;
}

// Takes the state in the whole hierarchy, so a panel under an inactive parent counts as not shown.
bool shown(const json& d, const std::string& panel) { return Object(d, panel)["activeInHierarchy"]; }
// Measures popup A alone, the one whose movement is timed.
double panelY(const json& d) { return Object(d, kPanelA)["rect"]["y"]; }

// At 600 frames a second a movement of 0.167 s ends in its 101st frame (100 frames: 0.1667 s).
TEST(PopupScenario, ShowAndHideEachTakeTheirTimeWhileTheBlockerSwallowsTaps) {
    // One tap on a button of the moving popup and one on a button behind it, so the blocker is
    // tested both for the popup itself and for the screen below.
    const std::string taps = "tap Canvas/PopupA/Panel/Yes\ntap Canvas/OpenB\n";  // four frames
    // The frames are counted so that the dumps fall on both sides of the end. The click is frame
    // 1, the taps bring it to 97, three more make 100 (0.1667 s, still moving) and the next is 101
    // (0.1683 s, at rest). The hide repeats the same count from the tap on No.
    const std::string script =
        "tap Canvas/OpenA\ndump click.json\n" +  // clicked in the tap's second frame: the show's first
        repeat(taps, 24) + "dump showing.json\n" +  // 97 frames into the show
        "frames 3\ndump almost.json\nframes 1\ndump shown.json\n" +
        "expect-no-log \"clicked PopupA/Yes\"\nexpect-no-log \"clicked OpenB\"\nexpect-no-log \"PopupA: yes\"\n" +
        "tap Canvas/PopupA/Panel/No\ndump hide-click.json\nexpect-log \"PopupA: no\"\n" +
        repeat("tap Canvas/PopupA/Panel/Yes\ntap Canvas/PopupA/Panel/No\n", 24) + "dump hiding.json\n" +
        "frames 3\ndump almost-hidden.json\nframes 1\ndump hidden.json\n";
    const scenario::Run run = scenario::RunScript(script, PopupScene({"--fps", "600"}));
    const json click = run.dump("click.json"), showing = run.dump("showing.json"), almost = run.dump("almost.json"),
               rest = run.dump("shown.json"), hideClick = run.dump("hide-click.json"),
               hiding = run.dump("hiding.json"), almostHidden = run.dump("almost-hidden.json"),
               hidden = run.dump("hidden.json");
    // At this rate one frame is 1.67 ms, which is how closely the tests below can pin down the
    // duration.
    const double step = 1.0 / 600;

    // The show: moving and blocked until 0.167 s after its first frame began, at rest right after.
    const double showStart = click["time"].get<double>() - step;
    EXPECT_TRUE(shown(click, kPanelA));
    // The panel rises into place, so its y stays below the resting value in all three dumps.
    for (const json* d : {&click, &showing, &almost}) {
        EXPECT_EQ(Component(*d, kPanelA, "PopupTombstone")["blocker"], true);
        EXPECT_LT(panelY(*d), panelY(rest));
    }
    EXPECT_LT(almost["time"].get<double>() - showStart, 0.167);
    EXPECT_GE(rest["time"].get<double>() - showStart, 0.167);
    // Together with the line above this leaves a single frame in which the movement may end: not
    // before 0.167 s, and less than one frame after it.
    EXPECT_LT(rest["time"].get<double>() - showStart, 0.167 + step);
    EXPECT_EQ(Component(rest, kPanelA, "PopupTombstone")["blocker"], false);
    // After its first frame the panel has covered step / 0.167, about 1 percent of the way, so
    // some 99 of the 100 units remain. The tolerance of 1 covers pixel rounding.
    EXPECT_NEAR(panelY(click) + 100 * (1 - step / 0.167), panelY(rest), 1.0);  // a hundred units below

    // The hide: the same time, blocked throughout, then inactive at its resting place.
    const double hideStart = hideClick["time"].get<double>() - step;
    for (const json* d : {&hideClick, &hiding, &almostHidden}) {
        EXPECT_TRUE(shown(*d, kPanelA));
        EXPECT_EQ(Component(*d, kPanelA, "PopupTombstone")["blocker"], true);
    }
    EXPECT_LT(almostHidden["time"].get<double>() - hideStart, 0.167);
    EXPECT_FALSE(shown(hidden, kPanelA));
    EXPECT_LT(hidden["time"].get<double>() - hideStart, 0.167 + step);
    EXPECT_EQ(Component(hidden, kPanelA, "PopupTombstone")["blocker"], false);
    // The resting place must be the same after the hide as after the show; otherwise the popup
    // would drift a little with each opening.
    EXPECT_EQ(Component(hidden, kPanelA, "PopupTombstone")["positionOrigin"], Component(rest, kPanelA, "PopupTombstone")["positionOrigin"]);
    EXPECT_EQ(scenario::LogCount(run, "clicked PopupA/Yes"), 0);
    // The script taps No 25 times. Only the first, made at rest, may count; the 24 during the hide
    // must be swallowed, so the popup can't be answered twice.
    EXPECT_EQ(scenario::LogCount(run, "clicked PopupA/No"), 1);
    EXPECT_EQ(scenario::LogCount(run, "PopupA: no"), 1);
}

TEST(PopupScenario, BackPressesCloseTwoPopupsInStackOrderThenReachTheScreen) {
    // Each wait is longer than a popup's movement, so the dumps show popups at rest and no back
    // press arrives in the middle of a hide.
    const scenario::Run run = scenario::RunScript(
        "tap Canvas/OpenBoth\nwait 0.8\ndump both.json\n"
        "key back\nwait 0.3\ndump one.json\n"
        "key back\nwait 0.3\ndump none.json\nexpect-no-log \"screen: back key\"\n"
        "key back\nwait 0.3\ndump screen.json\nexpect-log \"screen: back key\"\n",
        PopupScene());
    const json both = run.dump("both.json"), one = run.dump("one.json"), none = run.dump("none.json"),
               screen = run.dump("screen.json");
    EXPECT_TRUE(shown(both, kPanelA));
    EXPECT_TRUE(shown(both, kPanelB));
    // One entry for the screen and one for each of the two popups.
    EXPECT_EQ(Component(both, "Screen", "EscapeBehaviour")["escapeStackSize"], 3);

    EXPECT_TRUE(shown(one, kPanelA));
    EXPECT_FALSE(shown(one, kPanelB));  // the newest first
    EXPECT_FALSE(shown(none, kPanelA));
    // The screen's own entry is left, so the next back press is for the screen.
    EXPECT_EQ(Component(none, "Screen", "EscapeBehaviour")["escapeStackSize"], 1);

    EXPECT_EQ(scenario::LogCount(run, "screen: back key"), 1);
    EXPECT_FALSE(shown(screen, kPanelA));
    EXPECT_FALSE(shown(screen, kPanelB));
    // Handling the press takes the screen's entry off as well, and the closed popups stay closed.
    EXPECT_EQ(Component(screen, "Screen", "EscapeBehaviour")["escapeStackSize"], 0);
}

// Closing by button has to take the popup off the escape stack too. An entry left there would use
// up the next back press on a popup that is already gone, and the screen would never hear of it.
TEST(PopupScenario, APopupClosedWithItsOwnButtonLeavesTheNextBackPressToTheScreen) {
    const scenario::Run run = scenario::RunScript(
        "tap Canvas/OpenA\nwait 0.3\ntap Canvas/PopupA/Panel/No\nwait 0.3\ndump closed.json\n"
        "expect-log \"PopupA: no\"\nexpect-no-log \"screen: back key\"\n"
        "key back\nframes 2\ndump back.json\nexpect-log \"screen: back key\"\n",
        PopupScene());
    const json closed = run.dump("closed.json"), back = run.dump("back.json");
    EXPECT_FALSE(shown(closed, kPanelA));
    EXPECT_EQ(Component(closed, kPanelA, "PopupTombstone")["onEscapeStack"], false);
    EXPECT_FALSE(shown(back, kPanelA));
}

TEST(PopupScenario, ALongMessageInEveryLanguage) {
    // Screenshots of the popup at rest; the layout test checks that each text fits its box.
    std::vector<scenario::Picture> shots;
    // Overwritten by each run, so the comparison below uses the box of the last language for all
    // the pictures. That works because the message box is in the same place whatever the text.
    PixelRect message{};
    for (const char* lang : {"English", "Russian", "ChineseSimplified", "Japanese", "German", "Portuguese"}) {
        SCOPED_TRACE(lang);
        const scenario::Run run = scenario::RunScript(
            "tap Canvas/OpenA\nwait 0.4\ndump dump.json\nscreenshot popup.png\n", PopupScene({"--lang", lang}));
        const json d = run.dump("dump.json");
        // The program logs this text when a localization key isn't found, so no label on this
        // screen may lack its entry.
        EXPECT_EQ(scenario::LogCount(run, "Не найден ключ локализации"), 0);
        EXPECT_NE(Component(d, kPanelA + std::string("/Message"), "Text")["text"], "");
        message = PixelRect::Of(Object(d, kPanelA + std::string("/Message"))["rect"]);
        shots.push_back(scenario::Picture::Load(run.folder + "/popup.png"));
        // With this variable set to a folder, a copy of each screenshot is kept there for a person
        // to look at. Without it nothing is copied.
        if (const char* keep = std::getenv("QDJ_KEEP_SCREENSHOTS"))
            WriteFile(std::string(keep) + "/popup-" + lang + ".png", ReadFile(run.folder + "/popup.png"));
    }
    // Each language draws its own text into the message box.
    for (size_t i = 0; i < shots.size(); ++i)
        for (size_t j = i + 1; j < shots.size(); ++j) {
            // Compares all 15 pairs of the six languages, so two that fall back to the same text
            // are caught, whichever they are. Only the three colour bytes count, and x1 and y1 lie
            // just outside the box.
            int differing = 0;
            for (int y = message.y0; y < message.y1; ++y)
                for (int x = message.x0; x < message.x1; ++x)
                    differing += std::memcmp(shots[i].At(x, y), shots[j].At(x, y), 3) != 0;
            // A few stray pixels don't make a different text, hence a limit well above zero.
            EXPECT_GT(differing, 500) << i << " vs " << j;
        }
}

}  // namespace
