/*
 * Checks a typed key-value store that writes to a file, and the static PlayerPrefs front on top of
 * it. Persistence is shown by opening the same path again in a second store, once the first has
 * been closed or its process has ended. When the file cannot be used, the store either starts a
 * fresh one or carries on in memory, and logs which.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>
#include <sys/wait.h>

#include "platform/core/Log.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/services/SettingsStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and neighbouring tests out of each
        // other's folder.
        dir_ = fs::temp_directory_path() / ("qdj-settings-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "settings.db").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string path_;
};

TEST_F(SettingsStoreTest, DefaultsForAbsentKeysAndForOtherKinds) {
    SettingsStore store;
    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetString("missing", "x"), "x");
    store.SetFloat("f", 0.25f);
    EXPECT_EQ(store.GetInt("f", 3), 3);  // stored as a float, asked as an int
    EXPECT_FLOAT_EQ(store.GetFloat("f"), 0.25f);
    store.SetInt("f", 2);  // writing replaces the kind too
    EXPECT_EQ(store.GetInt("f"), 2);
    // A key holds one value of one kind, and reads do not convert: the stored integer 2 is not
    // returned as 2.0, so the default comes back.
    EXPECT_FLOAT_EQ(store.GetFloat("f", -1), -1);
}

TEST_F(SettingsStoreTest, ValuesSurviveAProcessThatIsKilled) {
    // A child process writes and dies without any shutdown; the parent reads.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Opened after the fork, so parent and child never share a store.
        SettingsStore store(path_);
        store.SetInt("Mute_Music", 1);
        store.SetFloat("volume", 0.75f);
        store.SetString("Genre_LEFT", "Drum & Bass 'quoted' \"x\"");
        store.SetString("empty", "");
        // Each setter must therefore have put its value in the file by the time it returned.
        _exit(0);  // no destructors, no close
    }
    int status = 0;
    // The parent opens the file only after the child has ended, so it cannot read half of the
    // writes.
    waitpid(pid, &status, 0);
    SettingsStore store(path_);
    EXPECT_EQ(store.GetInt("Mute_Music"), 1);
    EXPECT_FLOAT_EQ(store.GetFloat("volume"), 0.75f);
    EXPECT_EQ(store.GetString("Genre_LEFT"), "Drum & Bass 'quoted' \"x\"");
    EXPECT_TRUE(store.HasKey("empty"));
    EXPECT_EQ(store.GetString("empty", "default"), "");
}

TEST_F(SettingsStoreTest, DeleteIsPersistent) {
    {
        // The block closes this store before the next one opens the same path.
        SettingsStore store(path_);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.DeleteKey("a");
    }
    SettingsStore store(path_);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("b"), 2);
}

TEST_F(SettingsStoreTest, CorruptDatabaseIsMovedAsideAndAFreshOneStarts) {
    {
        std::ofstream garbage(path_, std::ios::binary);
        // Since 31 is odd, the low byte runs through all 256 values, 16 times over, which gives a
        // fixed pattern that is no valid database.
        for (int i = 0; i < 4096; ++i) garbage.put(static_cast<char>(i * 31));
    }
    LogCapture capture;
    {
        SettingsStore store(path_);
        EXPECT_TRUE(store.persistent());
        EXPECT_EQ(store.GetInt("anything", 5), 5);
        store.SetInt("after", 9);
    }
    EXPECT_TRUE(capture.contains("moved aside"));
    int asideFiles = 0;
    // The damaged file must be kept under a new name and not deleted; comparing find with 0 makes
    // this a prefix test.
    for (auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename().string().find("settings.db.corrupt-") == 0) ++asideFiles;
    EXPECT_EQ(asideFiles, 1);
    SettingsStore reopened(path_);
    EXPECT_EQ(reopened.GetInt("after"), 9);
}

TEST_F(SettingsStoreTest, UnwritableLocationFallsBackToMemory) {
    LogCapture capture;
    // The store does not create missing parent folders, so opening fails and values last only as
    // long as this object.
    SettingsStore store((dir_ / "no" / "such" / "folder" / "settings.db").string());
    EXPECT_FALSE(store.persistent());
    store.SetInt("x", 1);
    EXPECT_EQ(store.GetInt("x"), 1);
    EXPECT_TRUE(capture.contains("will not be saved"));
}

TEST_F(SettingsStoreTest, PlayerPrefsUsesTheOpenedStore) {
    PlayerPrefs::Open(path_);
    PlayerPrefs::SetString("k", "v");
    PlayerPrefs::Close();
    EXPECT_EQ(PlayerPrefs::GetString("k", "none"), "none");  // closed: a fresh memory store
    PlayerPrefs::Open(path_);
    // The value is back, so using the memory store in between did not touch the file.
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v");
    PlayerPrefs::Close();
}

}  // namespace
