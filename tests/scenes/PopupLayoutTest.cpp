// The popups' layout with the real texts: in every language each message and each button
// label is set inside its own box, so nothing is cut off or runs into the buttons.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/services/Paths.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/LayoutKit.h"
#include "scenes/PopupLayout.h"
#include "ui/PopupTombstone.h"
#include "ui/PopupYesNo.h"

using engine::SystemLanguage;

namespace {

// The texts the game's yes/no popups show; the longest ones of the resource among them.
const char* kMessages[] = {"unlock_effect_msg", "unlock_genre_msg", "save_error", "video_error", "permission_storage"};

// Compares the four edges with half a pixel to spare: against an outer left edge of 100, an inner
// one at 99.6 still passes and one at 99.4 fails.
bool inside(const engine::ScreenRect& inner, const engine::ScreenRect& outer) {
    constexpr float kSlack = 0.5f;  // pixel rounding
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack && inner.xMax() <= outer.xMax() + kSlack &&
           inner.yMax() <= outer.yMax() + kSlack;
}

class PopupLayoutTest : public ::testing::TestWithParam<SystemLanguage> {
protected:
    void SetUp() override {
        // The asset roots and the language override are static state that outlives the fixture, so
        // the old roots are kept here and both settings are undone in TearDown for the tests that
        // follow.
        savedRoots_ = engine::Paths::AssetRoots();
        engine::Paths::SetAssetRoots({QDJ_SOURCE_ASSETS});
        engine::SystemLanguages::SetOverride(GetParam());
    }
    void TearDown() override {
        engine::SystemLanguages::ClearOverride();
        engine::Paths::SetAssetRoots(savedRoots_);
    }
    // Must stay declared before ui, which is constructed from it and, as the later member, is
    // destroyed first. Both exist before SetUp runs.
    engine::Engine engine;
    engine::UiSystem ui{engine};

private:
    std::vector<std::string> savedRoots_;
};

TEST_P(PopupLayoutTest, MessagesAndButtonLabelsFitTheirBoxes) {
    engine::GameObject& canvas = layout::Canvas(*engine.scenes().activeScene());
    PopupYesNo& popup = layout::YesNoPopup(canvas, "Popup", "");
    engine.RunFrames(1);
    for (const char* key : kMessages) {
        SCOPED_TRACE(key);
        // One popup serves all the messages: each pass sets the key while the popup is hidden,
        // shows it, measures it at rest and hides it again.
        popup.localeKeyMsg = key;
        popup.Show();
        engine.RunFrames(12);  // shown and at rest
        // The cast is unchecked, so it holds only as long as the popup's msgText really is an
        // engine::Text.
        auto& message = static_cast<engine::Text&>(*popup.msgText);
        // An empty text would fit any box and make the checks below pass for nothing, so the test
        // for this language stops here.
        ASSERT_FALSE(message.text.empty());
        const engine::TextLayout text = message.CurrentLayout();
        EXPECT_LE(text.lineCount, 3);
        EXPECT_TRUE(inside(text.bounds, message.rectTransform()->screenRect()));
        for (const engine::Ref<engine::Button>& button : {popup.btnYes, popup.btnNo}) {
            auto* label = button->gameObject().Find("Label")->GetComponent<engine::Text>();
            ASSERT_FALSE(label->text.empty());
            const engine::TextLayout l = label->CurrentLayout();
            EXPECT_EQ(l.lineCount, 1) << label->text;
            EXPECT_TRUE(inside(l.bounds, label->rectTransform()->screenRect())) << label->text;
        }
        // The message ends above the buttons.
        EXPECT_GT(text.bounds.y, popup.btnYes->GetComponent<engine::RectTransform>()->screenRect().yMax());
        popup.Hide();
        // Gives the popup the same 12 frames to go away, so that the next message starts from a
        // hidden popup.
        engine.RunFrames(12);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PopupLayoutTest,
                         ::testing::Values(SystemLanguage::English, SystemLanguage::Russian,
                                           SystemLanguage::ChineseSimplified, SystemLanguage::Japanese,
                                           SystemLanguage::German, SystemLanguage::Portuguese),
                         [](const auto& info) { return std::string(engine::SystemLanguages::Name(info.param)); });

}  // namespace
