// The text dictionary: language choice, fallbacks, duplicates, extra keys, the escaped and the
// display form of texts, and resources that cannot be read.
#include "localization/DLocalizationManager.h"
#include "localization/LocalizationFixture.h"
#include "localization/XmlText.h"

using DTools::DLocalizationManager;
using DTools::DTextSource;
using engine::LogCapture;
using engine::SystemLanguage;
using ltest::LocalizationTest;

namespace {

// Count() looks for these as parts of a logged line, so they have to match the logged wording
// exactly. kMissing is only the start of its line; the tests append the key as Key::ToString
// writes it, for example [no_ru].
const char* kMissing = "Не найден ключ локализации: ";
const char* kDuplicate = "В словаре локализации есть дубликаты! Они будут пропущены.";
const char* kUnknownLanguage = "Язык сменён на неизвестый, будет использован язык по умолчанию.";

TEST_F(LocalizationTest, TheSystemLanguagePicksTheLanguageAndOthersFallBackToEnglish) {
    struct Case {
        SystemLanguage system;
        const char* code;
        const char* hello;
    };
    // Of the three Chinese values only ChineseSimplified gives CN. Chinese and ChineseTraditional
    // end up at EN, just like French and Korean.
    const Case cases[] = {
        {SystemLanguage::English, "EN", "Hello"},         {SystemLanguage::Russian, "RU", "Привет"},
        {SystemLanguage::ChineseSimplified, "CN", "你好"}, {SystemLanguage::Japanese, "JP", "こんにちは"},
        {SystemLanguage::German, "DE", "Hallo"},          {SystemLanguage::Portuguese, "PT", "Olá"},
        {SystemLanguage::French, "EN", "Hello"},          {SystemLanguage::Korean, "EN", "Hello"},
        {SystemLanguage::ChineseTraditional, "EN", "Hello"}, {SystemLanguage::Chinese, "EN", "Hello"},
        {SystemLanguage::Unknown, "EN", "Hello"},
    };
    for (const Case& c : cases) {
        engine::SystemLanguages::SetOverride(c.system);
        // Each case gets a new source, made after the override is set, so the language settled for
        // one case cannot carry over to the next.
        DTextSource& source = Source("texts");
        EXPECT_EQ(source.GetLocalText("hello"), c.hello) << engine::SystemLanguages::Name(c.system);
        EXPECT_EQ(source.language, c.code) << engine::SystemLanguages::Name(c.system);
    }
}

TEST_F(LocalizationTest, ALanguageTheResourceLacksBecomesEnglish) {
    // de_only.xml has no EN attribute at all: every lookup then misses, but nothing breaks.
    DTextSource& source = Source("de_only", "JP");
    source.Init();
    EXPECT_EQ(source.language, "EN");
    // The codes are those found in the resource, in this order. EN is not added to them, even
    // though it has just become the language.
    EXPECT_EQ(source.languageCodes, (std::vector<std::string>{"DE", "RU"}));
    // An entry without an attribute for the current language gets no key, so with EN chosen and no
    // EN texts the dictionary stays empty.
    EXPECT_EQ(source.KeysTotal(), 0);
}

TEST_F(LocalizationTest, AnEmptyTextFallsBackToEnglishButAMissingOneIsNotFound) {
    DTextSource& source = Source("texts", "RU");
    LogCapture log;
    // Here the RU attribute exists but is empty, and that is the case that borrows the English
    // text. An entry with no RU attribute at all is not stored, so looking it up counts as a
    // missing key.
    EXPECT_EQ(source.GetLocalText("empty_ru"), "English fallback");
    EXPECT_EQ(source.GetLocalText("no_ru"), "");  // it has EN, but no RU attribute
    EXPECT_EQ(Count(log, std::string(kMissing) + "[no_ru]"), 1);
    EXPECT_EQ(source.GetLocalText("nested"), "");  // no RU either; its content is never read
}

TEST_F(LocalizationTest, TheFirstOfTwoEqualKeysWinsAndTheDuplicateIsLoggedOnce) {
    DTextSource& source = Source("texts", "RU");
    // The capture has to start before the first lookup, because that lookup builds the dictionary
    // and logs the duplicate.
    LogCapture log;
    EXPECT_EQ(source.GetLocalText("dup"), "первый");
    EXPECT_EQ(source.GetLocalText("dup"), "первый");
    // A lookup of a different key would log the duplicate again if it caused a second build.
    source.GetLocalText("hello");
    EXPECT_EQ(Count(log, kDuplicate), 1);  // one per duplicate, while building, built once
}

// GetLocalText returns the text with its ampersands and angle brackets still escaped, and
// GetDisplayText returns the same text with those escapes undone. Code that shows text without
// parsing markup needs the display form, or the reader would see the escapes themselves.
TEST_F(LocalizationTest, TextsComeBackEscapedAndTheirDisplayFormAsWritten) {
    DTextSource& source = Source("texts", "EN");
    EXPECT_EQ(source.GetLocalText("rock"), "Rock &amp; Roll &lt;3");
    EXPECT_EQ(source.GetDisplayText("rock"), "Rock & Roll <3");
    EXPECT_EQ(source.GetLocalText("lines"), "one\ntwo");  // a character reference is a real break
    EXPECT_EQ(source.GetDisplayText("tags"), "<color=#f00>red</color> <link=x>go</link>");
    EXPECT_EQ(source.GetDisplayText("absent"), "");
}

TEST_F(LocalizationTest, LookupByIndexFollowsTheDocumentWithoutDuplicates) {
    DTextSource& source = Source("texts", "RU");
    EXPECT_EQ(source.KeysTotal(), 0);  // nothing read yet
    EXPECT_EQ(source.GetLocalText(0), "Привет");
    // hello, empty_ru, dup, rock, lines, tags, empty_no_en: the second dup is skipped.
    EXPECT_EQ(source.KeysTotal(), 7);
    EXPECT_EQ(source.GetLocalText(3), "Рок &amp; ролл");
    EXPECT_EQ(source.GetLocalText(4), "раз\nдва");
    LogCapture log;
    // With seven keys the valid indexes are 0 to 6, so 7 and -1 both lie outside. Such an index
    // gives an empty text and logs nothing, unlike a missing key, which is logged.
    EXPECT_EQ(source.GetLocalText(source.KeysTotal()), "");
    EXPECT_EQ(source.GetLocalText(-1), "");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LocalizationTest, KeysReadAsTheirFirstPartInBracketsThenTheOthers) {
    struct Case {
        std::vector<std::string> parts;
        const char* text;
    };
    for (const Case& c : {Case{{}, ""}, Case{{"a"}, "[a]"}, Case{{"a", "b", "c"}, "[a], b, c"}})
        EXPECT_EQ(DTextSource::Key(c.parts).ToString(), c.text);
    DTextSource& source = Source("texts", "EN");
    LogCapture log;
    // The key and the list after it become the parts a, b and c in that order, so the log line
    // shows the full key that was looked up.
    source.GetLocalText("a", {"b", "c"});
    EXPECT_EQ(Count(log, std::string(kMissing) + "[a], b, c"), 1);
}

TEST_F(LocalizationTest, KeysAreEqualPartByPartAndHashWithoutOverflow) {
    using Comparer = DTextSource::Key::EqualityComparer;
    const DTextSource::Key abc(std::vector<std::string>{"a", "b", "c"});
    EXPECT_TRUE(Comparer::Equals(abc, DTextSource::Key(std::vector<std::string>{"a", "b", "c"})));
    // Order and number of parts both count: the same parts rearranged, or only the first two of
    // them, are a different key.
    EXPECT_FALSE(Comparer::Equals(abc, DTextSource::Key(std::vector<std::string>{"a", "c", "b"})));
    EXPECT_FALSE(Comparer::Equals(abc, DTextSource::Key(std::vector<std::string>{"a", "b"})));
    EXPECT_FALSE(Comparer::Equals(DTextSource::Key("A"), DTextSource::Key("a")));  // ordinal
    // Many long parts multiply far past 32 bits: the sanitizer builds would flag a signed overflow.
    std::vector<std::string> many(64, std::string(200, 'x'));
    const DTextSource::Key big(many);
    // Two keys built separately from equal parts must have equal hashes, or a lookup with a fresh
    // key would miss the stored one. The parts here add up to 64 * 200 = 12800 characters.
    EXPECT_EQ(Comparer::GetHashCode(big), Comparer::GetHashCode(DTextSource::Key(many)));
}

TEST_F(LocalizationTest, ExtraKeyAttributesArePartsOfEveryKey) {
    DTextSource& source = Source("variants", "EN");
    LogCapture log;
    // Both title entries share one key and differ only in their variant, so the caller has to pass
    // the variant to reach either of them.
    EXPECT_EQ(source.GetLocalText("title", {"long"}), "Quorvix DJ");
    EXPECT_EQ(source.GetLocalText("title", {"short"}), "DJ");
    // The variant attribute is taken as a further part of the key and does not appear among the
    // language codes checked below.
    EXPECT_EQ(source.extraKeys, std::vector<std::string>{"variant"});
    EXPECT_EQ(source.languageCodes, (std::vector<std::string>{"EN", "RU"}));
    EXPECT_EQ(source.GetLocalText("title"), "");  // the stored keys have two parts
    // An entry without the attribute is reported once and left out; the rest still work.
    EXPECT_EQ(Count(log, "orphan"), 1);
    EXPECT_EQ(source.GetLocalText("other", {"short"}), "Other");
    // The three are title with long, title with short, and other with short; the orphan entry is
    // not counted.
    EXPECT_EQ(source.KeysTotal(), 3);
}

TEST_F(LocalizationTest, AnEmptyTextWithoutEnglishIsEmptyAndReportedOnce) {
    DTextSource& source = Source("texts", "RU");
    LogCapture log;
    // With no English text to borrow, the key is stored with an empty text. The lookup therefore
    // succeeds, which sets this case apart from no_ru, where the result is also empty but the key
    // is missing.
    EXPECT_EQ(source.GetLocalText("empty_no_en"), "");
    EXPECT_EQ(source.GetLocalText("empty_no_en"), "");
    EXPECT_TRUE(source.inited);
    EXPECT_EQ(Count(log, "empty_no_en"), 1);  // the build line; found, so no missing-key line
    EXPECT_EQ(source.GetLocalText("hello"), "Привет");
}

TEST_F(LocalizationTest, AResourceThatCannotBeReadIsReportedOnceAndLooksUpEmpty) {
    for (const char* resource : {"does_not_exist", "malformed", "empty", "no_entries"}) {
        DTextSource& source = Source(resource, "RU");
        LogCapture log;
        EXPECT_EQ(source.GetLocalText("hello"), "") << resource;
        // A lookup by index in an empty dictionary adds no line to the log, so it does not count
        // towards the three lines expected below.
        EXPECT_EQ(source.GetLocalText(0), "") << resource;
        const int afterFirst = static_cast<int>(log.lines().size());
        EXPECT_EQ(source.GetLocalText("hello"), "") << resource;
        // A failed read still marks the source as inited, and that keeps later lookups from trying
        // the resource again.
        EXPECT_TRUE(source.inited) << resource;
        EXPECT_EQ(source.KeysTotal(), 0) << resource;
        // The language stays as it was set when nothing could be read. Falling back to EN happens
        // for a resource that was read but lacks the language, as with de_only.
        EXPECT_EQ(source.language, "RU") << resource;
        // The second lookup logs only its missing key: the resource is not read again.
        EXPECT_EQ(static_cast<int>(log.lines().size()), afterFirst + 1) << resource;
        EXPECT_EQ(Count(log, "локализации"), 3) << resource;  // the reason, then two missing keys
    }
}

TEST_F(LocalizationTest, ChangeLanguageSwitchesLaterLookups) {
    DTextSource& source = Source("texts", "EN");
    EXPECT_EQ(source.GetLocalText("hello"), "Hello");
    source.ChangeLanguage("DE");
    EXPECT_EQ(source.GetLocalText("hello"), "Hallo");
    // This entry has a German text of its own, so the English fallback seen with RU does not
    // apply.
    EXPECT_EQ(source.GetLocalText("empty_ru"), "Deutsch");
    LogCapture log;
    // An unknown code does not leave DE in place: the language becomes EN, and later lookups
    // follow it.
    source.ChangeLanguage("XX");
    EXPECT_EQ(Count(log, kUnknownLanguage), 1);
    EXPECT_EQ(source.language, "EN");
    EXPECT_EQ(source.GetLocalText("hello"), "Hello");
}

TEST_F(LocalizationTest, ChangeLanguageHoldsOnASourceThatFollowedTheSystemLanguage) {
    engine::SystemLanguages::SetOverride(SystemLanguage::Russian);
    DTextSource& source = Source("texts");
    EXPECT_EQ(source.GetLocalText("hello"), "Привет");
    source.ChangeLanguage("DE");
    EXPECT_EQ(source.GetLocalText("hello"), "Hallo");
    // Choosing a language by hand turns off following the system. If the flag stayed on, the
    // rebuild below would pick Russian from the override again and undo the choice.
    EXPECT_FALSE(source.runtimeLanguageDefinition);
    source.Init(true);  // a rebuild keeps the explicit choice
    EXPECT_EQ(source.GetLocalText("hello"), "Hallo");
}

TEST_F(LocalizationTest, ChangeLanguageBeforeAnyLookupReadsTheCodesFirst) {
    DTextSource& source = Source("texts", "EN");
    LogCapture log;
    // Whether JP is known can only be decided from the codes in the resource, so they have to be
    // read before the check; with no codes read, JP would be reported as unknown.
    source.ChangeLanguage("JP");
    EXPECT_EQ(Count(log, kUnknownLanguage), 0);
    EXPECT_EQ(source.GetLocalText("hello"), "こんにちは");
}

TEST_F(LocalizationTest, XmlTextDecodesOnlyWhatTheDictionaryEscapes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Decoding is a single pass: an escaped ampersand followed by lt; becomes the escape for an
    // angle bracket and is not decoded a second time. Quote escapes, numeric references and a
    // cut-off escape pass through unchanged.
    for (const Case& c : {Case{"a &amp; b", "a & b"}, Case{"&lt;b&gt;", "<b>"}, Case{"&amp;lt;", "&lt;"},
                          Case{"&quot; &#10; & &am", "&quot; &#10; & &am"}, Case{"", ""}})
        EXPECT_EQ(DTools::XmlText::Unescape(c.in), c.out) << c.in;
    EXPECT_EQ(DTools::XmlText::Unescape(DTools::XmlText::Escape("<a & b>")), "<a & b>");
}

// ---------------------------------------------------------------------------------------------
// The global source

class GlobalSourceTest : public LocalizationTest {
protected:
    // The base SetUp has to run first, because it saves the asset roots that its TearDown puts
    // back. Called after SetAssetRoots, it would also replace the folder chosen here.
    void SetUp() override {
        LocalizationTest::SetUp();
        // The global source reads "Localization": the fixture texts under that name.
        engine::Paths::SetAssetRoots({std::string(QDJ_TEST_SOURCE_DIR) + "/localization/fixtures/global"});
    }
};

TEST_F(GlobalSourceTest, IsCreatedOnDemandInTheActiveSceneAndThenReused) {
    engine::SystemLanguages::SetOverride(SystemLanguage::German);
    DLocalizationManager* manager = DLocalizationManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject().name(), "Auto_DLocalizationManager");
    EXPECT_EQ(manager->resource, "Localization");
    // A manager made on demand is ready as soon as Instance() returns, whereas one found in a
    // scene is still unread, as the next test shows.
    EXPECT_TRUE(manager->inited);
    EXPECT_EQ(manager->language, "DE");
    EXPECT_EQ(manager->GetLocalText("hello"), "Hallo");
    EXPECT_EQ(DLocalizationManager::Instance(), manager);
    // The new object belongs to the active scene and not to some lasting one, so it goes away when
    // that scene does.
    EXPECT_EQ(manager->gameObject().scene(), engine.scenes().activeScene());
}

TEST_F(GlobalSourceTest, AManagerInTheSceneIsFoundAndReadsOnItsFirstLookup) {
    engine.scenes().SetBuildList({{"One", [](engine::Scene& scene) {
                                       auto& m = scene.CreateObject("Texts").AddComponent<DLocalizationManager>();
                                       m.resource = "Localization";
                                       // With this off the manager keeps RU; otherwise it would
                                       // follow the system language, which SetUp has set to
                                       // English.
                                       m.runtimeLanguageDefinition = false;
                                       m.language = "RU";
                                   }, {}},
                                  {"Two", [](engine::Scene&) {}, {}}});
    engine.scenes().LoadScene(0);
    DLocalizationManager* found = DLocalizationManager::Instance();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->gameObject().name(), "Texts");
    // Instance() only finds the manager and does not read its resource, so fields set before the
    // first lookup still take effect.
    EXPECT_FALSE(found->inited);
    EXPECT_EQ(found->GetLocalText("hello"), "Привет");

    // Gone with its scene: the next access makes a new one.
    engine.scenes().LoadScene(1);
    DLocalizationManager* made = DLocalizationManager::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->gameObject().name(), "Auto_DLocalizationManager");
    // The new manager takes nothing over from the old one: it follows the system language, so the
    // text is English and not Russian.
    EXPECT_EQ(made->GetLocalText("hello"), "Hello");
}

}  // namespace
