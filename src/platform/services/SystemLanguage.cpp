/*
 * Maps locale names to languages, and languages to their names and back. Current() prefers an
 * override guarded by a mutex and otherwise reads the environment anew on each call, so nothing is
 * cached. Name(), Parse() and NameList() share one table and so agree with each other.
 */
#include "platform/services/SystemLanguage.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace engine {

namespace {

// A new enumerator needs a row here and a larger array size; without the row, Name() answers
// "Unknown" for it and Parse() rejects it. The row order is the order of NameList().
constexpr std::array<std::pair<SystemLanguage, std::string_view>, 11> kNames{{
    {SystemLanguage::English, "English"},
    {SystemLanguage::Russian, "Russian"},
    {SystemLanguage::Chinese, "Chinese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Japanese, "Japanese"},
    {SystemLanguage::German, "German"},
    {SystemLanguage::Portuguese, "Portuguese"},
    {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::French, "French"},
    {SystemLanguage::Unknown, "Unknown"},
}};

std::mutex g_mutex;
std::optional<SystemLanguage> g_override;

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for non-ASCII bytes.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

SystemLanguage chineseFrom(const std::string& rest) {
    // rest: what follows "zh", e.g. "_tw.utf-8", "-hant-hk", "_cn", "".
    for (const char* traditional : {"hant", "_tw", "-tw", "_hk", "-hk", "_mo", "-mo"})
        if (rest.find(traditional) != std::string::npos) return SystemLanguage::ChineseTraditional;
    // Simplified is the fallback for any region or script not listed above, including none.
    return SystemLanguage::ChineseSimplified;
}

}  // namespace

SystemLanguage SystemLanguages::Current() {
    {
        // The inner scope releases the lock before the environment is read.
        std::lock_guard lock(g_mutex);
        if (g_override) return *g_override;
    }
    return FromEnvironment();
}

void SystemLanguages::SetOverride(SystemLanguage language) {
    std::lock_guard lock(g_mutex);
    g_override = language;
}

void SystemLanguages::ClearOverride() {
    std::lock_guard lock(g_mutex);
    g_override.reset();
}

SystemLanguage SystemLanguages::FromLocale(std::string_view locale) {
    const std::string l = lower(locale);
    // The language is the part before the region, encoding or modifier.
    const std::string language = l.substr(0, l.find_first_of("_-.@"));
    // The whole language part must match: "pt_BR.UTF-8" is cut to "pt", while "rus" matches
    // nothing and ends as English.
    if (language == "ru") return SystemLanguage::Russian;
    // Dropping just "zh" keeps the separator that chineseFrom() looks for: "zh_TW" passes "_tw".
    if (language == "zh") return chineseFrom(l.substr(2));
    if (language == "ja") return SystemLanguage::Japanese;
    if (language == "de") return SystemLanguage::German;
    if (language == "pt") return SystemLanguage::Portuguese;
    if (language == "ko") return SystemLanguage::Korean;
    if (language == "fr") return SystemLanguage::French;
    return SystemLanguage::English;
}

SystemLanguage SystemLanguages::FromEnvironment() {
    // POSIX order: LC_ALL overrides LC_MESSAGES, which overrides LANG; empty ones don't count.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return FromLocale(value);
    // Unknown and generic Chinese never come from here, only from an override.
    return SystemLanguage::English;
}

// The view points at a string literal, so it stays valid for the whole run.
std::string_view SystemLanguages::Name(SystemLanguage language) {
    for (const auto& [value, name] : kNames)
        if (value == language) return name;
    return "Unknown";
}

// "Unknown" is an accepted name; nullopt means that the text matched no row.
std::optional<SystemLanguage> SystemLanguages::Parse(std::string_view name) {
    const std::string wanted = lower(name);
    for (const auto& [value, n] : kNames)
        if (lower(n) == wanted) return value;
    return std::nullopt;
}

std::string SystemLanguages::NameList() {
    std::string out;
    for (const auto& [value, name] : kNames) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

}  // namespace engine
