/*
 * Settings live in a map in memory that answers the getters, and changes to it are carried into a
 * SQLite table. Opening loads the whole table and then starts a writer thread; trouble on the way
 * leads to moving the file aside or to reading it without write access. A change goes to the map
 * first, then straight into the database when that is free, and otherwise into a queue that the
 * writer empties in batches, retrying after failures. Two mutexes guard this: the caller holds the
 * queue's and merely tries the database's, while the writer lets go of the queue before it locks
 * the database.
 */
#include "platform/services/SettingsStore.h"

#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/Log.h"
#include "platform/services/PersistentStorage.h"

namespace engine {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// These numbers are stored in the kind column, so changing one would make existing files load with
// the wrong type.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

// One attempt of the writer thread waits this long for another program's lock.
constexpr auto kWriterLockWait = 250ms;
// Between failed attempts the writer waits from the first to the last of these, doubling.
constexpr auto kFirstRetry = 50ms;
// The waits run 50, 100, 200, 400, 800, 1600 and then 2000 ms for as long as attempts fail.
constexpr auto kLastRetry = 2000ms;

// SQLite's busy handler: waits in short steps until the deadline it is given.
int waitUntilDeadline(void* deadline, int) {
    // Returning 0 makes SQLite give up with a busy error; non-zero makes it try again. The
    // deadline is read afresh on each call, and a default time point counts as past, so it means
    // no waiting at all.
    if (Clock::now() >= *static_cast<const Clock::time_point*>(deadline)) return 0;
    std::this_thread::sleep_for(5ms);
    return 1;
}

// A name beside the damaged file that holds nothing yet: an earlier copy is never replaced.
std::string asideName(const std::string& path) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    // With a stamp of 1700000000 the first name ends in ".corrupt-1700000000"; a second one in the
    // same second ends in ".corrupt-1700000000-2".
    const std::string base = path + ".corrupt-" + std::to_string(stamp);
    std::string name = base;
    std::error_code ec;
    // The "-wal" name is tested too because the journal moves along under the same base name. With
    // the error code a failing test counts as "not there" and ends the loop instead of throwing.
    for (int n = 2; std::filesystem::exists(name, ec) || std::filesystem::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

// "file:" URI of a path, for the read-only ways of opening.
std::string fileUri(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        // These three have a meaning of their own in a URI, so they are written as % and two hex
        // digits. "a#1.db" with "mode=ro" becomes "file:a%231.db?mode=ro". The unsigned cast keeps
        // the table index from going negative for bytes above 127.
        if (c == '%' || c == '?' || c == '#') {
            static const char* hex = "0123456789ABCDEF";
            uri += '%';
            uri += hex[static_cast<unsigned char>(c) >> 4];
            uri += hex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

// SQLite's words for a file it cannot write are often those of its last attempt (a journal
// that is not there); the folder itself says whether it takes writes and has room.
bool folderRefusesWrites(const std::string& path, std::string& why) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // The folder is asked as well as the file because SQLite has to create its journal there. A
    // bare file name has an empty parent, which stands for the current folder.
    for (const std::string& target : {folder.empty() ? std::string(".") : folder.string(), path}) {
        // A target that does not exist is no refusal: a new database has no file yet.
        if (::access(target.c_str(), W_OK) == 0 || errno == ENOENT) continue;
        why = target + ": " + std::strerror(errno);
        return true;
    }
    return false;
}

// Counts the blocks open to ordinary users, so space reserved for root does not hide a full disk.
// If the query itself fails the answer is false, and the caller keeps the trouble it already had.
bool diskIsFull(const std::string& path) {
    struct statvfs disk {};
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return ::statvfs(folder.empty() ? "." : folder.c_str(), &disk) == 0 && disk.f_bavail == 0;
}

std::string plural(size_t n, const char* one) { return std::to_string(n) + " " + one + (n == 1 ? "" : "s"); }

}  // namespace

// --- opening ---------------------------------------------------------------------------------

SettingsStore::SettingsStore(const std::string& path, Options options) : path_(path), options_(options) {
    // This runs on the constructing thread and can hold it for up to lockWait while another
    // program has the lock.
    const Outcome opened = openWritable(path, options_.lockWait);
    if (opened.trouble == Trouble::None) {
        saving_ = true;
        startWriter();
        return;
    }
    if (opened.trouble == Trouble::Damaged || opened.trouble == Trouble::BadRows) {
        // The settings that could be read are kept; after a damaged read there are none.
        std::map<std::string, Value> kept;
        if (opened.trouble == Trouble::BadRows) kept = std::move(values_);
        // A moved-from map has no promised content, so it is emptied explicitly before the fresh
        // database is loaded into it.
        values_.clear();
        // The connection has to be gone before the rename, or SQLite would still be working on the
        // file under its new name.
        close();
        moveAside(opened.trouble == Trouble::BadRows ? "it holds rows that are not settings" : opened.detail,
                  std::move(kept));
        return;
    }
    // The failed attempt may have left an open handle and some of the rows. Both go: the writer
    // takes a null db_ as the sign to connect anew, and the read below fills the map from the
    // start.
    close();
    values_.clear();
    Outcome trouble = opened;
    // A lock is already a clear answer. For the rest the folder and disk are asked, and a refusal
    // to write counts before a full disk.
    if (trouble.trouble != Trouble::Locked) {
        std::string why;
        if (folderRefusesWrites(path, why))
            trouble = {Trouble::ReadOnly, why};
        else if (diskIsFull(path))
            trouble.trouble = Trouble::DiskFull;
    }
    readAsItIs(trouble.trouble, trouble.detail);
}

// The writer uses the connection and its statements, so it is joined before they are closed. It
// ends at once when nothing waits, and otherwise keeps trying until the deadline, which is set
// together with stop under the mutex so that it sees both.
SettingsStore::~SettingsStore() {
    if (writer_.joinable()) {
        {
            std::lock_guard lock(queue_.mutex);
            queue_.stop = true;
            queue_.stopDeadline = Clock::now() + options_.closeWait;
        }
        queue_.wake.notify_all();
        writer_.join();
    }
    close();
}

// Must run before another call on the same connection, since it reads that connection's last
// error. The system error refines vague SQLite codes: an I/O error with ENOSPC becomes DiskFull, a
// failed open with EACCES becomes ReadOnly.
SettingsStore::Outcome SettingsStore::classify(sqlite3* db, int rc) const {
    // The low byte is the primary code; extended codes add detail above it. 517, a kind of busy,
    // gives 517 & 0xff = 5, which is SQLITE_BUSY.
    const int primary = rc & 0xff;
    const int error = db ? sqlite3_system_errno(db) : 0;
    std::string detail = db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (error != 0) detail += std::string(": ") + std::strerror(error);
    Trouble trouble = Trouble::Unavailable;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        trouble = Trouble::Damaged;
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        trouble = Trouble::Locked;
    else if (primary == SQLITE_FULL || error == ENOSPC || error == EDQUOT)
        trouble = Trouble::DiskFull;
    else if (primary == SQLITE_READONLY || primary == SQLITE_PERM || error == EROFS || error == EACCES ||
             error == EPERM)
        trouble = Trouble::ReadOnly;
    return {trouble, detail};
}

// Expects db_ and both statements to be null. On failure it leaves behind whatever it had opened,
// so that the caller can still clean up.
SettingsStore::Outcome SettingsStore::connect(const std::string& path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return classify(db_, rc);
    // The handler gets the address of busyDeadline_, so setting that member changes the wait of
    // later statements without registering again.
    sqlite3_busy_handler(db_, waitUntilDeadline, &busyDeadline_);
#ifdef __EMSCRIPTEN__
    // A browser's file system has no shared memory for a write-ahead log: a rollback journal,
    // and the page copies the folder to IndexedDB after each change (PersistentStorage).
    const char* journal = "PRAGMA journal_mode=DELETE";
    const char* sync = "PRAGMA synchronous=FULL";
#else
    // WAL + NORMAL: a committed write survives a crash or kill of the process.
    const char* journal = "PRAGMA journal_mode=WAL";
    const char* sync = "PRAGMA synchronous=NORMAL";
#endif
    // The value column has no declared type, so SQLite stores integers, floating-point numbers and
    // text as they are bound, and kind tells how to read them back.
    for (const char* sql : {journal, sync,
                            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                            "value)"})
        if ((rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) return classify(db_, rc);
    // The upsert replaces kind along with value, so a key can change its type and still have one
    // row.
    rc = sqlite3_prepare_v2(db_, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                 "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                            -1, &upsert_, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr);
    if (rc != SQLITE_OK) return classify(db_, rc);
    return {};
}

SettingsStore::Outcome SettingsStore::openWritable(const std::string& path, std::chrono::milliseconds wait) {
    // One deadline covers connecting and loading together; the steps do not each get the full
    // wait.
    busyDeadline_ = Clock::now() + wait;
    Outcome outcome = connect(path);
    if (outcome.trouble == Trouble::None) outcome = loadAll(db_);
    // From now on a write on the caller's thread never waits: a lock queues it for the writer.
    busyDeadline_ = {};
    return outcome;
}

// Works on a half-made connection and when called twice, since finalizing null does nothing. The
// statements go first because sqlite3_close refuses while any are left.
void SettingsStore::close() {
    std::lock_guard lock(dbMutex_);
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// Takes the connection as an argument so that the read-only path can use it too. Rows are added to
// values_ as they come, so after a failure the map may be partly filled and the caller has to
// clear it.
SettingsStore::Outcome SettingsStore::loadAll(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    // A damaged file can open fine and fail later: check it once up front.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return classify(db, rc);
    rc = sqlite3_step(stmt);
    const unsigned char* verdict = rc == SQLITE_ROW ? sqlite3_column_text(stmt, 0) : nullptr;
    // Copied before the statement is finalized, which frees the text.
    const std::string said = verdict ? reinterpret_cast<const char*>(verdict) : "";
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return classify(db, rc);
    // A sound file gives the single row "ok"; otherwise the first row names a problem and goes
    // into the log message.
    if (said != "ok") return {Trouble::Damaged, "integrity check: " + said};
    stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return classify(db, rc);
    bool badRows = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // A file written by something else (or an older table without NOT NULL) may hold a row
        // without a text key or kind: such a row is no setting.
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
            badRows = true;
            continue;
        }
        // The length comes from SQLite rather than from the terminating zero, so a key with a zero
        // byte inside stays whole.
        const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                              static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        switch (sqlite3_column_int(stmt, 1)) {
        case kInt: values_[key] = static_cast<int32_t>(sqlite3_column_int(stmt, 2)); break;
        case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(stmt, 2)); break;
        case kString: {
            // A NULL value gives a null pointer here and is loaded as an empty string.
            const unsigned char* text = sqlite3_column_text(stmt, 2);
            values_[key] = text ? std::string(reinterpret_cast<const char*>(text),
                                              static_cast<size_t>(sqlite3_column_bytes(stmt, 2)))
                                : std::string();
            break;
        }
        default: break;  // a kind we don't know (a later version's): skip the row, keep the file
        }
    }
    sqlite3_finalize(stmt);
    // The loop also ends on an error, such as a lock met halfway; nothing but SQLITE_DONE means
    // that the table was read to its end.
    if (rc != SQLITE_DONE) return classify(db, rc);
    return {badRows ? Trouble::BadRows : Trouble::None, ""};
}

// The connection must be closed and values_ empty on entry; kept carries the settings to save into
// the new file.
void SettingsStore::moveAside(const std::string& reason, std::map<std::string, Value> kept) {
    // Keep the damaged file (and its journal) for inspection and start afresh.
    const std::string aside = asideName(path_);
    std::error_code ec;
    std::filesystem::rename(path_, aside, ec);
    if (ec) {
        // Reopening would find the same damage: this run keeps its settings in memory only.
        Log::Error("Settings database " + path_ + " is damaged (" + reason + ") and could not be moved aside (" +
                   ec.message() + "); " +
                   (kept.empty() ? "starting with default settings"
                                 : "using the " + plural(kept.size(), "setting") + " that could be read") +
                   ", which will not be saved");
        values_ = std::move(kept);
        return;
    }
    std::error_code ignored;
    // The journal takes the matching name so that it stays with its database; left behind, it
    // would lie beside the new file. The "-shm" file is an index that SQLite rebuilds from the
    // journal, so it can go. Either may be absent, hence the ignored errors.
    std::filesystem::rename(path_ + "-wal", aside + "-wal", ignored);
    std::filesystem::remove(path_ + "-shm", ignored);
    Log::Error("Settings database " + path_ + " is damaged (" + reason + "); moved aside to " + aside +
               (kept.empty() ? " and starting with fresh settings"
                             : " and starting afresh with the " + plural(kept.size(), "setting") +
                                   " that could be read"));
    const Outcome fresh = openWritable(path_, options_.lockWait);
    if (fresh.trouble != Trouble::None) {
        Log::Error("Cannot create the settings database " + path_ + " (" + fresh.detail +
                   "); settings will not be saved");
        close();
        values_ = std::move(kept);
        return;
    }
    saving_ = true;
    // Saving is switched on before the settings are put back, because set would otherwise leave
    // them in memory. Each is written directly or, if that fails, queued for the writer.
    startWriter();
    for (auto& [key, value] : kept) set(key, value);
}

void SettingsStore::readAsItIs(Trouble why, const std::string& detail) {
    // The file is left exactly as it is: read-only, and where even that meets the lock (another
    // program holds it exclusively), as the file stands on disk.
    std::error_code ec;
    const bool exists = std::filesystem::exists(path_, ec);
    Outcome read{Trouble::Unavailable, "there is no such file"};
    if (exists) {
        // This connection has no busy handler, so a lock fails at once and the second way, which
        // takes no locks, gets its turn.
        for (const char* query : {"mode=ro", "immutable=1"}) {
            sqlite3* db = nullptr;
            const std::string uri = fileUri(path_, query);
            const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            read = rc == SQLITE_OK ? loadAll(db) : classify(db, rc);
            sqlite3_close(db);
            // A finished read, or proof of damage, settles it. Other troubles may not arise the
            // second way, so the rows read so far are dropped and it is tried again.
            if (read.trouble == Trouble::None || read.trouble == Trouble::BadRows || read.trouble == Trouble::Damaged)
                break;
            values_.clear();
        }
    }
    if (read.trouble == Trouble::Damaged) values_.clear();

    // Locked or full, the run's changes are saved once that clears; otherwise they last for the run.
    saving_ = why == Trouble::Locked || why == Trouble::DiskFull;
    std::string what;
    switch (why) {
    case Trouble::Locked: what = "is locked by another program"; break;
    case Trouble::DiskFull: what = "cannot be written: the disk is full"; break;
    case Trouble::ReadOnly: what = "is read-only"; break;
    default: what = "cannot be opened for writing"; break;
    }
    std::string message = "Settings database " + path_ + " " + what + " (" + detail + ")";
    if (read.trouble == Trouble::BadRows)
        message += "; it holds rows that are not settings and could not be moved aside";
    if (read.trouble == Trouble::None || read.trouble == Trouble::BadRows)
        message += "; read as it stands (" + plural(values_.size(), "stored setting") + ")";
    else if (exists)
        message += "; it could not be read either (" + read.detail + "), so the run starts from default settings";
    else
        message += "; starting from default settings";
    switch (why) {
    case Trouble::Locked: message += "; changes are saved once it is free"; break;
    case Trouble::DiskFull: message += "; changes are saved once there is room"; break;
    default: message += "; settings will not be saved"; break;
    }
    Log::Error(message);
    if (!saving_) return;
    reported_ = why;  // said once here; the writer speaks again only when something else goes wrong
    startWriter();
}

// --- reading ---------------------------------------------------------------------------------

int32_t SettingsStore::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // The type must match exactly; nothing is converted. A key that holds the float 2.0 gives
    // defaultValue here.
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return defaultValue;
}

float SettingsStore::GetFloat(const std::string& key, float defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return defaultValue;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return defaultValue;
}

// --- writing: the caller's side ------------------------------------------------------------

void SettingsStore::set(const std::string& key, Value value) {
    // The map changes first, so a read right after this sees the new value even while the write is
    // still waiting. The map has no lock, and the writer thread works from queued copies instead
    // of touching it.
    values_[key] = value;
    change(key, std::move(value));
}

void SettingsStore::DeleteKey(const std::string& key) {
    // The delete goes to the database even when the map had no such key, for instance for a row of
    // an unknown kind that loading skipped.
    values_.erase(key);
    change(key, std::nullopt);
}

void SettingsStore::change(const std::string& key, std::optional<Value> value) {
    if (!saving_) return;
    // Held across the direct write as well, so no other change can slip in between the check for
    // an empty queue and the write.
    std::lock_guard queue(queue_.mutex);
    // Straight to the file when nothing waits before it and the writer is idle; never waiting.
    if (queue_.empty() && dbMutex_.try_lock()) {
        std::lock_guard db(dbMutex_, std::adopt_lock);
        // There may be no connection yet, or another program may hold the lock; both fall through
        // to the queue. The attempt works on a copy, so value is still intact for the move below.
        if (db_ && writeChange({key, value})) return;
    }
    queueChange({key, std::move(value)});
    queue_.wake.notify_one();
}

void SettingsStore::DeleteAll() {
    values_.clear();
    if (!saving_) return;
    std::lock_guard queue(queue_.mutex);
    if (queue_.empty() && dbMutex_.try_lock()) {
        std::lock_guard db(dbMutex_, std::adopt_lock);
        // busyDeadline_ is back at its default by now, so a lock makes the transaction fail at
        // once instead of holding up the caller.
        if (db_ && writeBatch({}, true).trouble == Trouble::None) return;
    }
    queue_.changes.clear();  // what was queued is cleared anyway
    // The writer clears the table before it applies its batch, so a set that follows DeleteAll
    // survives it.
    queue_.clearFirst = true;
    queue_.wake.notify_one();
}

// Call with the queue's mutex held. A key has at most one entry: a=1, b=2, a=3 leaves a=3, b=2.
void SettingsStore::queueChange(Change change) {
    for (Change& queued : queue_.changes)
        if (queued.first == change.first) {
            queued.second = std::move(change.second);  // the newer value, in the older place
            return;
        }
    queue_.changes.push_back(std::move(change));
}

// A key being written and also queued again counts once: with a and b queued and b and c in flight
// the result is 3. A waiting DeleteAll is not counted.
size_t SettingsStore::pendingWrites() const {
    std::lock_guard lock(queue_.mutex);
    size_t count = queue_.changes.size();
    for (const std::string& key : queue_.inFlight)
        count += std::none_of(queue_.changes.begin(), queue_.changes.end(),
                              [&](const Change& c) { return c.first == key; });
    return count;
}

// Returns false if work is left when the limit runs out. It does not hurry the writer, so a limit
// shorter than the current retry wait can pass without a new attempt.
bool SettingsStore::Flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(queue_.mutex);
    return queue_.drained.wait_for(lock, limit, [this] { return queue_.empty(); });
}

// --- writing: the database -------------------------------------------------------------------

namespace {

// No value means delete, so the same call serves both statements; chosen tells the caller which
// one to step.
bool bindChange(sqlite3_stmt* upsert, sqlite3_stmt* remove, const std::string& key,
                const std::optional<SettingsStore::Value>& value, sqlite3_stmt*& chosen) {
    chosen = value ? upsert : remove;
    // A statement that has been stepped must be reset before it takes new bindings.
    sqlite3_reset(chosen);
    // SQLITE_TRANSIENT has SQLite take its own copy, so the string need not outlive this call.
    sqlite3_bind_text(chosen, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (!value) return true;
    if (auto* i = std::get_if<int32_t>(&*value)) {
        sqlite3_bind_int(chosen, 2, kInt);
        sqlite3_bind_int(chosen, 3, *i);
    } else if (auto* f = std::get_if<float>(&*value)) {
        sqlite3_bind_int(chosen, 2, kFloat);
        // Every float fits a double exactly, so the cast back on loading gives the same value.
        sqlite3_bind_double(chosen, 3, *f);
    } else {
        const std::string& s = std::get<std::string>(*value);
        sqlite3_bind_int(chosen, 2, kString);
        sqlite3_bind_text(chosen, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    return true;
}

}  // namespace

// Call with dbMutex_ held and a live connection. The single statement is its own transaction, so
// it is stored completely or not at all, and false tells the caller to queue the change.
bool SettingsStore::writeChange(const Change& change) {
    busyDeadline_ = {};  // a lock is not waited for here
    sqlite3_stmt* stmt = nullptr;
    bindChange(upsert_, remove_, change.first, change.second, stmt);
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    // Ends the statement after success and failure alike, so that it holds no lock on the file
    // between changes.
    sqlite3_reset(stmt);
    if (ok) PersistentStorage::Changed();
    return ok;
}

// Everything in the batch is stored or nothing is, which lets the writer put the whole batch back
// after a failure. BEGIN IMMEDIATE asks for the write lock at the start, so a lock shows before
// any work is done.
SettingsStore::Outcome SettingsStore::writeBatch(const std::vector<Change>& changes, bool clearFirst) {
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return classify(db_, rc);
    if (clearFirst) rc = sqlite3_exec(db_, "DELETE FROM prefs", nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < changes.size(); ++i) {
        sqlite3_stmt* stmt = nullptr;
        bindChange(upsert_, remove_, changes[i].first, changes[i].second, stmt);
        rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        // A finished step reports SQLITE_DONE; turned into SQLITE_OK it lets the loop go on and
        // the commit run.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        PersistentStorage::Changed();
        return {};
    }
    // Taken before the rollback, which would overwrite the connection's error.
    const Outcome failed = classify(db_, rc);
    // An open transaction left behind would make the next BEGIN fail. If SQLite has already rolled
    // back by itself, this call fails harmlessly.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return failed;
}

// --- writing: the writer thread --------------------------------------------------------------

void SettingsStore::startWriter() { writer_ = std::thread([this] { writerLoop(); }); }

void SettingsStore::writerLoop() {
    auto retry = std::chrono::milliseconds(kFirstRetry);
    std::unique_lock queue(queue_.mutex);
    for (;;) {
        // A stop with changes still waiting does not end the loop; they get their attempts first.
        queue_.wake.wait(queue, [this] { return queue_.stop || !queue_.changes.empty() || queue_.clearFirst; });
        if (queue_.changes.empty() && !queue_.clearFirst) break;  // closing, nothing left
        std::vector<Change> batch;
        // Taking the batch out lets callers queue more while the database is at work; busy and
        // inFlight keep it visible to them meanwhile.
        batch.swap(queue_.changes);
        const bool clearFirst = std::exchange(queue_.clearFirst, false);
        queue_.busy = true;
        queue_.inFlight.clear();
        for (const Change& c : batch) queue_.inFlight.push_back(c.first);
        // Copied while the mutex is held, since both are used after it is released.
        const bool stopping = queue_.stop;
        const Clock::time_point stopDeadline = queue_.stopDeadline;
        queue.unlock();

        Outcome outcome;
        {
            std::lock_guard db(dbMutex_);
            // While closing, one attempt may wait for a lock right up to the closing deadline;
            // otherwise it gives up after 250 ms.
            busyDeadline_ = stopping ? stopDeadline : Clock::now() + kWriterLockWait;
            if (!db_) {
                // Opened without a connection (locked or full then): try to make one now.
                outcome = connect(path_);
                if (outcome.trouble != Trouble::None) {
                    // Done by hand because close() would lock dbMutex_, which this thread already
                    // holds. The nulls make the next round connect from scratch.
                    sqlite3_finalize(upsert_);
                    sqlite3_finalize(remove_);
                    upsert_ = remove_ = nullptr;
                    sqlite3_close(db_);
                    db_ = nullptr;
                }
            }
            if (outcome.trouble == Trouble::None) outcome = writeBatch(batch, clearFirst);
            busyDeadline_ = {};
        }

        queue.lock();
        queue_.busy = false;
        queue_.inFlight.clear();
        if (outcome.trouble == Trouble::None) {
            if (reported_ != Trouble::None)
                Log::Debug("Settings database " + path_ + ": the waiting changes are saved");
            reported_ = Trouble::None;
            retry = kFirstRetry;
            queue_.drained.notify_all();
            continue;
        }
        // Back into the queue, before what came since; a newer value or a later DeleteAll wins.
        if (!queue_.clearFirst) {
            // Failed batch a=1, b=2 and newly queued b=5, c=3 merge into a=1, b=5, c=3, so there
            // is still one entry per key.
            std::vector<Change> merged;
            for (Change& old : batch)
                if (std::none_of(queue_.changes.begin(), queue_.changes.end(),
                                 [&](const Change& c) { return c.first == old.first; }))
                    merged.push_back(std::move(old));
            for (Change& newer : queue_.changes) merged.push_back(std::move(newer));
            queue_.changes = std::move(merged);
            queue_.clearFirst = clearFirst;
        }
        // A trouble is logged when it differs from the last one reported, so a long lock gives one
        // line and not one per retry.
        if (outcome.trouble != reported_ && !stopping) {
            reported_ = outcome.trouble;
            reportWriteTrouble(outcome, queue_.changes.size());
        }
        queue_.drained.notify_all();
        if (stopping && Clock::now() >= stopDeadline) {
            std::string keys;
            for (const Change& c : queue_.changes) keys += (keys.empty() ? "" : ", ") + c.first;
            Log::Error("Settings database " + path_ + ": " + plural(queue_.changes.size(), "change") +
                       " could not be saved before closing (" + outcome.detail + ")" +
                       (keys.empty() ? std::string() : ": " + keys));
            // Emptied so that the queue holds nothing when the thread ends and a waiting Flush can
            // return.
            queue_.changes.clear();
            queue_.clearFirst = false;
            queue_.drained.notify_all();
            break;
        }
        // Closing cuts the wait short; otherwise wait a little longer each time.
        const auto wait = stopping ? std::chrono::milliseconds(kFirstRetry) : retry;
        // A stop ends this wait early just once: a round that already knew of it sleeps its 50 ms,
        // or the loop would spin until the deadline. New changes do not cut the wait short; they
        // join the next batch.
        queue_.wake.wait_for(queue, wait, [this, stopping] { return queue_.stop && !stopping; });
        retry = std::min<std::chrono::milliseconds>(retry * 2, kLastRetry);
    }
}

// Runs on the writer thread with the queue's mutex held, so it does no more than build and log the
// message.
void SettingsStore::reportWriteTrouble(const Outcome& outcome, size_t waiting) {
    std::string what;
    switch (outcome.trouble) {
    case Trouble::Locked: what = "it is locked by another program"; break;
    case Trouble::DiskFull: what = "the disk is full"; break;
    case Trouble::ReadOnly: what = "it is read-only"; break;
    case Trouble::Damaged: what = "it is damaged"; break;
    default: what = "it cannot be written"; break;
    }
    Log::Error("Settings database " + path_ + ": cannot save " + plural(waiting, "change") + " now: " + what + " (" +
               outcome.detail + "); they are kept and saved as soon as it can be written");
}

}  // namespace engine
