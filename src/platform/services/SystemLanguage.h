#pragma once
// The language of the system the program runs on, as the interface texts choose by it.
// Taken from the environment's locale (LC_ALL, then LC_MESSAGES, then LANG) unless the
// command line names one. Chinese comes in three kinds: a locale with a region or script says
// which (zh_CN, zh_SG, zh_Hans: Simplified; zh_TW, zh_HK, zh_MO, zh_Hant: Traditional); a bare
// "zh" is Simplified, the script most Chinese speakers read.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class SystemLanguage {
    English,
    Russian,
    Chinese,  // generic: neither script stated
    ChineseSimplified,
    ChineseTraditional,
    Japanese,
    German,
    Portuguese,
    Korean,
    French,
    Unknown,
};

class SystemLanguages {
public:
    // What the program believes: the override if set, else the environment's.
    static SystemLanguage Current();
    static void SetOverride(SystemLanguage language);
    static void ClearOverride();

    // "ru_RU.UTF-8" -> Russian, "zh_TW" -> ChineseTraditional; unknown, "C" and "POSIX" -> English.
    static SystemLanguage FromLocale(std::string_view locale);
    static SystemLanguage FromEnvironment();

    // The enumerator's name ("ChineseSimplified"), and back (ignoring case).
    static std::string_view Name(SystemLanguage language);
    static std::optional<SystemLanguage> Parse(std::string_view name);
    // Every name Parse accepts, comma separated (for help texts).
    static std::string NameList();
};

}  // namespace engine
