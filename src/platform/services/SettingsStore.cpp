#include "platform/services/SettingsStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/core/Log.h"

namespace engine {

namespace {
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
}  // namespace

SettingsStore::SettingsStore(const std::string& path) : path_(path) {
    if (open(path) && loadAll()) return;
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "cannot open";
    close();
    // Keep the damaged file for inspection and start afresh.
    const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string aside = path + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    std::filesystem::remove(path + "-wal", ec);
    std::filesystem::remove(path + "-shm", ec);
    Log::Error("Settings database " + path + " is unreadable (" + reason + "); moved aside to " + aside +
               " and starting with fresh settings");
    values_.clear();
    if (!(open(path) && loadAll())) {
        Log::Error("Cannot create the settings database " + path + "; settings will not be saved");
        close();
        values_.clear();
    }
}

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db_, 2000);
    // WAL + NORMAL: a committed write survives a crash or kill of the process.
    if (!exec(db_, "PRAGMA journal_mode=WAL;") || !exec(db_, "PRAGMA synchronous=NORMAL;")) return false;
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

bool SettingsStore::loadAll() {
    sqlite3_stmt* stmt = nullptr;
    // A damaged file can open fine and fail later: check it once up front.
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK) return false;
    const bool healthy = sqlite3_step(stmt) == SQLITE_ROW &&
                         std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    if (!healthy) return false;
    stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        switch (sqlite3_column_int(stmt, 1)) {
        case kInt: values_[key] = static_cast<int32_t>(sqlite3_column_int(stmt, 2)); break;
        case kFloat: values_[key] = static_cast<float>(sqlite3_column_double(stmt, 2)); break;
        case kString: {
            const unsigned char* text = sqlite3_column_text(stmt, 2);
            values_[key] = std::string(text ? reinterpret_cast<const char*>(text) : "");
            break;
        }
        default: break;  // a kind we don't know: skip the row
        }
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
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
}

void SettingsStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    if (!db_) return;
    sqlite3_reset(remove_);
    sqlite3_bind_text(remove_, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(remove_) != SQLITE_DONE)
        Log::Error("Cannot delete the setting '" + key + "': " + sqlite3_errmsg(db_));
}

void SettingsStore::DeleteAll() {
    values_.clear();
    if (db_ && !exec(db_, "DELETE FROM prefs")) Log::Error(std::string("Cannot clear the settings: ") + sqlite3_errmsg(db_));
}

}  // namespace engine
