// The program given damaged or hostile files: it says what is wrong in one line, keeps running
// where it can, and leaves the user's files as they were.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// Arguments come by value so "--headless" can go in front without touching the caller's list. The
// folder is both the working directory and the parent of XDG_DATA_HOME, so relative names in a
// test, such as dump.scn, resolve inside its own temp folder.
ProgramRun headless(std::vector<std::string> args, const std::string& folder) {
    ProgramRun run;
    run.args = std::move(args);
    run.args.insert(run.args.begin(), "--headless");
    run.workingDirectory = folder;
    // LC_ALL and LC_MESSAGES outrank LANG in the POSIX locale order, so they must go for LANG=C
    // below to count.
    run.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "LC_ALL", "LC_MESSAGES"};
    run.setEnv = {"XDG_DATA_HOME=" + folder + "/xdg", "SDL_AUDIODRIVER=none-such", "LANG=C"};
    return run;
}

// A settings database as an older or foreign writer left it: the key column may hold NULL.
void writeSettings(const std::string& path, const std::vector<std::string>& inserts) {
    sqlite3* db = nullptr;
    // ASSERT needs a void function and leaves only this helper: on a failure the calling test is
    // marked failed but runs on.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // SQLite lets a TEXT PRIMARY KEY hold NULL unless NOT NULL is declared, which makes the
    // keyless row possible. The value column has no type, so text and numbers stay as inserted.
    std::string sql = "CREATE TABLE prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);";
    // Each entry is the inside of a VALUES list, pasted in as SQL: strings bring their own quotes,
    // and expressions such as CAST(...) work too.
    for (const auto& insert : inserts) sql += "INSERT INTO prefs VALUES(" + insert + ");";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Returns -1 when the file cannot be opened or queried, so an unreadable file is not mistaken for
// an empty table, which gives 0.
int countRows(const std::string& path) {
    sqlite3* db = nullptr;
    // Immutable: reading must not add journal files beside the one looked at.
    const std::string uri = "file:" + path + "?immutable=1";
    // SQLITE_OPEN_URI makes SQLite read "?immutable=1" as a parameter, and READONLY keeps a
    // missing file from being created.
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* stmt = nullptr;
    int rows = -1;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    // Finalizing a null statement does nothing, so this also fits a failed prepare. It has to
    // precede the close, which refuses while a statement is open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Compares bare file names in this folder only, not in subfolders, and returns full paths in no
// particular order.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path().string());
    return out;
}

// The search resumes one character after each hit, so overlapping matches count as well: "aa" in
// "aaa" gives 2.
int countOccurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One keyless row and two good ones: the damaged file holds 3 rows, the rebuilt one should hold 2.
const char* kNullKeyRows[] = {"NULL, 2, 'stray'", "'DjName', 2, 'Ada'", "'Volume', 1, 0.25"};

// Makes a folder refuse new entries and renames, for root too (immutable), else by its mode.
class LockedFolder {
public:
    // The exit status of chattr decides, since it needs privilege and a file system that knows the
    // flag. The mode is not tried for root, who is not bound by permission bits. If neither works
    // both flags stay false, and the test has to ask locked() before relying on the lock. The path
    // stands in single quotes for the shell, so it must not contain one.
    explicit LockedFolder(std::string folder) : folder_(std::move(folder)) {
        if (std::system(("chattr +i '" + folder_ + "' 2>/dev/null").c_str()) == 0) {
            immutable_ = true;
        } else if (geteuid() != 0 && chmod(folder_.c_str(), 0555) == 0) {
            moded_ = true;
        }
    }
    // Undoes just the lock that was set, at most one of the two. The mode goes back to a fixed
    // 0755, not to what it was before.
    ~LockedFolder() {
        if (immutable_) (void)std::system(("chattr -i '" + folder_ + "'").c_str());
        if (moded_) chmod(folder_.c_str(), 0755);
    }
    bool locked() const { return immutable_ || moded_; }

private:
    std::string folder_;
    bool immutable_ = false;
    bool moded_ = false;
};

}  // namespace

TEST(BadSettings, RowWithoutAKeyIsMovedAsideAndTheReadableSettingsKept) {
    const std::string folder = MakeTempFolder();
    const std::string data = folder + "/data";
    fs::create_directories(data);
    writeSettings(data + "/settings.db", {std::begin(kNullKeyRows), std::end(kNullKeyRows)});
    // Script and dump are relative names, so state.json lands in the run's working directory,
    // where it is read back below.
    WriteFile(folder + "/dump.scn", "frames 2\ndump state.json\n");

    ProgramResult r = RunProgram(headless({"--script", "dump.scn", "--data-dir", data}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(data + "/quorvix-dj.log");
    // The searched text stops at the dash because the rest of the name is not known here.
    EXPECT_EQ(countOccurrences(log, "moved aside to " + data + "/settings.db.corrupt-"), 1) << log;
    const auto aside = filesStartingWith(data, "settings.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(countRows(aside[0]), 3) << "the damaged file is kept as it was";

    const auto state = nlohmann::json::parse(ReadFile(folder + "/state.json"));
    EXPECT_EQ(state["prefs"]["DjName"], "Ada");
    EXPECT_FLOAT_EQ(state["prefs"]["Volume"].get<float>(), 0.25f);

    // The fresh file is sound: the next start neither complains nor moves anything.
    r = RunProgram(headless({"--frames", "2", "--data-dir", data}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Still 1 after two runs: the second start adds no such line, and it appends to the log, as a
    // log begun anew would give 0.
    EXPECT_EQ(countOccurrences(ReadFile(data + "/quorvix-dj.log"), "moved aside"), 1);
    EXPECT_EQ(filesStartingWith(data, "settings.db.corrupt-").size(), 1u);
    // The 3 rows less the keyless one.
    EXPECT_EQ(countRows(data + "/settings.db"), 2);
}

TEST(BadSettings, AFileThatCannotBeMovedAsideIsNotReportedAsMoved) {
    const std::string folder = MakeTempFolder();
    const std::string data = folder + "/data";
    fs::create_directories(data);
    writeSettings(data + "/settings.db", {std::begin(kNullKeyRows), std::end(kNullKeyRows)});
    const std::string before = ReadFile(data + "/settings.db");
    ProgramResult r;
    {
        // The block ends the lock before the checks, so a failing ASSERT cannot leave the folder
        // locked. GTEST_SKIP returns from the test, and the destructor still runs then.
        LockedFolder lock(data);
        if (!lock.locked()) GTEST_SKIP() << "cannot make a folder refuse renames here";
        // The log goes outside the locked folder, where a new log file could not be created.
        r = RunProgram(headless({"--frames", "2", "--data-dir", data, "--log", folder + "/run.log"}, folder));
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(folder + "/run.log");
    // The word "to" tells the two messages apart: "could not be moved aside" would itself match a
    // search for "moved aside".
    EXPECT_NE(log.find("could not be moved aside"), std::string::npos) << log;
    EXPECT_EQ(log.find("moved aside to"), std::string::npos) << log;
    EXPECT_TRUE(filesStartingWith(data, "settings.db.corrupt-").empty());
    // Compares the bytes, which is stricter than counting rows.
    EXPECT_EQ(ReadFile(data + "/settings.db"), before);
}

TEST(BadSettings, InvalidUtf8InAStoredSettingStillGivesAFullDump) {
    const std::string folder = MakeTempFolder();
    const std::string data = folder + "/data";
    fs::create_directories(data);
    // The bytes are 'A', 0xFF and 'B', and 0xFF never occurs in UTF-8. The CAST turns the blob
    // into TEXT without checking it.
    writeSettings(data + "/settings.db", {"'DjName', 2, CAST(X'41FF42' AS TEXT)", "'Volume', 1, 0.5"});
    WriteFile(folder + "/dump.scn", "frames 1\ndump state.json\n");

    ProgramResult r = RunProgram(headless({"--script", "dump.scn", "--data-dir", data}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With false as third argument a broken text gives a discarded value instead of an exception,
    // so the next line can report it.
    const auto state = nlohmann::json::parse(ReadFile(folder + "/state.json"), nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << "the dump is not complete JSON";
    // The literal is split because "\xBDB" would be read as one longer hex escape.
    EXPECT_EQ(state["prefs"]["DjName"], "A\xEF\xBF\xBD" "B");  // the bad byte as U+FFFD
    EXPECT_FLOAT_EQ(state["prefs"]["Volume"].get<float>(), 0.5f);
    EXPECT_FALSE(state["objects"].empty());
    EXPECT_TRUE(filesStartingWith(data, "settings.db.corrupt-").empty()) << "a valid file was moved aside";
}

TEST(BadCatalogue, IsReportedOnceWithTheFileAndThePosition) {
    const std::string folder = MakeTempFolder();
    const std::string assets = folder + "/assets";
    fs::create_directories(assets);
    // The real sprites and localization are linked in, which leaves the catalogue as the one bad
    // asset.
    fs::create_directory_symlink(QDJ_SOURCE_ASSETS "/sprites", assets + "/sprites");
    fs::create_symlink(QDJ_SOURCE_ASSETS "/Localization.xml", assets + "/Localization.xml");
    // The doubled comma sits on the third line, which is the line number expected in the log. The
    // column is left open.
    WriteFile(assets + "/GameSoundsInfo.json", "{\n  \"genres\": [\n    {\"name\": \"house\",, }\n");

    // The play screen asks for the catalogue from several places.
    ProgramResult r = RunProgram(
        headless({"--frames", "30", "--scene", "2", "--assets", assets, "--data-dir", folder + "/data"}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    // Counts any mention of the file, so a second message worded differently would fail this too.
    EXPECT_EQ(countOccurrences(log, "GameSoundsInfo"), 1) << log;
    EXPECT_NE(log.find("error: Sound catalogue " + assets + "/GameSoundsInfo.json: not valid JSON at line 3, column "),
              std::string::npos)
        << log;
}

TEST(BadCatalogue, AMissingOneIsReportedOnceWithWhereItWasLookedFor) {
    const std::string folder = MakeTempFolder();
    const std::string assets = folder + "/assets";
    fs::create_directories(assets);
    fs::create_directory_symlink(QDJ_SOURCE_ASSETS "/sprites", assets + "/sprites");
    fs::create_symlink(QDJ_SOURCE_ASSETS "/Localization.xml", assets + "/Localization.xml");
    // Every place that asks for the catalogue asks again: the decks, the pads, the collection.
    WriteFile(folder + "/s.scn",
              "frames 3\ntap Canvas/DiscLeft/PlayStop\ntap Canvas/DiscLeft/Collection\nwait 5\nkey back\nframes 3\n");
    ProgramResult r = RunProgram(
        headless({"--script", "s.scn", "--scene", "2", "--assets", assets, "--data-dir", folder + "/data"}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    EXPECT_EQ(countOccurrences(log, "GameSoundsInfo"), 1) << log;
    EXPECT_NE(log.find("Sound catalogue GameSoundsInfo.json not found (looked in " + assets), std::string::npos) << log;
    // The "Sound catalogue" line is itself the one hit, so a follow-up message that speaks of a
    // catalogue without naming the file would make it 2.
    EXPECT_EQ(countOccurrences(log, "catalogue"), 1) << log;
}

TEST(BadLocalization, IsReportedWithTheFileAndTheLineAndColumn) {
    const std::string folder = MakeTempFolder();
    const std::string assets = folder + "/assets";
    fs::create_directories(assets);
    fs::create_directory_symlink(QDJ_SOURCE_ASSETS "/sprites", assets + "/sprites");
    fs::create_symlink(QDJ_SOURCE_ASSETS "/GameSoundsInfo.json", assets + "/GameSoundsInfo.json");
    WriteFile(assets + "/Localization.xml", "<?xml version=\"1.0\"?>\n<root>\n  <a EN=\"x\" <b/>\n</root>\n");
    ProgramResult r = RunProgram(
        headless({"--frames", "3", "--assets", assets, "--data-dir", folder + "/data"}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    // The message is expected in Russian even under LANG=C; "не разобран" means "not parsed".
    EXPECT_EQ(countOccurrences(log, "не разобран"), 1) << log;
    EXPECT_NE(log.find("Ресурс локализации " + assets + "/Localization.xml не разобран: "), std::string::npos) << log;
    EXPECT_NE(log.find("(строка 3, столбец "), std::string::npos) << log;
}

TEST(NoFont, TheConsentWindowIsNotShownEmpty) {
    const std::string folder = MakeTempFolder();
    // A configuration that lists no font folders, so fontconfig has no font to offer.
    WriteFile(folder + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    ProgramRun run = headless({"--frames", "30", "--data-dir", folder + "/data"}, folder);
    // Makes fontconfig load this file in place of the system's configuration.
    run.setEnv.push_back("FONTCONFIG_FILE=" + folder + "/fonts.conf");
    const ProgramResult r = RunProgram(run);
    const std::string log = ReadFile(folder + "/data/quorvix-dj.log");
    EXPECT_EQ(countOccurrences(log, "the privacy policy cannot be shown"), 1) << log;
    EXPECT_EQ(countOccurrences(r.err, "the privacy policy cannot be shown"), 1) << r.err;
    // No consent may be noted in the log when the text could not be shown.
    EXPECT_EQ(log.find("PrivacyPolicyAccepted"), std::string::npos);
}

TEST(LogFile, AFullLogIsRotatedOnceAtStart) {
    const std::string folder = MakeTempFolder();
    const std::string data = folder + "/data";
    fs::create_directories(data);
    // 5u << 20 is 5,242,880 bytes.
    const std::string old(5u << 20, 'x');  // past the cap of a few MB
    WriteFile(data + "/quorvix-dj.log", old);
    WriteFile(data + "/quorvix-dj.log.1", "the rotation before");

    ProgramResult r = RunProgram(headless({"--frames", "2", "--data-dir", data}, folder));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The size also shows that the earlier .log.1, a few words long, was replaced and not appended
    // to.
    EXPECT_EQ(fs::file_size(data + "/quorvix-dj.log.1"), old.size()) << "the old log is kept, once";
    const std::string fresh = ReadFile(data + "/quorvix-dj.log");
    EXPECT_LT(fresh.size(), 4096u);
    EXPECT_NE(fresh.find("Quorvix DJ started"), std::string::npos);
}

TEST(FaultyComponent, IsLoggedWithItsTypeAndPathWhileTheRestOfTheFrameRuns) {
    const std::string folder = MakeTempFolder();
    // The fourth line is meant to fail: the second has just required a log line with "error:".
    // That gives exit code 1 and the "faults.scn:4" checked below. Counter at 5 after 5 frames
    // shows that the exception in Broken did not cost it an update.
    WriteFile(folder + "/faults.scn",
              "frames 5\n"
              "expect-log \"error: Exception in StaleHandleUser.Update on 'Faulty/Broken': use of a destroyed object\"\n"
              "expect-value Faulty/Counter FrameCounter.updates 5\n"
              "expect-no-log error:\n");
    ProgramResult r = RunProgram(
        headless({"--script", "faults.scn", "--test-scene", "faults", "--data-dir", folder + "/data"}, folder));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("faults.scn:4: a log line contains 'error:': error: Exception in StaleHandleUser.Update"),
              std::string::npos)
        << r.err;
}
