// The program run as a user or a test harness runs it: command line, scenario scripts on the
// test scenes, and the files it leaves (log, settings, dump, screenshot, audio).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const std::string kFixtures = QDJ_APP_FIXTURES;

// No display and no sound card: headless runs must not need either.
ProgramRun headless(std::vector<std::string> args, const std::string& folder) {
    // Despite the name, no --headless is added: callers pass it, and the window test leaves it
    // out. The run works inside `folder`, so relative files such as mix.wav land there.
    ProgramRun run;
    run.args = std::move(args);
    run.workingDirectory = folder;
    run.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"};
    // The data folder under `folder` keeps runs off the user's own settings and shows any stray
    // use of the default one. LANG=C, with LC_ALL and LC_MESSAGES dropped above, fixes the
    // language whatever the machine's locale.
    run.setEnv = {"XDG_DATA_HOME=" + folder + "/xdg", "SDL_AUDIODRIVER=none-such", "LANG=C"};
    return run;
}

// The program on a fixture script and a test scene, its data folder inside `folder`.
ProgramResult script(const std::string& fixture, const std::string& scene, const std::string& folder,
                     std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--script", kFixtures + "/" + fixture, "--data-dir", folder + "/data"};
    // An empty scene leaves out --test-scene, and with it RunProgram's switch to the testbed: the
    // script then runs on the shipped program.
    if (!scene.empty()) args.insert(args.end(), {"--test-scene", scene});
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProgram(headless(args, folder));
}

// Counts newline characters, so a last line without one is not counted. An expected count of 1
// therefore also asks for the closing newline.
int countLines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Little-endian: the bytes 80 BB 00 00 give 0x0000BB80, which is 48000. Each char goes through
// unsigned char first, since a negative one would spread its sign bits over the higher bytes. The
// caller must make sure that at + 3 lies inside the string.
uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
// Big-endian, as PNG stores its numbers: 00 00 01 40 gives 320. The range rule of le32 holds here
// too.
uint32_t be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Returns the first object with exactly this path, or null. The pointer leads into `dump`, so the
// dump must outlive it, and `objects` must be present, since operator[] on a const json cannot add
// a missing key.
const json* findObject(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace

// ---- command line -------------------------------------------------------------------------

TEST(CommandLineTest, HelpNamesEveryOption) {
    const std::string folder = MakeTempFolder();
    // With no --test-scene among the arguments RunProgram starts the shipped program, so this is
    // the help a user sees, and the check that the test-only option is absent means something.
    ProgramResult r = RunProgram(headless({"--help"}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* option : {"--headless", "--fps", "--size", "--seed", "--frames", "--script", "--data-dir",
                               "--assets", "--version", "--log", "--lang", "--scene", "--audio-out", "--ad-fill-rate",
                               "--ad-latency", "--ad-video-seconds", "--rewarded-outcome", "--permission",
                               "--store-link"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    EXPECT_EQ(r.out.find("--test-scene"), std::string::npos) << "a test-only option shows in --help";
    // The play screen's keys end it (the manual page is made from it), one key group to a line.
    for (const char* line : {"\n  Z / M ", "\n  Q A, W S, E D, R F ", "\n  1 2 ... 9 0 - = ", "\n  Enter ",
                             "Start or stop recording", "\n  ?, F1 "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;

    // The shipped program carries no test scenes: the option is unknown there.
    ProgramRun shipped = headless({"--headless", "--test-scene", "widgets", "--frames", "1"}, folder);
    // RunProgram would otherwise see --test-scene and start the testbed, where the option is
    // known.
    shipped.shippedProgram = true;
    ProgramResult refused = RunProgram(shipped);
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
}

TEST(CommandLineTest, BadArgumentsGiveOneLineAndExitCode2) {
    const std::string folder = MakeTempFolder();
    WriteFile(folder + "/a-file", "x");
    // Each says once what is wrong and where; `says` is a part of that line.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--bogus"}, ""},
        {{"--fps", "0"}, ""},
        {{"--fps", "sixty"}, ""},
        {{"--headless", "--size", "640x"}, ""},
        {{"--headless", "--size", "0x480"}, ""},
        {{"--headless", "--frames", "-1"}, ""},
        {{"--headless", "--lang", "Klingon"}, ""},
        {{"--headless", "--ad-fill-rate", "1.5"}, ""},
        {{"--headless", "--ad-fill-rate", "nan"}, ""},
        {{"--headless", "--ad-latency", "nan"}, ""},
        {{"--headless", "--ad-latency", "inf"}, ""},
        {{"--headless", "--ad-video-seconds", "-1"}, ""},
        {{"--headless", "--ad-video-seconds", "nan"}, ""},
        {{"--headless", "--rewarded-outcome", "maybe"}, ""},
        {{"--headless", "--permission", "ask"}, ""},
        {{"--audio-out", "x.wav"}, ""},  // needs headless
        {{"--headless", "--scene", "9"}, ""},
        {{"--headless", "--test-scene", "no-such-scene"}, ""},
        {{"--script", folder + "/missing.scn"}, ""},
        {{"--script", folder}, ""},  // a folder is no readable script
        {{"--headless", "--frames", "1", "--data-dir", folder + "/a-file/data"}, ""},
        {{"--headless", "--frames", "1", "--log", folder + "/no/such/folder/x.log"}, ""},
        {{"--headless", "--frames", "1", "--assets", folder + "/missing"}, ""},
        {{"--headless", "--frames", "1", "--audio-out", folder + "/no/such/folder/x.wav"}, ""},
        // An option without its value never takes the next option as one.
        {{"--data-dir", "--headless", "--frames", "3"}, "--data-dir needs a value, but the next word is the option --headless"},
        {{"--headless", "--log", "-v", "--frames", "1"}, "--log needs a value, but the next word is the option -v"},
        {{"--headless", "--frames"}, "--frames needs a value"},
        // Numbers out of range say the range in a few words.
        {{"--headless", "--frames", "x"}, "--frames: expected a whole number of frames from 0 to 2147483647, got 'x'"},
        {{"--headless", "--frames", "1e400"}, "got '1e400'"},
        {{"--headless", "--scene", "-2"}, "--scene: expected a build index from 0"},
        // Files that open but take no bytes.
        {{"--headless", "--frames", "1", "--audio-out", "/dev/full"}, "--audio-out: cannot write /dev/full: No space left on device"},
        {{"--headless", "--frames", "1", "--log", "/dev/full"}, "cannot write the log file /dev/full: No space left on device"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string>& args = c.args;
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        std::vector<std::string> full = args;
        // The added --data-dir goes last, so it can land behind an option that lacks its value:
        // --headless --frames becomes --headless --frames --data-dir and a path, still refused
        // with "--frames needs a value". Cases that bring their own --data-dir are left as they
        // are.
        if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
            full.insert(full.end(), {"--data-dir", folder + "/data"});
        ProgramResult r = RunProgram(headless(full, folder));
        // Exit code 2 stands for a refused command line; a script that can be read but fails gives
        // 1 in the scenario tests below.
        EXPECT_EQ(r.exitCode, 2) << joined << "\n" << r.err;
        EXPECT_EQ(countLines(r.err), 1) << joined << "\n" << r.err;
        // rfind with position 0 can match only at the start, so this checks that the line begins
        // with the program's name.
        EXPECT_EQ(r.err.rfind("quorvix-dj: ", 0), 0u) << joined << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << joined << "\n" << r.err;
        EXPECT_LT(r.err.size(), 200u) << joined << "\n" << r.err;
    }
    // Each run worked in `folder`, so a relative data folder named --headless would have been made
    // here.
    EXPECT_FALSE(fs::exists(folder + "/--headless")) << "an option was taken for the data folder";
}

TEST(CommandLineTest, HeadlessRunNeedsNoDisplayNorSoundAndLogsToTheDataFolder) {
    const std::string folder = MakeTempFolder();
    ProgramResult r = RunProgram(headless({"--headless", "--frames", "10", "--data-dir", folder + "/data"}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadFile(folder + "/data/quorvix-dj.log").find("Quorvix DJ started: headless"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/data/settings.db"));
    EXPECT_FALSE(fs::exists(folder + "/xdg")) << "the default data folder was touched";

    // --log puts the log elsewhere; without --data-dir the data folder follows XDG_DATA_HOME.
    r = RunProgram(headless({"--headless", "--frames", "2", "--log", folder + "/other.log"}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadFile(folder + "/other.log").find("Quorvix DJ started"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/xdg/quorvix-dj/settings.db"));
    EXPECT_FALSE(fs::exists(folder + "/xdg/quorvix-dj/quorvix-dj.log"));
}

// The rows show which source wins: LC_ALL and LC_MESSAGES each beat LANG, --lang beats the locale,
// and its letter case does not matter ("french" gives French). LANG=C gives English.
TEST(CommandLineTest, LanguageComesFromTheOptionOrTheLocale) {
    const struct {
        std::vector<std::string> env;
        std::vector<std::string> args;
        const char* language;
    } cases[] = {
        {{"LANG=C"}, {}, "language English"},
        {{"LANG=ru_RU.UTF-8"}, {}, "language Russian"},
        {{"LANG=ru_RU.UTF-8", "LC_ALL=ja_JP.UTF-8"}, {}, "language Japanese"},
        {{"LANG=de_DE.UTF-8", "LC_MESSAGES=zh_TW.UTF-8"}, {}, "language ChineseTraditional"},
        {{"LANG=ko_KR.UTF-8"}, {"--lang", "Portuguese"}, "language Portuguese"},
        {{"LANG=C"}, {"--lang", "french"}, "language French"},
    };
    for (const auto& c : cases) {
        // A fresh folder per case gives each run its own log, so a language line from an earlier
        // run cannot satisfy the search.
        const std::string folder = MakeTempFolder();
        ProgramRun run = headless({"--headless", "--frames", "1", "--data-dir", folder}, folder);
        // Replaces the whole list from headless(), XDG_DATA_HOME included; --data-dir still keeps
        // the files in the folder. An LC_ALL set here survives unsetEnv, because RunProgram
        // applies unsetEnv to inherited entries and appends setEnv afterwards.
        run.setEnv = c.env;
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        ProgramResult r = RunProgram(run);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(ReadFile(folder + "/quorvix-dj.log").find(c.language), std::string::npos) << c.language;
    }
}

TEST(CommandLineTest, ProgramQuitEndsAHeadlessRunByItself) {
    const std::string folder = MakeTempFolder();
    // No --frames limit is given, so the end has to come from the scene's own quit. RunProgram
    // waits without a time limit: a run that did not end would hang the test instead of failing
    // it.
    ProgramResult r = RunProgram(headless({"--headless", "--test-scene", "quit-after-10", "--data-dir", folder}, folder));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(ReadFile(folder + "/quorvix-dj.log").find("quitting after frames"), std::string::npos);
}

TEST(CommandLineTest, WindowRunUnderAVirtualDisplay) {
    const std::string xvfb = "/usr/bin/xvfb-run";
    if (!fs::exists(xvfb)) GTEST_SKIP() << "xvfb-run is not installed";
    const std::string folder = MakeTempFolder();
    ProgramRun run = headless({"--frames", "20", "--test-scene", "widgets", "--data-dir", folder}, folder);
    // RunProgram starts the first word of the wrapper by its path, and the program follows as an
    // argument. -a lets xvfb-run pick a free display number, so one already in use does not break
    // the test. xvfb-run then sets the DISPLAY that headless() had dropped.
    run.wrapper = {xvfb, "-a", "-s", "-screen 0 1280x800x24"};
    run.setEnv.push_back("SDL_AUDIODRIVER=dummy");
    ProgramResult r = RunProgram(run);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(folder + "/quorvix-dj.log");
    EXPECT_NE(log.find("Quorvix DJ started: window"), std::string::npos) << log;
    EXPECT_NE(log.find("Quorvix DJ stopped"), std::string::npos) << log;
}

// ---- scenario scripts ---------------------------------------------------------------------

TEST(ScenarioTest, PassingScriptsExitZero) {
    const struct {
        const char* fixture;
        const char* scene;
    } cases[] = {
        {"tap.scn", "widgets"},
        {"two-fingers.scn", "widgets"},
        {"slider.scn", "widgets"},
        {"back-key.scn", "widgets"},
        {"quit-on-back.scn", "quit-on-back"},
    };
    for (const auto& c : cases) {
        const std::string folder = MakeTempFolder();
        ProgramResult r = script(c.fixture, c.scene, folder);
        EXPECT_EQ(r.exitCode, 0) << c.fixture << "\n" << r.err;
        // A passing script must also be silent on stderr, so a stray warning fails here even with
        // exit code 0.
        EXPECT_EQ(r.err, "") << c.fixture;
    }
}

TEST(ScenarioTest, TheProgramsOwnQuitEndsTheRunWithSuccess) {
    const std::string folder = MakeTempFolder();
    ProgramResult r = script("quit-on-back.scn", "quit-on-back", folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    EXPECT_NE(log.find("back key: quitting"), std::string::npos);
}

TEST(ScenarioTest, FailuresNameTheFileAndLine) {
    const std::string folder = MakeTempFolder();
    ProgramResult r = script("failing-expect.scn", "widgets", folder);
    EXPECT_EQ(r.exitCode, 1);
    // The path is expected as it was given on the command line, folder included, followed by the
    // number of the failing line.
    EXPECT_NE(r.err.find(kFixtures + "/failing-expect.scn:5: expected 'Canvas/Panel' to be active"), std::string::npos)
        << r.err;

    r = script("bad-command.scn", "widgets", folder);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad-command.scn:3: unknown command 'jump'"), std::string::npos) << r.err;
}

TEST(ScenarioTest, BadLinesAndFailedChecksStopTheRun) {
    // The hour in the limit messages is 3600 s, and 3600 * 60 = 216000 frames. 1e9 gets a
    // different message from 1000000000: the exponent form is not taken as a whole number at all.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"frames x", "expected a whole number"},
        {"frames -2", "must not be negative"},
        {"wait soon", "expected a number"},
        {"touch sideways 1", "expected down, move, up or cancel"},
        {"touch down 1 10", "usage: touch down ID X Y"},
        {"touch up 4", "finger 4 is not down"},
        {"key home", "'back' or a key name"},
        {"tap", "usage: tap PATH"},
        {"tap Canvas/Nothing", "no object at 'Canvas/Nothing'"},
        {"tap Input", "'Input' has no rect"},
        {"slider Canvas/Button 0.5", "has no Slider"},
        {"expect Canvas/Button sideways", "expected 'active' or 'inactive'"},
        {"expect-log nobody wrote this", "no log line so far contains 'nobody wrote this'"},
        {"expect-value Canvas/SliderA Slider.value 0.9", "expected 0.9, got 0.5"},
        {"expect-value Canvas/SliderA Slider.nothing 1", "has no value Slider.nothing"},
        {"expect-scene Elsewhere", "no loaded scene is 'Elsewhere'"},
        {"expect-log \"unterminated", "unterminated quote"},
        {"\"frames\" 1", "unknown command"},
        {"dump no/such/folder/state.json", "cannot write the dump no/such/folder/state.json"},
        {"screenshot no/such/folder/shot.png", "cannot write the screenshot no/such/folder/shot.png"},
        // More than a command can run: refused before anything runs, not hung nor wrapped to 0.
        {"frames 1000000000", "frames: one command runs at most an hour (216000 frames at 60 fps)"},
        {"frames 1e9", "expected a whole number"},
        {"drag Canvas/Button 10 0 30000000", "drag: one command runs at most an hour"},
        {"wait 40000000", "wait: one command runs at most an hour (3600 s)"},
        {"wait 1e30", "wait: one command runs at most an hour"},
    };
    for (const auto& c : cases) {
        const std::string folder = MakeTempFolder();
        WriteFile(folder + "/case.scn", std::string("frames 1  # a comment\n") + c.line + "\nframes 1\n");
        ProgramRun run = headless({"--script", "case.scn", "--test-scene", "widgets", "--data-dir", folder}, folder);
        ProgramResult r = RunProgram(run);
        EXPECT_EQ(r.exitCode, 1) << c.line;
        EXPECT_NE(r.err.find(std::string("case.scn:2: ") ), std::string::npos) << c.line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << "\n" << r.err;
    }
}

TEST(ScenarioTest, DumpDescribesClockScenesObjectsAndSettings) {
    const std::string folder = MakeTempFolder();
    ProgramResult r = script("dump.scn", "widgets", folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json dump = json::parse(ReadFile(folder + "/state.json"));  // relative to the working folder

    EXPECT_EQ(dump["frame"], 30);
    // Frame 30 at 60 frames a second is 30 / 60 = 0.5 s. The tight margin on `realtime` holds only
    // because that clock, too, advances with the frames and not with the time the run really took.
    EXPECT_NEAR(dump["time"].get<double>(), 0.5, 1e-9);
    EXPECT_NEAR(dump["realtime"].get<double>(), 0.5, 1e-9);
    EXPECT_EQ(dump["timeScale"], 1.0);
    ASSERT_EQ(dump["scenes"].size(), 1u);
    EXPECT_EQ(dump["scenes"][0]["name"], "Test:widgets");
    EXPECT_EQ(dump["screen"], (json{{"width", 1920}, {"height", 1080}}));
    EXPECT_GT(dump["log"]["lines"].get<int>(), 0);
    // Compares the whole object, so a missing or an extra setting fails too. Types count as well:
    // Count is the number 3, while Quoted stays the string "12".
    EXPECT_EQ(dump["prefs"], (json{{"Genre_LEFT", "House"}, {"Volume", 0.75}, {"Count", 3}, {"Quoted", "12"}}));

    // Hierarchy order, inactive objects included.
    std::vector<std::string> paths;
    for (const json& o : dump["objects"]) paths.push_back(o["path"]);
    const std::vector<std::string> expected{"Canvas", "Canvas/Button", "Canvas/SliderA", "Canvas/SliderB",
                                            "Canvas/Title", "Canvas/Panel", "Input"};
    // Compares order as well as content: Canvas comes before its children, and Input, a second
    // root, comes last.
    EXPECT_EQ(paths, expected);

    const json* panel = findObject(dump, "Canvas/Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ((*panel)["active"], false);
    EXPECT_EQ((*panel)["activeInHierarchy"], false);

    const json* button = findObject(dump, "Canvas/Button");
    ASSERT_TRUE(button);
    // 300x120 centred 500 left and 250 up of the screen's centre, origin bottom-left.
    EXPECT_EQ((*button)["rect"], (json{{"x", 310}, {"y", 730}, {"w", 300}, {"h", 120}}));
    EXPECT_TRUE((*button)["components"].contains("Button"));
    EXPECT_TRUE((*button)["components"].contains("Image"));
    EXPECT_EQ((*findObject(dump, "Canvas/SliderA"))["components"]["Slider"]["value"], 0.5);

    const json* input = findObject(dump, "Input");
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->contains("rect"));
    EXPECT_TRUE((*input)["components"].contains("TouchLogger"));
}

TEST(ScenarioTest, ScreenshotIsAPngOfTheScreenSize) {
    const std::string folder = MakeTempFolder();
    ProgramResult r = script("screenshot.scn", "widgets", folder, {"--size", "320x200"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string png = ReadFile(folder + "/shot.png");
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
    // checksum), so the reads below stay in range.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Width and height open the IHDR data: 8 signature + 4 length + 4 type puts the width at 16
    // and the height at 20.
    EXPECT_EQ(be32(png, 16), 320u);
    EXPECT_EQ(be32(png, 20), 200u);
}

TEST(ScenarioTest, AudioOutHoldsExactlyTheSimulatedTime) {
    const struct {
        int frames;
        int fps;
    } cases[] = {{30, 60}, {7, 50}, {10, 60}};
    for (const auto& c : cases) {
        const std::string folder = MakeTempFolder();
        ProgramResult r = RunProgram(headless({"--headless", "--test-scene", "tone", "--frames",
                                               std::to_string(c.frames), "--fps", std::to_string(c.fps),
                                               "--audio-out", "mix.wav", "--data-dir", folder},
                                              folder));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string wav = ReadFile(folder + "/mix.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(wav.substr(8, 4), "WAVE");
        // Find the data chunk; every 16-bit stereo frame is 4 bytes.
        size_t at = 12;
        uint32_t dataBytes = 0, rate = 0;
        int channels = 0, bits = 0;
        // Goes on while a whole 8-byte chunk header is left, so id and size can be read. If a
        // chunk is never met, its values stay 0 and the checks after the loop fail.
        while (at + 8 <= wav.size()) {
            const std::string id = wav.substr(at, 4);
            const uint32_t size = le32(wav, at + 4);
            if (id == "fmt ") {
                // Counted from the chunk's start, the format tag is at 8, channels at 10, the rate
                // at 12 and bits per sample at 22. Channels and bits are 16-bit fields, but their
                // low byte is enough for 2 and 16.
                channels = static_cast<unsigned char>(wav[at + 10]);
                rate = le32(wav, at + 12);
                bits = static_cast<unsigned char>(wav[at + 22]);
            }
            if (id == "data") {
                dataBytes = size;
                // Leaves `at` on the data chunk's header, where the peak search below picks it up.
                break;
            }
            // Chunks are padded to an even length and the pad byte is not part of the size: a
            // 16-byte chunk moves on by 24, a 5-byte one by 8 + 5 + 1 = 14.
            at += 8 + size + (size & 1);
        }
        EXPECT_EQ(rate, 48000u);
        EXPECT_EQ(channels, 2);
        EXPECT_EQ(bits, 16);
        // Multiplies before dividing, as frames / fps in whole numbers would be 0 here: 7 frames
        // at 50 fps give 336000 / 50 = 6720 audio frames, 26880 bytes. All three cases divide
        // evenly, so the count can be exact.
        const uint32_t expectedFrames = static_cast<uint32_t>(c.frames * 48000 / c.fps);
        EXPECT_EQ(dataBytes, expectedFrames * 4) << c.frames << " frames at " << c.fps;

        // The tone is in it.
        int peak = 0;
        for (size_t i = at + 8; i + 1 < wav.size(); i += 2) {
            // The bytes are joined as unsigned and the cast brings back the sign: FF FF is 65535
            // and then -1. abs works on int, where -32768 has a positive counterpart.
            const int16_t s = static_cast<int16_t>(static_cast<unsigned char>(wav[i]) |
                                                   static_cast<unsigned char>(wav[i + 1]) << 8);
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        EXPECT_GT(peak, 3000) << "the mix is silent";
    }
}

TEST(ScenarioTest, DumpShowsTheMixerGroups) {
    const std::string folder = MakeTempFolder();
    ProgramResult r = script("tone.scn", "tone", folder);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json dump = json::parse(ReadFile(folder + "/tone.json"));
    const json& player = (*findObject(dump, "Tone"))["components"]["TonePlayer"];
    EXPECT_EQ(player["playing"], true);
    EXPECT_NEAR(player["time"].get<double>(), 0.25, 0.02);
    // Mixer groups have a top-level part of the dump to themselves, keyed by group name, while the
    // player is found among the objects.
    const json& tone = dump["mixers"]["Tone"];
    EXPECT_EQ(tone["LS"], 5000);
    EXPECT_EQ(tone["Tempo"], 1);
    EXPECT_EQ(tone["Reverb"], -10000);
}

TEST(ScenarioTest, TheProgramStartsOnTheBuildList) {
    for (const char* scene : {"0", "2"}) {
        const std::string folder = MakeTempFolder();
        // The empty scene name keeps this run on the shipped program, so --scene picks from its
        // real build list.
        ProgramResult r = script("start.scn", "", folder, {"--scene", scene});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json dump = json::parse(ReadFile(folder + "/start.json"));
        ASSERT_EQ(dump["scenes"].size(), 1u);
        const int index = dump["scenes"][0]["index"];
        // By the time of the dump the program may have moved on to a later scene, but it must not
        // have gone back: --scene 0 allows 0 to 2, and --scene 2 allows 2 alone.
        EXPECT_GE(index, std::stoi(scene));
        EXPECT_LE(index, 2);
        // A stand-in never stays: it hands over at its first frame.
        for (const json& o : dump["objects"]) EXPECT_NE(o["path"], "SceneStandIn");
    }
}
