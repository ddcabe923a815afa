// The play-screen controller through the real program: the record button's gating, the
// crossfader, the genre collection and a locked pad's rewarded unlock, checked in the dump;
// and the whole screen at window shapes from 4:3 to 21:9 and portrait, checked on its rects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "scenarios/ScenarioSupport.h"

using nlohmann::json;
using scenario::Component;
using scenario::Object;
using scenario::RunScript;

namespace {

// Extra arguments that RunScript hands to the program, so that it starts on the play screen. A
// test that needs another option, such as the short ad video, writes out the full list with this
// pair in it.
const std::vector<std::string> kPlay = {"--scene", "2"};

// Builds without the generated loops have genres but no clips to put on the pads.
bool haveLoops() { return std::filesystem::exists(std::string(QDJ_GENERATED_ASSETS) + "/audio/house_bass.wav"); }

// Takes the deck's bare name: "DiscLeft" is looked up as "Canvas/DiscLeft".
float volumeOf(const json& dump, const std::string& deck) {
    return Component(dump, "Canvas/" + deck, "AudioSource")["volume"].get<float>();
}

// The checks are the expect lines inside the script, so no dump is read. The left deck is stopped
// again before the right one starts; without that step the last line could pass on the left deck's
// account and would say nothing about the right.
TEST(PlayController, TheRecordButtonShowsExactlyWhileADeckPlays) {
    const auto run = RunScript(
        "frames 1\nexpect Canvas/RecButton inactive\n"
        "tap Canvas/DiscLeft/PlayStop\nexpect Canvas/RecButton active\n"
        "tap Canvas/DiscLeft/PlayStop\nexpect Canvas/RecButton inactive\n"
        "tap Canvas/DiscRight/PlayStop\nexpect Canvas/RecButton active\n",
        kPlay);
    // The program's error output goes into the failure message, since the exit code alone doesn't
    // tell which expect line failed.
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
}

TEST(PlayController, TheCrossfaderSetsTheDeckVolumesOfItsTable) {
    struct Case {
        float value, left, right;
    };
    // Value, left volume, right volume. The deck the fader moves towards stays at 0.5 and the
    // other falls in a straight line from the centre: at 0.5 the left deck has 0.5 * (1 - 0.5) =
    // 0.25, and at 1 it has 0.
    const Case cases[] = {{-1, 0.5f, 0}, {-0.5f, 0.5f, 0.25f}, {0, 0.5f, 0.5f}, {0.5f, 0.25f, 0.5f}, {1, 0, 0.5f}};
    std::string script = "frames 1\n";
    // All five positions go through one run of the program, with dumps x0.json to x4.json. The
    // frame between the slider line and the dump gives the controller time to pass the new value
    // on to the decks.
    for (size_t i = 0; i < std::size(cases); ++i)
        script += "slider Canvas/Crossfader " + std::to_string(cases[i].value) + "\nframes 1\ndump x" +
                  std::to_string(i) + ".json\n";
    const auto run = RunScript(script, kPlay);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const json d = run.dump("x" + std::to_string(i) + ".json");
        SCOPED_TRACE(cases[i].value);
        EXPECT_NEAR(volumeOf(d, "DiscLeft"), cases[i].left, 1e-5);
        EXPECT_NEAR(volumeOf(d, "DiscRight"), cases[i].right, 1e-5);
        // The controller's own value is checked beside the volumes, so a failure shows whether the
        // slider didn't reach the controller or the volumes were worked out wrongly from it.
        EXPECT_NEAR(Component(d, "GameManager", "GameManager")["crossfader"].get<float>(), cases[i].value, 1e-5);
    }
}

// The decks start as House on the left and Techno on the right, so each genre chosen here differs
// from the one its deck had, and a choice that had no effect would be noticed.
TEST(PlayController, AGenreChosenInTheCollectionChangesOnlyThatDeck) {
    const auto run = RunScript(
        "frames 2\n"
        // The right deck's collection: its genre is marked; Hip-Hop goes onto the right deck only.
        "tap Canvas/DiscRight/Collection\nwait 0.3\nexpect Canvas/CollectionPopup/Techno/Selected active\n"
        "expect Canvas/CollectionPopup/House/Selected inactive\ndump open.json\n"
        "tap Canvas/CollectionPopup/Hip-Hop/Main\ntap Canvas/CollectionPopup/Close\nwait 0.3\ndump right.json\n"
        // The left deck's: the pads follow the main deck's new genre.
        "tap Canvas/DiscLeft/Collection\nwait 0.3\ntap Canvas/CollectionPopup/Techno/Main\nkey back\nwait 0.3\n"
        "dump left.json\n",
        kPlay);
    // Three moments of one run: the popup open for the right deck, then closed after Hip-Hop was
    // chosen, then closed after the left deck took Techno. The later dumps therefore build on the
    // earlier choices.
    const json open = run.dump("open.json"), right = run.dump("right.json"), left = run.dump("left.json");
    const json& manager = Component(open, "GameManager", "GameManager");
    EXPECT_EQ(manager["collectionOpen"], true);
    EXPECT_EQ(manager["collectionOpenedBy"], "RIGHT");
    // The left deck is checked although the right one opened the popup: an open collection puts
    // both decks in this state.
    EXPECT_EQ(Component(open, "Canvas/DiscLeft", "DiscPanel")["isInCollection"], true);

    EXPECT_EQ(Component(right, "Canvas/DiscRight", "DiscPanel")["genre"], "Hip-Hop");
    EXPECT_EQ(Component(right, "Canvas/DiscLeft", "DiscPanel")["genre"], "House");
    EXPECT_EQ(Component(right, "GameManager", "GameManager")["collectionOpen"], false);
    // Closing also empties the list; rows left behind would be counted here.
    EXPECT_EQ(Component(right, "GameManager", "GameManager")["collectionRows"], 0);
    EXPECT_EQ(Object(right, "Canvas/CollectionPopup")["activeInHierarchy"], false);
    // A pad holds one source per deck, so after the right deck's change the same pad must have the
    // House clip on LEFT and the Hip-Hop clip on RIGHT.
    const json& pad = Component(right, "Canvas/Effects/Pad0", "EffectView");
    if (haveLoops()) {
        EXPECT_EQ(pad["sources"]["LEFT"]["clip"], "house_bass");
        EXPECT_EQ(pad["sources"]["RIGHT"]["clip"], "hiphop_bass");
    }

    // Closed by the back key: the controller's close, so the decks are given back too.
    EXPECT_EQ(Component(left, "Canvas/DiscLeft", "DiscPanel")["genre"], "Techno");
    EXPECT_EQ(Component(left, "Canvas/DiscLeft", "DiscPanel")["isInCollection"], false);
    // The right deck's earlier choice must survive the left deck's visit to the collection.
    EXPECT_EQ(Component(left, "Canvas/DiscRight", "DiscPanel")["genre"], "Hip-Hop");
    if (haveLoops()) {
        EXPECT_EQ(Component(left, "Canvas/Effects/Pad0", "EffectView")["sources"]["LEFT"]["clip"], "techno_bass");
    }
    EXPECT_EQ(Component(left, "GameManager", "GameManager")["collectionOpen"], false);
}

// The video is set to last 1 second and the script waits 1.1 before it taps Close, so the ad
// counts as watched to the end. With a longer video or a shorter wait the tap would come too early
// for what this test is about.
TEST(PlayController, ALockedPadOpensForEveryGenreAfterAVideoWatchedToTheEnd) {
    const auto run = RunScript(
        "frames 2\nexpect-value Canvas/Effects/Pad8 EffectView.Locked true\n"
        "tap Canvas/Effects/Pad8\nwait 0.5\nexpect Canvas/UnlockEffectPopup active\ntap Canvas/UnlockEffectPopup/Yes\n"
        "frames 2\nexpect AdNetwork/AdOverlay active\nwait 1.1\ntap AdNetwork/AdOverlay/Close\nframes 2\n"
        "dump done.json\n",
        {"--scene", "2", "--ad-video-seconds", "1"});
    const json d = run.dump("done.json");
    EXPECT_EQ(Component(d, "Canvas/Effects/Pad8", "EffectView")["Locked"], false);
    EXPECT_EQ(Object(d, "Canvas/Effects/Pad8/Lock")["active"], false);
    // The preference holds the text "False", not a JSON boolean, so the comparison is with a
    // string.
    EXPECT_EQ(d["prefs"]["Atmo"], "False");
    // Time must run at its normal rate again once the popup and the ad are gone.
    EXPECT_NEAR(d["timeScale"].get<double>(), 1.0, 1e-9);
}

// --- the screen on every window shape --------------------------------------------------------

struct Box {
    // The full path in the scene; the overlap check uses it to tell a parent from its child.
    std::string path;
    // The corner with the smallest coordinates and the size, in the same units as the dump's
    // screen width and height.
    double x, y, w, h;
};

// The controls a person presses, and what must never be covered by another of them.
bool isControl(const std::string& path) {
    // Endings of the controls inside a deck. The leading slash is part of the match, so "/Sync"
    // accepts "Canvas/DiscLeft/Sync" but not "Canvas/DiscLeft/SyncFake".
    static const char* controls[] = {"/PlayStop", "/Sync", "/Collection", "/Tempo", "/Pitch", "/Reverb", "/Filter"};
    if (path == "Canvas/Crossfader" || path == "Canvas/MenuButton" || path == "Canvas/SoundButton" ||
        path == "Canvas/MusicButton" || path == "Canvas/RecButton" || path == "Canvas/ShareButton")
        return true;
    // Index 15 is the P of "Pad", just past the slash after "Effects". A further slash means a
    // child of the pad: "Canvas/Effects/Pad8" is a control, "Canvas/Effects/Pad8/Lock" is not.
    if (path.rfind("Canvas/Effects/Pad", 0) == 0 && path.find('/', 15) == std::string::npos) return true;
    for (const char* c : controls) {
        const std::string suffix(c);
        // At most three slashes: "Canvas/DiscLeft/Mixer/Tempo" has exactly three and counts, while
        // anything nested deeper under a deck is left out even if its name ends the same way.
        if (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            path.rfind("Canvas/Disc", 0) == 0 && std::count(path.begin(), path.end(), '/') <= 3)
            return true;
    }
    return false;
}

// Where a finger takes the control: its own rect, or the larger touch area an upright window gives it.
std::map<std::string, Box> touchBoxes(const json& dump) {
    std::map<std::string, Box> boxes;
    auto boxOf = [](const std::string& path, const json& r) {
        return Box{path, r["x"].get<double>(), r["y"].get<double>(), r["w"].get<double>(), r["h"].get<double>()};
    };
    for (const auto& o : dump["objects"]) {
        const std::string path = o["path"];
        if (!o["activeInHierarchy"].get<bool>() || !o.contains("rect")) continue;
        if (isControl(path)) {
            boxes.emplace(path, boxOf(path, o["rect"]));
        } else if (const auto slash = path.rfind("/TouchArea"); slash != std::string::npos && slash + 10 == path.size()) {
            const std::string owner = path.substr(0, slash);
            const Box area = boxOf(owner, o["rect"]);
            if (auto it = boxes.find(owner); it != boxes.end() && area.w * area.h > it->second.w * it->second.h)
                it->second = area;
        }
    }
    return boxes;
}

// Every label drawn smaller than `floor` pixels.
std::vector<std::string> smallTexts(const json& dump, double floor) {
    std::vector<std::string> out;
    for (const auto& o : dump["objects"])
        for (const char* type : {"Text", "RichText"})
            if (o["components"].contains(type) && o["components"][type].contains("pixelSize") &&
                o["components"][type]["pixelSize"].get<double>() < floor)
                out.push_back(o["path"].get<std::string>() + " at " + o["components"][type]["pixelSize"].dump() + " px");
    return out;
}

TEST(PlayScreenLayout, EveryControlIsOnScreenAndNoneCoversAnotherOnAnyWindowShape) {
    // Phones held upright and on their side, desktop windows from 4:3 to 21:9.
    const char* sizes[] = {"360x640", "390x844", "720x1280", "1080x1920", "844x390",
                           "800x600", "1024x768", "1280x720", "1920x1080", "2560x1080"};
    for (const char* size : sizes) {
        SCOPED_TRACE(size);
        const std::string name = std::string("play-") + size;
        const auto run = RunScript("frames 3\ndump layout.json\nscreenshot " + name + ".png\n",
                                   {"--scene", "2", "--size", size});
        const json d = run.dump("layout.json");
        const double width = d["screen"]["width"].get<double>(), height = d["screen"]["height"].get<double>();
        const bool upright = height > width;
        // A fingertip: 44 px on a 360×640 phone, as large again on a screen that many times larger.
        const double finger = 44 * std::min(width / 360, height / 640);
        std::vector<Box> boxes;
        for (const auto& [path, box] : touchBoxes(d)) boxes.push_back(box);
        EXPECT_GE(boxes.size(), 26u);  // the record and share buttons show only while they can be used
        for (const Box& b : boxes) {
            EXPECT_GE(b.x, -0.5) << b.path;
            EXPECT_GE(b.y, -0.5) << b.path;
            EXPECT_LE(b.x + b.w, width + 0.5) << b.path;
            EXPECT_LE(b.y + b.h, height + 0.5) << b.path;
            if (upright) {
                EXPECT_GE(b.w, finger - 0.5) << b.path << " is narrower than a fingertip";
                EXPECT_GE(b.h, finger - 0.5) << b.path << " is lower than a fingertip";
            }
        }
        // SyncFake lies under Sync by design (the inert look-alike): it is not a control here.
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Box &a = boxes[i], &b = boxes[j];
                const bool nested = b.path.rfind(a.path + "/", 0) == 0 || a.path.rfind(b.path + "/", 0) == 0;
                const double ox = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
                const double oy = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
                EXPECT_FALSE(!nested && ox > 1 && oy > 1) << a.path << " overlaps " << b.path;
            }
        if (upright || width >= 1280)
            for (const std::string& text : smallTexts(d, 11 - 0.05)) ADD_FAILURE() << text;
    }
}

TEST(PlayScreenLayout, TurningTheWindowLaysTheScreenOutAgainAndKeepsWhatPlaysAndWhatIsOpen) {
    // A playing deck and a moved slider survive a turn each way; a finger on the upright record
    // scratches it; the collection opened upright stays open, its rows placed for the new shape.
    const auto run = RunScript(
        "frames 3\ntap Canvas/DiscLeft/PlayStop\nslider Canvas/DiscLeft/Mixer/Reverb 0.7\nframes 2\n"
        "resize 360 640\nframes 2\ndump upright.json\nscreenshot upright.png\n"
        "resize 1920 1080\nframes 2\ndump wide.json\n"
        "resize 390 844\nframes 2\ntouch down 3 127 635\nframes 2\ndump held.json\ntouch up 3\nframes 2\n"
        "tap Canvas/DiscRight/Collection\nwait 1\ndump open.json\n"
        "resize 1280 720\nframes 2\ndump open-wide.json\n"
        "tap Canvas/CollectionPopup/Close\nwait 1\ndump closed.json\n",
        {"--scene", "2"});
    const json upright = run.dump("upright.json"), wide = run.dump("wide.json");
    for (const json* d : {&upright, &wide}) {
        EXPECT_EQ(Component(*d, "Canvas/DiscLeft", "DiscPanel")["isPlaying"], true);
        EXPECT_NEAR(Component(*d, "Canvas/DiscLeft/Mixer/Reverb", "Slider")["value"].get<double>(), 0.7, 1e-4);
    }
    EXPECT_EQ(Component(upright, "Canvas", "OrientationLayout")["portrait"], true);
    EXPECT_EQ(Component(wide, "Canvas", "OrientationLayout")["portrait"], false);
    // Upright, the left deck is above the right one; on its side they are side by side.
    auto rectOf = [](const json& d, const std::string& path) { return Object(d, path)["rect"]; };
    EXPECT_GT(rectOf(upright, "Canvas/DiscLeft")["y"].get<double>(), rectOf(upright, "Canvas/DiscRight")["y"].get<double>());
    EXPECT_LT(rectOf(wide, "Canvas/DiscLeft")["x"].get<double>(), rectOf(wide, "Canvas/DiscRight")["x"].get<double>());
    EXPECT_NEAR(rectOf(wide, "Canvas/DiscLeft")["y"].get<double>(), rectOf(wide, "Canvas/DiscRight")["y"].get<double>(), 0.5);
    // The record where it is drawn now takes the finger.
    EXPECT_EQ(Component(run.dump("held.json"), "Canvas/DiscLeft", "DiscPanel")["touched"], true);

    const json open = run.dump("open.json"), openWide = run.dump("open-wide.json");
    for (const json* d : {&open, &openWide}) {
        EXPECT_EQ(Component(*d, "GameManager", "GameManager")["collectionOpen"], true);
        EXPECT_EQ(Object(*d, "Canvas/CollectionPopup")["activeInHierarchy"], true);
    }
    // One column of rows upright, two side by side on a wide window; all on screen.
    EXPECT_NEAR(Object(open, "Canvas/CollectionPopup/House")["components"]["RectTransform"]["anchoredPosition"][0].get<double>(), 0, 1e-3);
    EXPECT_NEAR(Object(openWide, "Canvas/CollectionPopup/House")["components"]["RectTransform"]["anchoredPosition"][0].get<double>(), -290, 1e-3);
    for (const json* d : {&open, &openWide}) {
        const double width = (*d)["screen"]["width"].get<double>(), height = (*d)["screen"]["height"].get<double>();
        for (const auto& o : (*d)["objects"]) {
            const std::string path = o["path"];
            if (path.rfind("Canvas/CollectionPopup", 0) != 0 || !o["activeInHierarchy"].get<bool>() || !o.contains("rect")) continue;
            const json& r = o["rect"];
            EXPECT_GE(r["x"].get<double>(), -0.5) << path;
            EXPECT_GE(r["y"].get<double>(), -0.5) << path;
            EXPECT_LE(r["x"].get<double>() + r["w"].get<double>(), width + 0.5) << path;
            EXPECT_LE(r["y"].get<double>() + r["h"].get<double>(), height + 0.5) << path;
        }
    }
    EXPECT_EQ(Component(run.dump("closed.json"), "GameManager", "GameManager")["collectionOpen"], false);
}

}  // namespace
