// A broken loop file or sprite among the program's assets: it costs that clip or that sprite
// only, with one clear line.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "app/ProgramRunner.h"
#include "scenarios/ScenarioSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs the program on an assets folder in which one loop has an absurd sample rate, and checks
// that the damage stays with that clip. The folder is built from links to the real assets plus one
// freshly written WAV. A script then starts both decks, and the log and the state dump show what
// was loaded and what plays.
const fs::path kSourceAssets = QDJ_SOURCE_ASSETS;
const fs::path kGeneratedAudio = fs::path(QDJ_GENERATED_ASSETS) / "audio";

// An assets folder like the real one whose `broken` clip is a 4-second loop's worth of frames
// (192000) in a WAV that claims `rate` Hz.
std::string AssetsWithBrokenClip(const std::string& folder, const std::string& broken, int rate) {
    const fs::path assets = fs::path(folder) / "assets";
    // The audio folder is a real directory so that its files can be linked one by one. Linking
    // throws if a name is taken, so the source assets must have no audio entry of their own.
    fs::create_directories(assets / "audio");
    for (const auto& entry : fs::directory_iterator(kSourceAssets))
        fs::create_symlink(entry.path(), assets / entry.path().filename());
    // The broken clip must not be linked: writing it below would go through the link and overwrite
    // the real generated loop.
    for (const auto& entry : fs::directory_iterator(kGeneratedAudio))
        if (entry.path().stem() != broken) fs::create_symlink(entry.path(), assets / "audio" / entry.path().filename());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((assets / "audio" / (broken + ".wav")).c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    // The frame count is the same at either rate, so 1 Hz claims 192000 seconds and 50 MHz under 4
    // milliseconds.
    const std::vector<short> frames(2 * 192000, 1000);
    sf_writef_short(file, frames.data(), 192000);
    sf_close(file);
    return assets.string();
}

constexpr auto& component = scenario::Component;

// The name becomes part of the test's name, so it may hold only letters and digits.
struct BrokenRate {
    const char* name;
    int rate;
};

class BrokenLoop : public ::testing::TestWithParam<BrokenRate> {};

TEST_P(BrokenLoop, CostsOnlyThatClip) {
    if (!fs::exists(kGeneratedAudio / "house_melody.wav")) GTEST_SKIP() << "built without generated loops";
    const std::string folder = MakeTempFolder();
    const std::string assets = AssetsWithBrokenClip(folder, "house_melody", GetParam().rate);
    WriteFile(folder + "/script.scn",
              "tap Canvas/DiscLeft/PlayStop\ntap Canvas/DiscRight/PlayStop\nwait 1\ndump dump.json\n");
    ProgramRun program;
    program.args = {"--script", folder + "/script.scn", "--data-dir", folder + "/data", "--scene", "2",
                    "--assets", assets};
    program.workingDirectory = folder;
    const ProgramResult result = RunProgram(program);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    int lines = 0;
    std::istringstream in(log);
    // Adds one per matching line, however often the clip is named in it.
    for (std::string line; std::getline(in, line);) lines += line.find("house_melody") != std::string::npos;
    EXPECT_EQ(lines, 1) << log;
    EXPECT_NE(log.find("sample rate of " + std::to_string(GetParam().rate) + " Hz"), std::string::npos) << log;

    // The left deck has nothing to play; the right one plays its loop.
    const json d = json::parse(ReadFile(folder + "/dump.json"));
    // A missing clip is JSON null in the dump, which compares equal to nullptr.
    EXPECT_EQ(component(d, "Canvas/DiscLeft", "AudioSource")["clip"], nullptr);
    EXPECT_EQ(component(d, "Canvas/DiscRight", "AudioSource")["playing"], true);
    // After the scripted one-second wait, this leaves a tenth of a second for the deck to get
    // going.
    EXPECT_GT(component(d, "Canvas/DiscRight", "AudioSource")["time"].get<double>(), 0.9);
}

INSTANTIATE_TEST_SUITE_P(Rates, BrokenLoop,
                         ::testing::Values(BrokenRate{"OneHertz", 1}, BrokenRate{"FiftyMegahertz", 50000000}),
                         [](const auto& info) { return std::string(info.param.name); });

// An assets folder like the real one whose sprite `name` is the stock one with `from` replaced
// by `to`.
std::string AssetsWithEditedSprite(const std::string& folder, const std::string& name, const std::string& from,
                                   const std::string& to) {
    const fs::path assets = fs::path(folder) / "assets";
    fs::create_directories(assets / "sprites");
    for (const auto& entry : fs::directory_iterator(kSourceAssets))
        if (entry.path().filename() != "sprites") fs::create_symlink(entry.path(), assets / entry.path().filename());
    if (fs::exists(kGeneratedAudio)) fs::create_symlink(kGeneratedAudio, assets / "audio");
    for (const auto& entry : fs::directory_iterator(kSourceAssets / "sprites"))
        if (entry.path().stem() != name) fs::create_symlink(entry.path(), assets / "sprites" / entry.path().filename());
    std::string svg = ReadFile((kSourceAssets / "sprites" / (name + ".svg")).string());
    const std::size_t at = svg.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) svg.replace(at, from.size(), to);
    WriteFile((assets / "sprites" / (name + ".svg")).string(), svg);
    return assets.string();
}

// The close button's gradient with a number beyond float range: the rasteriser would read it
// as infinity and crash. The collection opens and draws, without that one button's picture.
TEST(BrokenSprite, CostsOnlyThatSprite) {
    const std::string folder = MakeTempFolder();
    const std::string assets = AssetsWithEditedSprite(folder, "btn_close", "cx=\"50%\"", "cx=\"3.4e39%\"");
    WriteFile(folder + "/script.scn",
              "frames 3\ntap Canvas/DiscLeft/Collection\nwait 0.5\nscreenshot shot.png\n"
              "expect Canvas/CollectionPopup active\ndump dump.json\n");
    ProgramRun program;
    program.args = {"--script", folder + "/script.scn", "--data-dir", folder + "/data", "--scene", "2",
                    "--assets", assets};
    program.workingDirectory = folder;
    const ProgramResult result = RunProgram(program);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(folder + "/shot.png"));

    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    int lines = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines += line.find("btn_close") != std::string::npos;
    EXPECT_EQ(lines, 1) << log;
    EXPECT_NE(log.find("cx=\"3.4e39%\""), std::string::npos) << log;
}

}  // namespace
