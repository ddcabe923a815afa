/*
 * Checks how a system language is chosen from a locale string, from the process environment and
 * from a language name. The environment test puts locale strings into LC_ALL, LC_MESSAGES and
 * LANG, then sets an override that Current must prefer over them. The variables and the override
 * are process-wide state, so that test restores the former and clears the latter for whatever runs
 * later in the same process.
 */
#include "platform/services/SystemLanguage.h"

#include <gtest/gtest.h>

#include <cstdlib>

using engine::SystemLanguage;
using engine::SystemLanguages;

TEST(SystemLanguageTest, LocaleNamesMapToLanguages) {
    // rue_UA starts with the letters ru yet must give English, so the whole language part has to
    // match, not a prefix. es_ES falls back to English just as C and the empty string do.
    const struct {
        const char* locale;
        SystemLanguage language;
    } cases[] = {
        {"ru_RU.UTF-8", SystemLanguage::Russian},   {"ru", SystemLanguage::Russian},
        {"ja_JP.UTF-8", SystemLanguage::Japanese},  {"de_AT", SystemLanguage::German},
        {"pt_BR.UTF-8", SystemLanguage::Portuguese}, {"ko_KR.eucKR", SystemLanguage::Korean},
        {"fr_CA.UTF-8@euro", SystemLanguage::French}, {"en_GB.UTF-8", SystemLanguage::English},
        {"es_ES.UTF-8", SystemLanguage::English},   {"C", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},         {"", SystemLanguage::English},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified}, {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::ChineseSimplified},  {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional}, {"zh-Hant-MO", SystemLanguage::ChineseTraditional},
        // Only the language part counts: a region that looks like another language does not.
        {"pt_RU", SystemLanguage::Portuguese},      {"rue_UA", SystemLanguage::English},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguages::FromLocale(c.locale), c.language) << c.locale;
}

TEST(SystemLanguageTest, EnvironmentFollowsPosixPrecedence) {
    const char* saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) saved[i] = std::getenv(names[i]);
    std::string keep[3];
    // getenv may return a pointer into storage that setenv changes, so the text is copied here;
    // afterwards saved[i] serves only to tell unset from empty.
    for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";

    setenv("LANG", "de_DE.UTF-8", 1);
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    EXPECT_EQ(SystemLanguages::FromEnvironment(), SystemLanguage::Russian);
    setenv("LC_ALL", "", 1);  // empty counts as unset
    EXPECT_EQ(SystemLanguages::FromEnvironment(), SystemLanguage::Japanese);
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(SystemLanguages::FromEnvironment(), SystemLanguage::German);
    unsetenv("LANG");
    unsetenv("LC_ALL");
    EXPECT_EQ(SystemLanguages::FromEnvironment(), SystemLanguage::English);

    // The override wins until cleared.
    setenv("LANG", "ko_KR.UTF-8", 1);
    SystemLanguages::SetOverride(SystemLanguage::French);
    EXPECT_EQ(SystemLanguages::Current(), SystemLanguage::French);
    SystemLanguages::ClearOverride();
    EXPECT_EQ(SystemLanguages::Current(), SystemLanguage::Korean);

    // The checks above are EXPECT, not ASSERT, so a failed one still reaches this restore.
    for (int i = 0; i < 3; ++i) {
        if (saved[i]) setenv(names[i], keep[i].c_str(), 1);
        else unsetenv(names[i]);
    }
}

TEST(SystemLanguageTest, NamesParseBackIgnoringCase) {
    for (SystemLanguage l : {SystemLanguage::English, SystemLanguage::ChineseTraditional, SystemLanguage::Unknown})
        EXPECT_EQ(SystemLanguages::Parse(SystemLanguages::Name(l)), l);
    EXPECT_EQ(SystemLanguages::Parse("russian"), SystemLanguage::Russian);
    // An unrecognised name gives nullopt, which stays distinct from Unknown, a value whose own
    // name parses.
    EXPECT_EQ(SystemLanguages::Parse("Klingon"), std::nullopt);
    EXPECT_EQ(SystemLanguages::Parse(""), std::nullopt);
}
