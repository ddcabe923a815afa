// Popup views fill their message from the dictionary with line breaks and placeholders; yes/no
// popups run the action of the button clicked, once.
#include <stdexcept>

#include "localization/DTextSource.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/Paths.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/RichText.h"
#include "ui/PopupFixture.h"
#include "ui/PopupYesNo.h"

using poptest::kMovementFrames;

namespace {

// The popup fixture with a PopupYesNo on the panel, reading the test dictionary
// (tests/localization/fixtures/global/Localization.xml) in English.
class ViewFixture : public poptest::PopupFixture {
public:
    // The current roots are copied in the initialiser list, before the body replaces them. Roots
    // and language are global settings, so every test using this fixture relies on the destructor
    // to put them back.
    ViewFixture() : savedRoots_(engine::Paths::AssetRoots()) {
        engine::Paths::SetAssetRoots({std::string(QDJ_TEST_SOURCE_DIR) + "/localization/fixtures/global"});
        engine::SystemLanguages::SetOverride(engine::SystemLanguage::English);
        view = &panelImage->gameObject().AddComponent<PopupYesNo>();
        view->animation = panel;
        view->msgText = message;
        view->localeKeyMsg = "msg";
        // Codes and values pair up by index: %1 takes the first value given to Show and %2 the
        // second, so both lists need the same length.
        view->replaceCodes = {"%1", "%2"};
        no = &engine::UiFactory::CreateButton(panelImage->gameObject(), "No", "", {200, -100}, {150, 80});
        // The fixture's OK button serves as the yes button, so a press on it also adds to
        // okClicks.
        view->btnYes = ok;
        view->btnNo = no;
    }
    ~ViewFixture() {
        // This removes the language override altogether; it does not bring back one that was set
        // before the fixture.
        engine::SystemLanguages::ClearOverride();
        engine::Paths::SetAssetRoots(savedRoots_);
    }
    PopupYesNo* view = nullptr;
    engine::Button* no = nullptr;

private:
    std::vector<std::string> savedRoots_;
};

TEST(PopupView, ReplacesEachCodeWithItsValueAndOpens) {
    ViewFixture f;
    f.view->Show({"5", "7"});
    EXPECT_EQ(f.message->text, "Get 5 of 7");
    EXPECT_TRUE(f.shown());
}

TEST(PopupView, AValueCountThatDiffersFromTheCodesFailsBeforeAnyChange) {
    ViewFixture f;
    // One value too few and no values at all are both refused, because two codes are configured.
    for (const std::vector<std::string>& values : {std::vector<std::string>{"5"}, std::vector<std::string>{}}) {
        try {
            f.view->Show(values);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Wrong substring replacement settings!");
        }
        // Hello is the text the fixture gave the label, so finding it here shows that the counts
        // are compared before the message is written.
        EXPECT_EQ(f.message->text, "Hello");
        EXPECT_FALSE(f.shown());
    }
}

TEST(PopupView, TheErrorOfAClickHandlerIsLoggedAndTheProgramGoesOn) {
    ViewFixture f;
    engine::Button& open = engine::UiFactory::CreateButton(f.root(), "Open", "", {-800, -400}, {120, 120});
    // One value for two codes makes Show throw inside the click handler, and the exception must
    // not escape from the frame that delivers the tap.
    open.onClick.Add([&] { f.view->Show({"only one"}); });
    engine::LogCapture log;
    f.Tap(0, open.GetComponent<engine::RectTransform>()->screenCenter());
    EXPECT_TRUE(log.contains("Canvas/Open: click handler failed: Wrong substring replacement settings!"));
    EXPECT_FALSE(f.shown());
    f.Frame(1);
}

TEST(PopupView, BackslashNBecomesALineBreakAndEmptyCodesAreSkipped) {
    ViewFixture f;
    f.view->localeKeyMsg = "two_lines";
    // An empty code still uses up its place: "ignored" belongs to index 0 and is dropped, while
    // "2nd" replaces the word "second". A code can be any text, not only a percent sign and a
    // number.
    f.view->replaceCodes = {"", "second"};
    f.view->Show({"ignored", "2nd"});
    EXPECT_EQ(f.message->text, "first\n2nd");
}

TEST(PopupView, ShowsTheTextAsWrittenAndEscapesItOnARichLabel) {
    ViewFixture f;
    f.view->localeKeyMsg = "rock";
    f.view->replaceCodes = {};
    // Show without values is valid here because the code list is empty too.
    f.view->Show();
    EXPECT_EQ(f.message->text, "Rock & Roll");

    auto& rich = engine::UiFactory::CreateRichText(f.panelImage->gameObject(), "Rich", "", 30, {0, 0}, {400, 60});
    f.view->msgText = &rich;
    f.view->localeKeyMsg = "tags";
    // The popup is still open from the first Show, yet this call must fill the new label. Its
    // plain text keeps the tags as visible characters, so they were not taken as formatting.
    f.view->Show();
    EXPECT_EQ(rich.plainText(), "<color=#f00>red</color>");
}

TEST(PopupView, ReadsItsOwnSourceWhenItHasOne) {
    ViewFixture f;
    auto& source = f.root().CreateChild("Texts").AddComponent<DTools::DTextSource>();
    source.resource = "Localization";
    source.runtimeLanguageDefinition = false;
    // The system language is overridden to English, so a Russian text can only come from the
    // language set on this source.
    source.language = "RU";
    f.view->localizationSource = &source;
    f.view->localeKeyMsg = "hello";
    f.view->replaceCodes = {};
    f.view->Show();
    EXPECT_EQ(f.message->text, "Привет");
    f.view->Hide();
    f.Frame(kMovementFrames);
    EXPECT_FALSE(f.shown());
}

TEST(PopupYesNo, DefiningTwiceRunsOnlyTheNewestActionOnce) {
    ViewFixture f;
    int first = 0, second = 0, noes = 0;
    f.view->DefineOptions([&] { ++first; }, [&] { ++noes; });
    f.view->DefineOptions([&] { ++second; }, [&] { ++noes; });
    f.view->Show({"1", "2"});
    f.Frame(kMovementFrames);
    f.ok->Press();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    f.ok->Press();  // listeners end with the first click
    // A click on yes ends the listeners of both buttons, so pressing no afterwards must not run
    // its action.
    f.no->Press();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(noes, 0);
}

TEST(PopupYesNo, NoRunsItsActionAndAbsentActionsDoNothing) {
    ViewFixture f;
    int yes = 0, no = 0;
    f.view->DefineOptions([&] { ++yes; }, [&] { ++no; });
    f.view->Show({"1", "2"});
    f.no->Press();
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(no, 1);
    // The press on no has already ended the first pair. Null actions are accepted, and the yes
    // counter staying at 0 shows that the old yes action does not come back.
    f.view->DefineOptions(nullptr, nullptr);
    f.ok->Press();
    f.ok->Press();
    EXPECT_EQ(yes, 0);
}

TEST(PopupYesNo, AnActionMayDefineTheNextOptions) {
    ViewFixture f;
    int again = 0;
    // The outer action defines new options while its own click is still being handled. The old
    // listeners must go before the action runs; clearing them afterwards would wipe the new pair
    // and leave the counter at 0.
    f.view->DefineOptions([&] { f.view->DefineOptions([&] { ++again; }, nullptr); }, nullptr);
    f.view->Show({"1", "2"});
    f.ok->Press();
    f.ok->Press();
    EXPECT_EQ(again, 1);
}

}  // namespace
