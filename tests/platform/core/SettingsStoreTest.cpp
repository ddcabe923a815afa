/*
 * Checks that settings outlive the process, a damaged file and locks held by other connections.
 * The fixture gives each test an empty folder and a database path in it. Stores are closed by
 * leaving a scope, or their process is killed, and a second store or a plain SQLite query then
 * reads the file, so the values compared come from the disk and not from a store's memory.
 * WriteLock plays the other program: while it holds its transaction the store goes on answering
 * reads and queues its changes, which reach the file once the lock is released and Flush has
 * waited for them.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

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
        // The process id and the test's name keep runs side by side out of each other's files. An
        // id can come round again, so leftovers are removed before the folder is made.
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
    // Kinds are not converted: the key now holds the int 2, so asking for a float gives the
    // fallback -1 and not 2.0.
    EXPECT_FLOAT_EQ(store.GetFloat("f", -1), -1);
}

TEST_F(SettingsStoreTest, ValuesSurviveAProcessThatIsKilled) {
    // A child process writes and dies without any shutdown; the parent reads.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The store is opened after the fork because neither SQLite connections nor background
        // threads may be carried into a child. As the child ends without closing it, each value
        // must be in the file by the time its Set call returns.
        SettingsStore store(path_);
        store.SetInt("Mute_Music", 1);
        store.SetFloat("volume", 0.75f);
        store.SetString("Genre_LEFT", "Drum & Bass 'quoted' \"x\"");
        store.SetString("empty", "");
        _exit(0);  // no destructors, no close
    }
    int status = 0;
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
        // The bytes start 0, 31, 62, which is not the header of an SQLite file, so the file exists
        // but cannot be opened as a database.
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
    for (auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename().string().find("settings.db.corrupt-") == 0) ++asideFiles;
    EXPECT_EQ(asideFiles, 1);
    // Reading through a new store shows that the value went into the fresh file at the same path
    // and was not just held in memory.
    SettingsStore reopened(path_);
    EXPECT_EQ(reopened.GetInt("after"), 9);
}

TEST_F(SettingsStoreTest, UnwritableLocationFallsBackToMemory) {
    LogCapture capture;
    // SQLite creates a missing file but not missing folders, so this open fails; the store must
    // still work for the rest of its life.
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
    EXPECT_EQ(PlayerPrefs::GetString("k"), "v");
    // The opened store is shared by the whole process, so it is closed before TearDown removes the
    // folder under it.
    PlayerPrefs::Close();
}

// Another program's connection that holds the database's write lock while it lives.
class WriteLock {
public:
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write; readers are still let in. If the lock is already taken the call fails and locked() is
    // false, so tests assert it first.
    explicit WriteLock(const std::string& path, const char* begin = "BEGIN IMMEDIATE") {
        sqlite3_open(path.c_str(), &db_);
        locked_ = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { Release(); }
    bool locked() const { return locked_; }
    void Release() {
        // The transaction wrote nothing, so rolling it back loses nothing. Clearing db_ afterwards
        // lets the destructor follow an explicit Release without closing twice.
        if (db_) sqlite3_close(db_);  // closing ends the transaction and frees the lock
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// What the file holds, read by a connection of its own.
std::string storedText(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<absent>";
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // The text belongs to the statement and is gone once it is finalized, so it is copied into
    // value first. Numbers come back as text too: a stored 0 reads as "0".
    if (sqlite3_step(stmt) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

TEST_F(SettingsStoreTest, WritesMadeWhileAnotherProgramHoldsTheLockAreSavedOnceItIsFree) {
    SettingsStore store(path_);
    store.SetString("Genre_LEFT", "house");
    store.SetString("Bass", "True");
    WriteLock other(path_);
    ASSERT_TRUE(other.locked());
    LogCapture capture;
    // None of these waits for the lock; the last value of a key wins, deletes and all.
    store.SetString("Bass", "False");
    store.SetString("Drums", "False");
    store.DeleteKey("Genre_LEFT");
    store.SetString("Bass", "True");
    store.SetString("Bass", "False");
    EXPECT_EQ(store.GetString("Bass"), "False");  // reads are served at once
    // Five calls leave three entries, one for each key: Bass, Drums and Genre_LEFT, whose delete
    // counts as a write.
    EXPECT_EQ(store.pendingWrites(), 3u);
    // The writer says so once it has waited its turn; then the other program lets go.
    for (int i = 0; i < 1000 && !capture.contains("locked by another program"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Released only after the message has appeared or about 10 s have passed. Let go sooner, the
    // writer might never meet the lock and the count of lines below would be 0.
    other.Release();
    ASSERT_TRUE(store.Flush(std::chrono::seconds(10)));
    EXPECT_EQ(store.pendingWrites(), 0u);
    EXPECT_EQ(storedText(path_, "Bass"), "False");
    EXPECT_EQ(storedText(path_, "Drums"), "False");
    EXPECT_EQ(storedText(path_, "Genre_LEFT"), "<absent>");
    int locked = 0;
    for (const std::string& line : capture.lines()) locked += line.find("locked by another program") != std::string::npos;
    EXPECT_EQ(locked, 1) << "one line when the lock is met, not one per write";
}

TEST_F(SettingsStoreTest, ChangesStillLockedOutWhenTheStoreClosesAreNamed) {
    {
        SettingsStore seed(path_);
        seed.SetInt("Mute_Music", 0);
    }
    WriteLock other(path_);
    ASSERT_TRUE(other.locked());
    LogCapture capture;
    {
        SettingsStore::Options quick;
        // Closing waits this long for the lock before it gives up, so the end of the scope below
        // takes about a tenth of a second.
        quick.closeWait = std::chrono::milliseconds(100);
        SettingsStore store(path_, quick);
        EXPECT_EQ(store.GetInt("Mute_Music", 5), 0) << "a write lock does not keep the settings from being read";
        store.SetInt("Mute_Music", 1);
        store.DeleteAll();
        store.SetInt("Mute_Sounds", 1);
    }
    // DeleteAll drops the earlier change to Mute_Music, so the one value still waiting to be
    // saved, and named, is Mute_Sounds.
    EXPECT_TRUE(capture.contains("could not be saved before closing (database is locked): Mute_Sounds"));
    other.Release();
    EXPECT_EQ(storedText(path_, "Mute_Music"), "0") << "the file keeps what it had";
}

TEST_F(SettingsStoreTest, AStoreLockedExclusivelyIsReadAsItIsAndNeverMovedAside) {
    {
        SettingsStore seed(path_);
        seed.SetString("PrivacyPolicyAccepted", "1");
    }
    // A rollback-journal database under an exclusive lock cannot even be read through SQLite.
    {
        sqlite3* db = nullptr;
        sqlite3_open(path_.c_str(), &db);
        // In write-ahead logging mode readers get in even beside an exclusive transaction, so the
        // file is switched to a rollback journal first. That needs the seed store closed, as no
        // other connection may be using the database.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    WriteLock other(path_, "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.locked());
    LogCapture capture;
    SettingsStore::Options quick;
    quick.lockWait = std::chrono::milliseconds(50);
    quick.closeWait = std::chrono::milliseconds(50);
    {
        SettingsStore store(path_, quick);
        EXPECT_EQ(store.GetString("PrivacyPolicyAccepted"), "1");
        EXPECT_TRUE(store.persistent()) << "changes are saved once the lock is gone";
        store.SetString("Bass", "False");
        // The change to Bass was made under the lock. Releasing it while the store is still open
        // lets Flush write the change out instead of closing giving it up.
        other.Release();
        EXPECT_TRUE(store.Flush(std::chrono::seconds(10)));
    }
    EXPECT_TRUE(capture.contains("is locked by another program"));
    EXPECT_FALSE(capture.contains("damaged"));
    for (auto& entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
    EXPECT_EQ(storedText(path_, "Bass"), "False");
    EXPECT_EQ(storedText(path_, "PrivacyPolicyAccepted"), "1");
}

}  // namespace
