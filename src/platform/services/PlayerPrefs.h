#pragma once
// The settings store as components use it: static access to the one open SettingsStore.
// Until Open is called the store lives in memory only.

#include <cstdint>
#include <string>

#include "platform/services/SettingsStore.h"

namespace engine {

class PlayerPrefs {
public:
    // Opens (or creates) the database file; "" for an in-memory store.
    static void Open(const std::string& path);
    static void Close();
    static SettingsStore& Store();

    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0) { return Store().GetInt(key, defaultValue); }
    static float GetFloat(const std::string& key, float defaultValue = 0.0f) { return Store().GetFloat(key, defaultValue); }
    static std::string GetString(const std::string& key, const std::string& defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static void SetInt(const std::string& key, int32_t value) { Store().SetInt(key, value); }
    static void SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
    static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
};

}  // namespace engine
