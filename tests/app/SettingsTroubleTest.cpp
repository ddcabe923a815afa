// The program's settings under trouble it did not make: another program holding the
// database's lock, a full disk, a read-only folder. What a person chose is read, kept and
// never moved aside, the log says what happened, and no frame waits on the database.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

ProgramRun headless(std::vector<std::string> args, const std::string& folder) {
    ProgramRun run;
    run.args = std::move(args);
    run.args.insert(run.args.begin(), "--headless");
    run.workingDirectory = folder;
    run.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"};
    run.setEnv = {"XDG_DATA_HOME=" + folder + "/xdg", "SDL_AUDIODRIVER=none-such", "LANG=C"};
    return run;
}

int countOccurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::vector<std::string> asideFiles(const std::string& folder) {
    std::vector<std::string> out;
    for (auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".corrupt") != std::string::npos) out.push_back(entry.path());
    return out;
}

// The settings a person made in an earlier run: the consent, an unlock, a deck's genre.
void seedSettings(const std::string& folder, const std::string& data) {
    WriteFile(folder + "/seed.scn",
              "set-pref PrivacyPolicyAccepted 1\nset-pref Bass False\nset-pref Genre_LEFT \"Deep House\"\nframes 1\n");
    const ProgramResult r = RunProgram(headless({"--script", "seed.scn", "--data-dir", data}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Another program's hold on a database, for as long as this lives.
class OtherProgram {
public:
    // sql: run in order; the last statement's transaction is left open.
    OtherProgram(const std::string& path, const std::vector<const char*>& sql) {
        sqlite3_open(path.c_str(), &db_);
        held_ = true;
        for (const char* statement : sql)
            held_ = held_ && sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~OtherProgram() { Release(); }
    bool held() const { return held_; }
    void Release() {
        if (db_) sqlite3_close(db_);  // ends the transaction: the lock is gone
        db_ = nullptr;
    }

private:
    sqlite3* db_ = nullptr;
    bool held_ = false;
};

// A small file system of its own, for a disk that fills up (root only).
class SmallDisk {
public:
    SmallDisk(const std::string& where) : where_(where) {
        fs::create_directories(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=1m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    void Fill() {
        std::ofstream filler(where_ + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) filler.flush();
    }
    void MakeReadOnly() { ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr); }

private:
    std::string where_;
    bool mounted_ = false;
};

// Whether two files hold the same bytes, asked of another process: closing a descriptor of
// the database in this one would drop the locks this process holds on it.
bool sameFile(const std::string& a, const std::string& b) {
    return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
}
void copyFile(const std::string& from, const std::string& to) {
    ASSERT_EQ(std::system(("cp '" + from + "' '" + to + "'").c_str()), 0);
}

// One kind of trouble, set up on a data folder that already holds a person's settings.
struct Trouble {
    const char* name;
    const char* word;  // what the log line says about it
    bool needsOwnDisk;
    int starts;  // a full disk made a new aside file at every start
    // Sets the trouble up; returns what keeps it in place, or nullptr where it cannot be made.
    std::function<std::shared_ptr<void>(const std::string& data, SmallDisk& disk)> make;
};

void PrintTo(const Trouble& trouble, std::ostream* out) { *out << trouble.name; }

std::shared_ptr<void> holdLock(const std::string& database, std::vector<const char*> sql) {
    auto other = std::make_shared<OtherProgram>(database, sql);
    return other->held() ? other : nullptr;
}

const Trouble kTroubles[] = {
    {"locked_by_a_rollback_journal_writer", "is locked by another program", false, 1,
     [](const std::string& data, SmallDisk&) {
         OtherProgram(data + "/settings.db", {"PRAGMA journal_mode=DELETE"}).Release();
         return holdLock(data + "/settings.db", {"BEGIN EXCLUSIVE"});
     }},
    {"locked_by_an_exclusive_wal_writer", "is locked by another program", false, 1,
     [](const std::string& data, SmallDisk&) {
         return holdLock(data + "/settings.db",
                         {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "UPDATE prefs SET value = value",
                          "COMMIT", "SELECT count(*) FROM prefs"});
     }},
    {"on_a_full_disk", "the disk is full", true, 2,
     [](const std::string&, SmallDisk& disk) -> std::shared_ptr<void> {
         disk.Fill();
         return std::make_shared<int>(0);
     }},
    {"in_a_read_only_folder", "is read-only", true, 2,
     [](const std::string&, SmallDisk& disk) -> std::shared_ptr<void> {
         disk.MakeReadOnly();
         return std::make_shared<int>(0);
     }},
};

class StoredSettingsUnderTrouble : public ::testing::TestWithParam<Trouble> {};

TEST_P(StoredSettingsUnderTrouble, AreReadAsTheyAreAndNeverMovedAside) {
    const Trouble& trouble = GetParam();
    const std::string folder = MakeTempFolder();
    SmallDisk disk(folder + "/disk");
    if (trouble.needsOwnDisk && !disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    const std::string data = (trouble.needsOwnDisk ? folder + "/disk" : folder) + "/data";
    seedSettings(folder, data);
    copyFile(data + "/settings.db", folder + "/before.db");
    auto hold = trouble.make(data, disk);
    ASSERT_TRUE(hold) << "the trouble could not be set up";
    if (!trouble.needsOwnDisk) copyFile(data + "/settings.db", folder + "/before.db");  // as the other program left it

    WriteFile(folder + "/run.scn", "frames 3\nexpect-scene 1\ndump state.json\n");
    // A second start must find things as the first left them.
    for (int start = 1; start <= trouble.starts; ++start) {
        const std::string log = folder + "/run" + std::to_string(start) + ".log";
        const ProgramResult r =
            RunProgram(headless({"--script", "run.scn", "--data-dir", data, "--log", log}, folder));
        ASSERT_EQ(r.exitCode, 0) << "start " << start << ": the consent was lost\n" << r.err << ReadFile(log);
        const auto state = nlohmann::json::parse(ReadFile(folder + "/state.json"));
        EXPECT_EQ(state["prefs"]["PrivacyPolicyAccepted"], 1);
        EXPECT_EQ(state["prefs"]["Bass"], "False");
        EXPECT_EQ(state["prefs"]["Genre_LEFT"], "Deep House");
        const std::string text = ReadFile(log);
        EXPECT_EQ(countOccurrences(text, trouble.word), 1) << text;
        EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
        EXPECT_EQ(text.find("unreadable"), std::string::npos) << text;
        EXPECT_TRUE(asideFiles(data).empty()) << "start " << start << " moved the settings aside";
        EXPECT_TRUE(sameFile(data + "/settings.db", folder + "/before.db")) << "start " << start << " changed the file";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, StoredSettingsUnderTrouble, ::testing::ValuesIn(kTroubles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsWriter, TapsWhileAnotherProgramHoldsTheWriteLockAreSavedWhenItLetsGo) {
    const std::string folder = MakeTempFolder();
    const std::string data = folder + "/data";
    seedSettings(folder, data);
    OtherProgram other(data + "/settings.db", {"BEGIN IMMEDIATE"});
    ASSERT_TRUE(other.held());

    // The other program lets go once the program has said that it waits.
    const std::string log = folder + "/run.log";
    std::thread letGo([&] {
        for (int i = 0; i < 3000 && ReadFile(log).find("cannot save") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        other.Release();
    });
    WriteFile(folder + "/taps.scn",
              "frames 2\ntap Canvas/SoundButton\ntap Canvas/MusicButton\nframes 600\n");
    const ProgramResult r =
        RunProgram(headless({"--script", "taps.scn", "--scene", "1", "--data-dir", data, "--log", log}, folder));
    letGo.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = ReadFile(log);
    EXPECT_EQ(countOccurrences(text, "locked by another program"), 1) << text;

    // Both taps reached the file.
    WriteFile(folder + "/check.scn", "frames 1\ndump state.json\n");
    ASSERT_EQ(RunProgram(headless({"--script", "check.scn", "--data-dir", data}, folder)).exitCode, 0);
    const auto state = nlohmann::json::parse(ReadFile(folder + "/state.json"));
    EXPECT_EQ(state["prefs"]["Mute_Sounds"], 1);
    EXPECT_EQ(state["prefs"]["Mute_Music"], 1);
    EXPECT_EQ(state["prefs"]["Bass"], "False");
}

}  // namespace
