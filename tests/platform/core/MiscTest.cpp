/*
 * Exercises the random generator, the frame clock, log capture and rotation, and asset lookup
 * through their public calls. Log settings and asset roots are static state shared by the whole
 * process, so the tests that change them put them back before they end. Tests that need files
 * build a temp folder with the process id in its name and remove it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/services/Paths.h"
#include "platform/services/Resources.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

TEST(Random, SameSeedSameNumbersAndBoundsHold) {
    Random::InitState(42);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) first.push_back(Random::Value());
    // Seeding again with 42 must rewind the sequence completely, so the floats are compared
    // exactly and not within a tolerance.
    Random::InitState(42);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Random::Value(), first[static_cast<size_t>(i)]);
    for (int i = 0; i < 1000; ++i) {
        const float v = Random::Range(-2.0f, 3.0f);
        EXPECT_GE(v, -2.0f);
        EXPECT_LE(v, 3.0f);
        // The integer overload excludes its upper bound, so Range(0, 4) gives 0 to 3, while the
        // float checks above accept 3.0 itself.
        const int n = Random::Range(0, 4);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 4);
    }
    // With equal bounds the exclusive upper bound leaves no value to pick, and the lower bound
    // comes back.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(Time, ScaledAndUnscaled) {
    Engine engine;
    // A headless frame steps 1/60 s, so 60 frames make 1.0 s unscaled and 0.5 s at this scale,
    // with a scaled delta of 0.5/60.
    engine.clock().setTimeScale(0.5);
    engine.RunFrames(60);
    EXPECT_NEAR(Time::time(), 0.5f, 1e-4);
    EXPECT_NEAR(Time::unscaledTime(), 1.0f, 1e-4);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0f, 1e-4);
    EXPECT_NEAR(Time::deltaTime(), 0.5f / 60, 1e-6);
    EXPECT_EQ(Time::frameCount(), 60);
    // The wall clock follows the engine's frames too: 60 more frames move it by one second,
    // however quickly the loop really runs.
    const auto before = WallClock::Now();
    engine.RunFrames(60);
    EXPECT_NEAR(std::chrono::duration<double>(WallClock::Now() - before).count(), 1.0, 1e-3);
}

TEST(Log, CaptureSeesOnlyItsOwnLines) {
    Log::Debug("before");
    LogCapture capture;
    Log::Error("SCENE: something");
    EXPECT_TRUE(capture.contains("SCENE: something"));
    EXPECT_FALSE(capture.contains("before"));
    EXPECT_TRUE(Log::Contains("before"));
}

TEST(Log, FileIsRotatedOnceWhenItReachesTheLimit) {
    const fs::path dir = fs::temp_directory_path() / ("qdj-log-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "run.log").string();
    Log::SetStderr(false);
    Log::SetFileLimit(1000);
    ASSERT_TRUE(Log::OpenFile(path));
    // Each line has at least 47 characters, so 100 lines come to over 4700 bytes. That fills the
    // 1000-byte file several times, and each rotation has to replace the one ".1" file.
    for (int i = 0; i < 100; ++i) Log::Debug("line " + std::to_string(i) + " " + std::string(40, '.'));
    Log::CloseFile();
    Log::SetFileLimit(Log::kDefaultFileLimit);
    Log::SetStderr(true);
    // Never past the limit; the newest line in the file, the lines before it in the one old file.
    EXPECT_LE(fs::file_size(path), 1000u);
    EXPECT_LE(fs::file_size(path + ".1"), 1000u);
    EXPECT_FALSE(fs::exists(path + ".2"));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("line 99 "), std::string::npos);
    std::ifstream old(path + ".1");
    std::string oldText((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_NE(oldText.find("line "), std::string::npos);
    fs::remove_all(dir);
}

TEST(Paths, AssetsAreFoundByNameAndCannotClimbOut) {
    const fs::path root = fs::temp_directory_path() / ("qdj-assets-" + std::to_string(::getpid()));
    fs::create_directories(root / "sub");
    std::ofstream(root / "GameSoundsInfo.json") << "{}";
    std::ofstream(root / "sub" / "x.txt") << "x";
    const auto saved = Paths::AssetRoots();
    // Roots are searched in order: "x" is found in sub, while GameSoundsInfo is missing there and
    // comes from the second root.
    Paths::SetAssetRoots({(root / "sub").string(), root.string()});
    EXPECT_EQ(Resources::LoadText("GameSoundsInfo").value_or(""), "{}");
    EXPECT_TRUE(Paths::FindAsset("x", {".txt"}).has_value());
    // Seen from sub, this name leads to a file that does exist, so the miss shows that the climb
    // is refused.
    EXPECT_FALSE(Paths::FindAsset("../GameSoundsInfo", {".json"}).has_value());
    EXPECT_FALSE(Paths::FindAsset("/etc/passwd", {""}).has_value());
    LogCapture capture;
    EXPECT_FALSE(Resources::LoadText("Missing").has_value());
    EXPECT_TRUE(capture.contains("'Missing' not found"));
    Paths::SetAssetRoots(saved);
    fs::remove_all(root);
}

}  // namespace
