#include "platform/services/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/services/PersistentStorage.h"

namespace engine {

namespace {
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
}  // namespace

namespace {

// A name beside the damaged file that holds nothing yet: an earlier copy is never replaced.
std::string asideName(const std::string& path) {
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = path + ".corrupt-" + std::to_string(stamp);
    std::string name = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(name, ec) || std::filesystem::exists(name + "-wal", ec); ++n)
        name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

SettingsStore::SettingsStore(const std::string& path) : path_(path) {
    bool badRows = false;
    if (open(path)) {
        const LoadResult loaded = loadAll();
        if (loaded == LoadResult::Ok) return;
        badRows = loaded == LoadResult::BadRows;
    }
    const std::string reason = badRows ? "it holds rows that are not settings" : db_ ? sqlite3_errmsg(db_) : "cannot open";
    close();
    // The settings that could be read are kept; after a damaged read there are none.
    std::map<std::string, Value> kept = badRows ? std::move(values_) : std::map<std::string, Value>{};
    values_.clear();

    // Keep the damaged file (and its journal) for inspection and start afresh.
    const std::string aside = asideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // Reopening would find the same damage: this run keeps its settings in memory only.
        Log::Error("Settings database " + path + " is unreadable (" + reason + ") and could not be moved aside (" +
                   ec.message() + "); settings will not be saved");
        values_ = std::move(kept);
        return;
    }
    std::error_code ignored;
    std::filesystem::rename(path + "-wal", aside + "-wal", ignored);
    std::filesystem::remove(path + "-shm", ignored);
    Log::Error("Settings database " + path + " is unreadable (" + reason + "); moved aside to " + aside +
               (kept.empty() ? " and starting with fresh settings"
                             : " and starting afresh with the " + std::to_string(kept.size()) +
                                   " settings that could be read"));
    if (!(open(path) && loadAll() == LoadResult::Ok)) {
        Log::Error("Cannot create the settings database " + path + "; settings will not be saved");
        close();
        values_ = std::move(kept);
        return;
    }
    for (auto& [key, value] : kept) set(key, value);
}

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
#ifdef __EMSCRIPTEN__
    // A browser's file system has no shared memory for a write-ahead log: a rollback journal,
    // and the page copies the folder to IndexedDB (PersistentStorage).
    if (!exec(db_, "PRAGMA journal_mode=DELETE;") || !exec(db_, "PRAGMA synchronous=FULL;")) return false;
#else
    // WAL + NORMAL: a committed write survives a crash or kill of the process.
    if (!exec(db_, "PRAGMA journal_mode=WAL;") || !exec(db_, "PRAGMA synchronous=NORMAL;")) return false;
#endif
    if (!exec(db_, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)"))
        return false;
    if (sqlite3_prepare_v2(db_, "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove_, nullptr) != SQLITE_OK) return false;
    return true;
}

void SettingsStore::close() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    upsert_ = remove_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

SettingsStore::LoadResult SettingsStore::loadAll() {
    sqlite3_stmt* stmt = nullptr;
    // A damaged file can open fine and fail later: check it once up front.
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK) return LoadResult::Damaged;
    const unsigned char* verdict = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_text(stmt, 0) : nullptr;
    const bool healthy = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
    sqlite3_finalize(stmt);
    if (!healthy) return LoadResult::Damaged;
    stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK)
        return LoadResult::Damaged;
    int rc;
    bool badRows = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // A file written by something else (or an older table without NOT NULL) may hold a row
        // without a text key or kind: such a row is no setting.
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
            badRows = true;
            continue;
        }
        const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                              static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        switch (sqlite3_column_int(stmt, 1)) {
        case kInt: values_[key] = static_cast<int32_t>(sqlite3_column_int(stmt, 2)); break;
        case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(stmt, 2)); break;
        case kString: {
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
    if (rc != SQLITE_DONE) return LoadResult::Damaged;
    return badRows ? LoadResult::BadRows : LoadResult::Ok;
}

int32_t SettingsStore::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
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

void SettingsStore::set(const std::string& key, Value value) {
    values_[key] = value;
    if (!db_) return;
    sqlite3_reset(upsert_);
    sqlite3_bind_text(upsert_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (auto* i = std::get_if<int32_t>(&value)) {
        sqlite3_bind_int(upsert_, 2, kInt);
        sqlite3_bind_int(upsert_, 3, *i);
    } else if (auto* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(upsert_, 2, kFloat);
        sqlite3_bind_double(upsert_, 3, *f);
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_int(upsert_, 2, kString);
        sqlite3_bind_text(upsert_, 3, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(upsert_) != SQLITE_DONE)
        Log::Error("Cannot save the setting '" + key + "': " + sqlite3_errmsg(db_));
    PersistentStorage::Changed();
}

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    if (!db_) return;
    sqlite3_reset(remove_);
    sqlite3_bind_text(remove_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(remove_) != SQLITE_DONE)
        Log::Error("Cannot delete the setting '" + key + "': " + sqlite3_errmsg(db_));
    PersistentStorage::Changed();
}

void SettingsStore::DeleteAll() {
    values_.clear();
    if (db_ && !exec(db_, "DELETE FROM prefs")) Log::Error(std::string("Cannot clear the settings: ") + sqlite3_errmsg(db_));
    PersistentStorage::Changed();
}

}  // namespace engine
