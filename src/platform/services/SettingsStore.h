#pragma once
// A key-value store of ints, floats and strings in an SQLite database (WAL mode).
// Reads are served from memory; every write goes to the database at once, so a crash or a
// kill loses nothing. A corrupt or unreadable database is moved aside (with an error log
// line) and a fresh one is started: the program never fails to start because of it. A table
// holding rows that are no settings (no text key) is moved aside too, and the settings that
// could be read go into the fresh one. When the file cannot be moved aside, the run keeps its
// settings in memory only.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    using Value = std::variant<int32_t, float, std::string>;

    // In memory only (tests, or when no database could be opened at all).
    SettingsStore() = default;
    // Opens or creates the database file.
    explicit SettingsStore(const std::string& path);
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
    bool persistent() const { return db_ != nullptr; }

private:
    void set(const std::string& key, Value value);
    bool open(const std::string& path);
    void close();
    enum class LoadResult { Ok, BadRows, Damaged };
    LoadResult loadAll();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    std::map<std::string, Value> values_;
};

}  // namespace engine
