#pragma once
// A key-value store of ints, floats and strings in an SQLite database (WAL mode).
//
// Reads are served from memory. A write goes to the database at once when the database is free,
// so a crash or a kill loses nothing; when another program holds the database's lock, or the
// disk is full, the write waits in a queue that a writer thread retries, and the caller never
// waits on the database. What is still queued when the store closes is tried for a bounded time.
//
// Opening: a lock held by another program is waited on for a short, bounded time. Only a file
// that is truly damaged (not a database, failing its integrity check, or holding rows that are
// no settings) is moved aside, with an error line, and a fresh one is started with the settings
// that could be read. A file that stays locked, sits on a full disk or in a read-only folder is
// read as it is and left alone: locked or full, the changes of the run are saved once that
// clears; read-only, they last for the run. Where nothing can be read the run starts from
// defaults in memory.
//
// Threads: the public members are called from one thread. The writer thread touches only the
// connection (under dbMutex_) and the queue (under queue_.mutex); the caller's thread only
// try-locks dbMutex_, so it never waits for the writer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    struct Options {
        // How long opening waits for another program's lock before reading the file as it is.
        std::chrono::milliseconds lockWait{1500};
        // How long closing goes on trying to save queued changes.
        std::chrono::milliseconds closeWait{1000};
    };

    // In memory only (tests, or when no database could be opened at all).
    SettingsStore() = default;
    // Opens or creates the database file.
    explicit SettingsStore(const std::string& path) : SettingsStore(path, Options{}) {}
    SettingsStore(const std::string& path, Options options);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // A value of another kind than asked for counts as absent (the default is returned).
    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }

    void SetInt(const std::string& key, int32_t value) { set(key, value); }
    void SetFloat(const std::string& key, float value) { set(key, value); }
    void SetString(const std::string& key, const std::string& value) { set(key, value); }
    void DeleteKey(const std::string& key);
    void DeleteAll();

    const std::map<std::string, Value>& values() const { return values_; }
    const std::string& path() const { return path_; }
    // Changes reach the file, now or once a lock or a full disk clears.
    bool persistent() const { return saving_; }
    // Settings whose changes wait for the writer thread.
    size_t pendingWrites() const;
    // Waits up to `limit` for the queue to empty; true when it did (tests, closing).
    bool Flush(std::chrono::milliseconds limit);

private:
    // Why a database cannot be used as it should.
    enum class Trouble { None, Damaged, BadRows, Locked, DiskFull, ReadOnly, Unavailable };
    struct Outcome {
        Trouble trouble = Trouble::None;
        std::string detail;  // SQLite's and the system's words
    };
    // One queued change: a value, or the removal of the key (nullopt).
    using Change = std::pair<std::string, std::optional<Value>>;
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;     // the writer: there is work, or closing
        std::condition_variable drained;  // Flush: the writer finished a batch
        std::vector<Change> changes;      // one per key, in the order first queued
        bool clearFirst = false;          // DeleteAll: empty the table before the changes
        bool busy = false;                // the writer holds changes it took out of the queue
        std::vector<std::string> inFlight;  // their keys
        bool stop = false;
        std::chrono::steady_clock::time_point stopDeadline{};
        bool empty() const { return changes.empty() && !clearFirst && !busy; }
    };

    void set(const std::string& key, Value value);
    void change(const std::string& key, std::optional<Value> value);
    void queueChange(Change change);  // with queue_.mutex held

    // Opening.
    Outcome connect(const std::string& path);  // the connection and its statements
    Outcome openWritable(const std::string& path, std::chrono::milliseconds wait);
    Outcome loadAll(sqlite3* db);
    void close();
    void moveAside(const std::string& reason, std::map<std::string, Value> kept);
    void readAsItIs(Trouble why, const std::string& detail);
    Outcome classify(sqlite3* db, int rc) const;

    // Writing (the caller's thread for one change, the writer thread for the queue).
    bool writeChange(const Change& change);
    Outcome writeBatch(const std::vector<Change>& changes, bool clearFirst);
    void startWriter();
    void writerLoop();
    void reportWriteTrouble(const Outcome& outcome, size_t waiting);

    std::string path_;
    Options options_;
    std::map<std::string, Value> values_;
    bool saving_ = false;

    std::mutex dbMutex_;  // guards the connection and its statements
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::chrono::steady_clock::time_point busyDeadline_{};  // the busy handler gives up here

    mutable Queue queue_;
    std::thread writer_;
    Trouble reported_ = Trouble::None;  // the writer's last reported trouble (writer thread only)
};

}  // namespace engine
