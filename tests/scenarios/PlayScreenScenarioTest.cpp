// The play screen through the real program: scenario scripts written here, run headless, and
// checked through the state dump and the recorded output.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/ProgramRunner.h"
#include "support/Fft.h"
#include "scenarios/ScenarioSupport.h"

using nlohmann::json;

namespace {

using ScenarioRun = scenario::Run;

// Runs a script on the play screen with an empty data folder (unless one is given).
ScenarioRun runScript(const std::string& script, std::vector<std::string> extra = {}, std::string dataFolder = "") {
    // The scene arguments come first and the caller's extras are appended, so a test can add
    // options such as --audio-out without repeating the scene. The folder is taken by value and
    // moved into the options.
    scenario::Options options;
    options.args = {"--scene", "2"};
    options.args.insert(options.args.end(), extra.begin(), extra.end());
    options.data = std::move(dataFolder);
    return scenario::RunScript(script, std::move(options));
}

// Builds without generated audio have no loops: the decks then have nothing to play.
bool haveLoops() {
    // One loop stands for the whole generated set: the checks that need sound are skipped or
    // narrowed when this file is absent.
    return std::filesystem::exists(std::string(QDJ_GENERATED_ASSETS) + "/audio/house_melody.wav");
}

// The dump's entries, as every scenario suite reads them.
constexpr auto& object = scenario::Object;
// These are references to the shared functions, not wrappers. The auto deduction works only while
// each name refers to a single function; an overload would stop it compiling.
constexpr auto& component = scenario::Component;


// A finger circling a record: one "touch move" per frame. Clockwise for positive speeds.
struct Circler {
    // The finger number ties the down, move and up commands together, so two circlers with
    // different numbers can run in the same script.
    int finger;
    double cx, cy, r;
    // The angle is in degrees, counted anticlockwise from the right, so 90 starts the finger at
    // the top of the circle. It is kept between calls: each step continues from the last one.
    double degrees = 90;
    std::string down() const { return "touch down " + std::to_string(finger) + " " + at() + "\n"; }
    std::string step(double degreesPerSecond, double fps = 60) {
        // Clockwise motion lowers the angle, hence the minus. At 270 degrees per second and 60
        // frames, one step is 4.5 degrees, from 90 to 85.5. The speed is right only if the script
        // runs one frame per step at the given fps.
        degrees -= degreesPerSecond / fps;
        return "touch move " + std::to_string(finger) + " " + at() + "\n";
    }
    std::string up() const { return "touch up " + std::to_string(finger) + "\n"; }
    std::string at() const {
        std::ostringstream s;
        // The stream's default of six significant digits would round a position like 1234.5678 to
        // 1234.57, and the angle between two frames would no longer be exact enough for the 1e-3
        // rate checks.
        s.precision(10);
        s << cx + r * std::cos(degrees * M_PI / 180) << " " << cy + r * std::sin(degrees * M_PI / 180);
        return s.str();
    }
};

// The decks' centres and radii, read from a first dump.
struct Geometry {
    Circler left, right;
};

// Costs a full program run of its own. The positions hold for a later run only if that run uses
// the same window size, as the tests here do by leaving it at the default.
Geometry geometry() {
    const ScenarioRun run = runScript("frames 2\ndump dump.json\n");
    const json d = run.dump();
    auto circler = [&](const std::string& path, int finger) {
        const json& panel = component(d, path, "DiscPanel");
        // At 0.7 of the radius the finger stays well inside the record, clear of both the rim and
        // the centre, where a small move would mean a large angle.
        return Circler{finger, panel["discCenter"][0].get<double>(), panel["discCenter"][1].get<double>(),
                       0.7 * panel["discRadius"].get<double>()};
    };
    return {circler("Canvas/DiscLeft", 1), circler("Canvas/DiscRight", 2)};
}

TEST(PlayScreen, FirstStartShowsTwoStoppedDecksAndStoresTheirState) {
    const ScenarioRun run = runScript("frames 2\ndump dump.json\n");
    const json d = run.dump();
    EXPECT_EQ(d["scenes"][0]["index"], 2);
    const json& left = component(d, "Canvas/DiscLeft", "DiscPanel");
    const json& right = component(d, "Canvas/DiscRight", "DiscPanel");
    EXPECT_EQ(left["genre"], "House");
    EXPECT_EQ(right["genre"], "Techno");
    EXPECT_EQ(left["isPlaying"], false);
    EXPECT_EQ(right["isPlaying"], false);
    EXPECT_EQ(d["prefs"]["Genre_LEFT"], "House");
    EXPECT_EQ(d["prefs"]["Genre_RIGHT"], "Techno");
    EXPECT_EQ(d["prefs"]["IsPlaying_LEFT"], 0);
    EXPECT_EQ(d["prefs"]["IsPlaying_RIGHT"], 0);
    for (const char* path : {"Canvas/DiscLeft", "Canvas/DiscRight"}) {
        const json& source = component(d, path, "AudioSource");
        EXPECT_EQ(source["pitch"], 0.0) << path;  // stopped: running at rate 0
        EXPECT_EQ(source["volume"], 0.5) << path;
        EXPECT_EQ(source["loop"], true) << path;
    }
    // With both decks stopped the working Sync button is hidden and its inert look-alike is shown
    // in its place.
    EXPECT_EQ(object(d, "Canvas/DiscLeft/Sync")["active"], false);
    EXPECT_EQ(object(d, "Canvas/DiscLeft/SyncFake")["active"], true);
}

TEST(PlayScreen, GenresAreRestoredAtTheNextStart) {
    // Both runs get the same folder, which is what carries the preference over. Trance differs
    // from the left deck's first-start genre, House, so the default can't satisfy the check.
    const std::string data = MakeTempFolder() + "/data";
    runScript("set-pref Genre_LEFT Trance\nframes 1\nquit\n", {}, data);
    const ScenarioRun second = runScript("frames 2\ndump dump.json\n", {}, data);
    EXPECT_EQ(component(second.dump(), "Canvas/DiscLeft", "DiscPanel")["genre"], "Trance");
}

TEST(PlayScreen, ScratchingFollowsTheFingerWhileTheOtherDeckPlaysOn) {
    Geometry g = geometry();
    // Both decks are started before the finger goes down, so the left deck has a normal rate of 1
    // to return to on release, and the right one has something to keep doing.
    std::string script = "tap Canvas/DiscLeft/PlayStop\ntap Canvas/DiscRight/PlayStop\n";
    script += g.left.down() + "frames 1\n";
    for (int i = 0; i < 60; ++i) script += g.left.step(270) + "frames 1\n";
    script += "dump clockwise.json\n";
    // Twice the speed in the other direction, 9 degrees per frame. A rate of 1 corresponds to 270
    // degrees per second, so this second of movement must give -540 / 270 = -2.
    for (int i = 0; i < 60; ++i) script += g.left.step(-540) + "frames 1\n";
    script += "dump anticlockwise.json\n";
    script += g.left.up() + "frames 1\ndump released.json\n";
    const ScenarioRun run = runScript(script);

    struct Expectation {
        const char* dump;
        double leftRate;
        bool touched;
    };
    for (Expectation e : {Expectation{"clockwise.json", 1.0, true}, Expectation{"anticlockwise.json", -2.0, true},
                          Expectation{"released.json", 1.0, false}}) {
        const json d = run.dump(e.dump);
        EXPECT_NEAR(component(d, "Canvas/DiscLeft", "AudioSource")["pitch"].get<double>(), e.leftRate, 1e-3) << e.dump;
        EXPECT_EQ(component(d, "Canvas/DiscLeft", "DiscPanel")["touched"], e.touched) << e.dump;
        // The right deck plays on untouched.
        const json& right = component(d, "Canvas/DiscRight", "AudioSource");
        EXPECT_EQ(right["pitch"], 1.0) << e.dump;
        if (haveLoops()) {
            EXPECT_EQ(right["playing"], true) << e.dump;
        }
    }
    if (haveLoops()) {
        // By this dump at least 1 + 60 + 60 = 121 frames have passed, about 2 s at 60 frames per
        // second. The 1.5 s bound leaves some slack, yet a right deck held up by the scratching
        // would fall short of it.
        const double rightTime = component(run.dump("anticlockwise.json"), "Canvas/DiscRight", "AudioSource")["time"];
        EXPECT_GT(rightTime, 1.5);
    }
}

TEST(PlayScreen, TwoFingersScratchBothDecksAtOnce) {
    Geometry g = geometry();
    // Neither deck is started here: the fingers alone must drive the rates.
    std::string script = g.left.down() + g.right.down() + "frames 1\n";
    // Both moves are written before the single "frames 1", so the program gets them in the same
    // frame. Each deck must follow its own finger, at 270 / 270 = 1 and -540 / 270 = -2.
    for (int i = 0; i < 60; ++i) script += g.left.step(270) + g.right.step(-540) + "frames 1\n";
    script += "dump dump.json\n";
    const ScenarioRun run = runScript(script);
    const json d = run.dump();
    EXPECT_NEAR(component(d, "Canvas/DiscLeft", "AudioSource")["pitch"].get<double>(), 1.0, 1e-3);
    EXPECT_NEAR(component(d, "Canvas/DiscRight", "AudioSource")["pitch"].get<double>(), -2.0, 1e-3);
    EXPECT_EQ(component(d, "Canvas/DiscLeft", "DiscPanel")["touchFinger"], 1);
    EXPECT_EQ(component(d, "Canvas/DiscRight", "DiscPanel")["touchFinger"], 2);
}

// ---- the filter, in the mixer and in the sound ----

std::vector<float> readMono(const std::string& path, int& rate) {
    // The samples are interleaved, so frame i begins at i × channels. The channels are averaged
    // rather than summed, which keeps the level independent of their number. The sample rate goes
    // back through the reference parameter.
    const scenario::Sound sound = scenario::Sound::Load(path);
    rate = sound.rate;
    const size_t channels = static_cast<size_t>(sound.channels);
    std::vector<float> mono(sound.Frames());
    for (size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (size_t c = 0; c < channels; ++c) sum += sound.samples[i * channels + c];
        mono[i] = sum / static_cast<float>(sound.channels);
    }
    return mono;
}

// Share of a segment's energy below `lowHz` and above `highHz` (Hann-windowed 4096-point DFTs).
struct Bands {
    // Both are fractions of the total energy from 0 to 1, so segments of different loudness can be
    // compared. The band between the two limits is in neither.
    double low = 0, high = 0;
};

// Walks the segment in whole, non-overlapping windows and adds up their energies. A tail shorter
// than 4096 samples is left out, and a segment shorter than one window gives zero shares. At 44100
// Hz, 2.5 s is 110250 samples, which makes 26 windows.
Bands bandShares(const std::vector<float>& x, int rate, double fromSeconds, double toSeconds, double lowHz,
                 double highHz) {
    constexpr int n = 4096;
    double total = 0, low = 0, high = 0;
    std::vector<std::complex<double>> buffer(n);
    for (size_t start = static_cast<size_t>(fromSeconds * rate); start + n <= static_cast<size_t>(toSeconds * rate);
         start += n) {
        // The Hann window fades each block to zero at its ends. Without it the cut edges would
        // smear strong bass over the upper bins and count as highs.
        for (int i = 0; i < n; ++i)
            buffer[static_cast<size_t>(i)] = x[start + static_cast<size_t>(i)] * (0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)));
        testsupport::Fft(buffer);
        // Bin 0 is the constant offset, not sound. For real input the bins above n / 2 mirror
        // those below, so counting them would add nothing.
        for (int k = 1; k < n / 2; ++k) {
            const double hz = static_cast<double>(k) * rate / n;
            const double e = std::norm(buffer[static_cast<size_t>(k)]);
            total += e;
            if (hz < lowHz) low += e;
            if (hz > highHz) high += e;
        }
    }
    // A segment without energy would divide by zero, so it reports zero shares instead.
    return total > 0 ? Bands{low / total, high / total} : Bands{};
}

TEST(PlayScreen, FilterSliderCutsTheHighsOrTheLowsOfTheDeck) {
    if (!haveLoops()) GTEST_SKIP() << "the build generated no audio";
    // Left deck only: 3 s open, 3 s at the low-pass end, 3 s at the high-pass end.
    const std::string script =
        "tap Canvas/DiscLeft/PlayStop\n"
        "wait 3\n"
        "slider Canvas/DiscLeft/Mixer/Filter -1\nframes 1\ndump lowpass.json\n"
        "wait 3\n"
        "slider Canvas/DiscLeft/Mixer/Filter 1\nframes 1\ndump highpass.json\n"
        "wait 3\n";
    const ScenarioRun run = runScript(script, {"--audio-out", "out.wav"});

    // At -1 the dump must show LS at 1000 and HS at 10; at 1 it must show HS at 3010 and LS at
    // 22000. The recorded sound is then measured separately, so the parameters and their effect
    // are both checked.
    const json low = run.dump("lowpass.json")["mixers"]["DiscLeft"];
    EXPECT_FLOAT_EQ(low["HS"].get<float>(), 10.0f);
    EXPECT_FLOAT_EQ(low["LS"].get<float>(), 1000.0f);
    const json high = run.dump("highpass.json")["mixers"]["DiscLeft"];
    EXPECT_FLOAT_EQ(high["HS"].get<float>(), 3010.0f);
    EXPECT_FLOAT_EQ(high["LS"].get<float>(), 22000.0f);

    int rate = 0;
    const std::vector<float> mono = readMono(run.folder + "/out.wav", rate);
    // Fatal, because every segment position and bin frequency below is computed from the rate.
    ASSERT_GT(rate, 0);
    // Skip the first half second of each part (the loop's start, the parameter smoothing).
    const Bands open = bandShares(mono, rate, 0.5, 3.0, 300, 3000);
    // The slider moves come slightly after 3 s and 6 s because of the extra frames between the
    // waits. Each segment therefore starts 0.6 s in and ends on the full second, before the next
    // move.
    const Bands lowPassed = bandShares(mono, rate, 3.6, 6.0, 300, 3000);
    const Bands highPassed = bandShares(mono, rate, 6.6, 9.0, 300, 3000);
    // The tenfold comparisons below mean something only if the open loop has energy in both bands.
    // With an open share of 0.05, for example, the filtered share must be under 0.005.
    ASSERT_GT(open.high, 0.005) << "the loop has highs to cut";
    ASSERT_GT(open.low, 0.05) << "and lows";
    EXPECT_LT(lowPassed.high, open.high / 10) << "the low-pass end removes the highs";
    EXPECT_LT(highPassed.low, open.low / 10) << "the high-pass end removes the lows";
}

}  // namespace
