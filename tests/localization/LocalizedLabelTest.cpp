// Labels filled from the dictionary: plain and rich-text labels, templates with substitutes,
// special results, and the list tool.
#include "localization/DLocalizeMe.h"
#include "localization/GUILocalizationTool.h"
#include "localization/LocalizationFixture.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "recording/RecordingUnit.h"

using DTools::DLocalizeMe;
using engine::LogCapture;
using ltest::LocalizationTest;

namespace {

// Gives each test a label in the active scene whose key is looked up in the global source, so the
// asset roots point at the folder that holds "Localization".
class LabelTest : public LocalizationTest {
protected:
    void SetUp() override {
        LocalizationTest::SetUp();
        engine::Paths::SetAssetRoots({std::string(QDJ_TEST_SOURCE_DIR) + "/localization/fixtures/global"});
    }
    void TearDown() override {
        // The special results are shared by all labels and outlast a single test, so a function
        // registered in one test would otherwise replace dictionary texts in the next.
        DLocalizeMe::Substitute::SpecialResults.reset();
        LocalizationTest::TearDown();
    }
    // An object with the given labels and a DLocalizeMe, localized by the next frame.
    DLocalizeMe& Labelled(const std::string& code, bool plain, bool rich,
                          std::vector<DLocalizeMe::Substitute> substitutes = {}) {
        engine::GameObject& object = engine.scenes().activeScene()->CreateObject("Label");
        if (plain) object.AddComponent<engine::Text>();
        if (rich) object.AddComponent<engine::RichText>();
        auto& localize = object.AddComponent<DLocalizeMe>();
        localize.code = code;
        localize.substitutes = std::move(substitutes);
        // The code and the substitutes have to be set before this frame, because it is the one
        // that fills the label. A change made later shows after Init() is called.
        engine.RunFrames(1);
        return localize;
    }
    // Both accessors dereference the component without a check, so the object must have been built
    // with that kind of label.
    static std::string PlainOf(const DLocalizeMe& l) { return l.GetComponent<engine::Text>()->text; }
    static engine::RichText& RichOf(const DLocalizeMe& l) { return *l.GetComponent<engine::RichText>(); }
};

TEST_F(LabelTest, AKeyPutsItsTextOnThePlainLabelAsWritten) {
    engine::SystemLanguages::SetOverride(engine::SystemLanguage::German);
    const DLocalizeMe& label = Labelled("rock", true, false);
    EXPECT_EQ(PlainOf(label), "Rock & Roll");  // not "Rock &amp; Roll"
    EXPECT_EQ(label.shownText(), "Rock & Roll");
}

TEST_F(LabelTest, TheRichTextLabelWinsAndShowsTagsInTheTextLiterally) {
    const DLocalizeMe& label = Labelled("tags", true, true);
    EXPECT_EQ(PlainOf(label), "");  // untouched
    engine::RichText& rich = RichOf(label);
    EXPECT_EQ(rich.plainText(), "<color=#f00>red</color>");
    EXPECT_TRUE(rich.markup().links.empty());
    // A single run without a colour means the color tag came through as ordinary characters and
    // was not parsed as markup.
    ASSERT_EQ(rich.markup().runs.size(), 1u);
    EXPECT_FALSE(rich.markup().runs[0].hasColor);  // the translation cannot colour the label
}

TEST_F(LabelTest, ATemplateIsFilledFromItsSubstitutesAndNeverLookedUp) {
    LogCapture log;
    // Both places of A are filled, so one substitute can serve several spots: "A / B / A" takes
    // Tempo twice and the rock text once.
    const DLocalizeMe& label = Labelled("A / B / A", true, false, {{"A", "slash_a"}, {"B", "rock"}});
    EXPECT_EQ(PlainOf(label), "Tempo / Rock & Roll / Tempo");
    EXPECT_TRUE(log.lines().empty());  // no missing-key line for the template
}

TEST_F(LabelTest, ABlankPlaceholderLeavesTheTextAsItIs) {
    // The text has two spaces between A and B. If a blank placeholder were replaced, the one made
    // of a space would match both of them.
    const DLocalizeMe& label = Labelled("A  B", true, false, {{"", "slash_a"}, {" ", "slash_b"}});
    EXPECT_EQ(PlainOf(label), "A  B");
}

TEST_F(LabelTest, SpecialResultsReplaceTheDictionaryUntilRemoved) {
    using Substitute = DLocalizeMe::Substitute;
    // The function is registered under the dictionary key slash_a, not under the placeholder A,
    // and its result is used in place of the stored text Tempo.
    Substitute::RegisterSpecial("slash_a", [] { return std::string("120 BPM"); });
    DLocalizeMe& label = Labelled("[A]", true, false, {{"A", "slash_a"}});
    EXPECT_EQ(PlainOf(label), "[120 BPM]");

    Substitute::RegisterSpecial("slash_a", [] { return std::string("90 BPM"); });
    label.Init();
    EXPECT_EQ(PlainOf(label), "[90 BPM]");

    // Passing nullptr for a registered name removes its function, and the next Init() gets the
    // dictionary text again.
    Substitute::RegisterSpecial("slash_a", nullptr);
    label.Init();
    EXPECT_EQ(PlainOf(label), "[Tempo]");

    // A new name without a function is not registered: nothing empty is ever called.
    Substitute::RegisterSpecial("slash_b", nullptr);
    EXPECT_EQ(Substitute::SpecialResults->count("slash_b"), 0u);
    EXPECT_EQ((Substitute{"A", "slash_b"}.Apply(nullptr, "A")), "Pitch");
}

TEST_F(LabelTest, AnObjectWithoutALabelIsLeftAlone) {
    const DLocalizeMe& label = Labelled("hello", false, false);
    // The key hello exists, so the empty result comes from having no label to fill and not from a
    // failed lookup.
    EXPECT_EQ(label.shownText(), "");
}

TEST_F(LabelTest, AMissingKeyGivesAnEmptyLabel) {
    LogCapture log;
    const DLocalizeMe& label = Labelled("no_such_key", true, false);
    EXPECT_EQ(PlainOf(label), "");
    EXPECT_TRUE(log.contains("Не найден ключ локализации: [no_such_key]"));
}

TEST_F(LabelTest, TheListToolFillsPlainThenRichLabels) {
    engine::SystemLanguages::SetOverride(engine::SystemLanguage::Russian);
    engine::GameObject& object = engine.scenes().activeScene()->CreateObject("Labels");
    auto& plain = object.CreateChild("Plain").AddComponent<engine::Text>();
    auto& rich = object.CreateChild("Rich").AddComponent<engine::RichText>();
    auto& tool = object.AddComponent<DTools::GUILocalizationTool>();
    DTools::LocalizedText a;
    a.key = "hello";
    a.text = &plain;
    DTools::LocalizedTextMP b;
    b.key = "rock";
    b.text = &rich;
    // The entries hold pointers to labels on child objects, and both lists have to be filled
    // before the frame below, which is when the tool writes the texts.
    tool.localizedTexts.push_back(a);
    tool.localizedTextMPs.push_back(b);
    engine.RunFrames(1);
    EXPECT_EQ(plain.text, "Привет");
    EXPECT_EQ(rich.plainText(), "Рок & ролл");
}

TEST_F(LabelTest, TheShareTextReadsAsWritten) {
    // rfind with position 0 can match only at the very start, so this checks how the text begins;
    // whatever follows the last space is left open.
    EXPECT_EQ(RecordingUnit::ShareText().rfind("Rock & Roll <3 #quorvixplay ", 0), 0u) << RecordingUnit::ShareText();
}

}  // namespace
