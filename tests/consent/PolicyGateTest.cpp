// The consent scene on a headless engine: first start, stored acceptance, OK, the back key, the
// main text's order by the shown language, the link, the styles and the fade-in.
#include <gtest/gtest.h>

#include <optional>

#include "consent/LinkOpener.h"
#include "consent/PolicyManager.h"
#include "consent/PolicyView.h"
#include "consent/PolicyWindow.h"
#include "localization/DTextSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/BrowserOpener.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiSystem.h"
#include "scenes/ConsentScene.h"

using namespace engine;
using namespace PolicyPopup;

namespace {

// Runs the consent scene as build index 0 with an empty scene behind it as index 1, so reaching
// index 1 means the gate was passed. The store, the language override and the browser requests are
// all set before the scene loads, because the scene starts from them. Tests then advance frames
// themselves.
struct Gate {
    explicit Gate(std::optional<int> stored = std::nullopt, SystemLanguage language = SystemLanguage::English,
                  ConsentSceneOptions options = {})
        : ui(engine) {
        PlayerPrefs::Open("");
        if (stored) PlayerPrefs::SetInt(PolicyManager::PREFS_KEY, *stored);
        SystemLanguages::SetOverride(language);
        BrowserOpener::ClearRequests();
        std::vector<SceneDefinition> list;
        // The options are captured by value because the builder stays in the build list after this
        // constructor's parameter is gone.
        list.push_back({"Consent", [options](Scene& s) { BuildConsentSceneWith(s, options); }, {}});
        list.push_back({"Next", [](Scene&) {}, {}});
        engine.scenes().SetBuildList(std::move(list));
        // Subscribed before the first load so that no load is missed. Counting loads, and not just
        // looking at the active scene, exposes a second load of the same scene.
        engine.scenes().sceneLoaded.Add([this](Scene& s) {
            if (s.buildIndex() == 1) ++nextLoads;
        });
        // Whether a consent window was ever on screen.
        engine.AddFrameHook(FramePhase::Render, [this] {
            // Sampled in every render phase and never reset, so a window that flashes up for a
            // single frame is still noticed after the scene has changed.
            if (FindObjectOfType<PolicyWindow>()) windowShown = true;
        });
        engine.scenes().LoadScene(0);
    }
    // The override outlives the engine, so it is cleared here to keep one test's language out of
    // the next.
    ~Gate() { SystemLanguages::ClearOverride(); }

    PolicyManager* manager() { return FindObjectOfType<PolicyManager>(); }
    PolicyView* view() { return FindObjectOfType<PolicyView>(); }
    // Dereferences both lookups, so it may be called only while the consent scene is loaded and
    // has a window.
    PolicyWindow& window() { return *view()->window(); }
    int sceneIndex() { return engine.scenes().activeSceneBuildIndex(); }
    // Press and release go into separate frames, so the UI handles the press before the release
    // arrives.
    void click(Vector2 p) {
        engine.input().Feed({PointerEvent::Kind::Down, 0, p});
        engine.RunFrames(1);
        engine.input().Feed({PointerEvent::Kind::Up, 0, p});
        engine.RunFrames(1);
    }
    Vector2 linkCentre() {
        RichText& main = *window().mainText;
        const auto rects = main.LinkRects(0);
        EXPECT_FALSE(rects.empty());
        // A link that wraps can cover several rectangles, and the first is enough to hit it. If
        // there are none, the failure is already recorded and an empty rectangle avoids calling
        // front() on an empty vector.
        const ScreenRect r = rects.empty() ? ScreenRect{} : rects.front();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    Engine engine;
    UiSystem ui;
    int nextLoads = 0;
    bool windowShown = false;
};

// Reads the expected wording from the same resource under the current language, so the tests hold
// no translations of their own.
std::string text(const char* key) {
    DTools::DTextSource source;
    source.resource = "Localization";
    return source.GetDisplayText(key);
}

TEST(PolicyGate, FirstStartShowsTheWindowAndStoresNothing) {
    Gate g;
    g.engine.RunFrames(120);
    EXPECT_EQ(g.sceneIndex(), 0);
    EXPECT_TRUE(g.windowShown);
    EXPECT_TRUE(g.window().gameObject().activeInHierarchy());
    EXPECT_EQ(g.window().gameObject().name(), "WindowLandscape");
    EXPECT_FALSE(PlayerPrefs::HasKey(PolicyManager::PREFS_KEY));
}

TEST(PolicyGate, OnlyAStoredOnePassesStraightOnWithoutShowingTheWindow) {
    struct Case {
        std::optional<int> stored;
        bool passes;
    } cases[] = {{std::nullopt, false}, {0, false}, {2, false}, {-1, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "none");
        Gate g(c.stored);
        // One frame is enough for a stored 1 to change the scene, and the window must not have
        // been rendered during it.
        g.engine.RunFrames(1);
        EXPECT_EQ(g.sceneIndex(), c.passes ? 1 : 0);
        EXPECT_EQ(g.windowShown, !c.passes);
        EXPECT_EQ(g.nextLoads, c.passes ? 1 : 0);
        // The extra frames would reveal a repeated or late move to the next scene.
        g.engine.RunFrames(30);
        EXPECT_EQ(g.nextLoads, c.passes ? 1 : 0);
    }
}

TEST(PolicyGate, OkStoresOneAndMovesOnOnceEvenOnADoubleTap) {
    Gate g;
    g.engine.RunFrames(30);
    Button& ok = *g.window().okButton;
    ok.Press();
    // The scene changes at the end of the frame, so the button is still there for a second press.
    // It must not lead to a second load.
    ok.Press();
    EXPECT_EQ(PlayerPrefs::GetInt(PolicyManager::PREFS_KEY, 0), 1);
    EXPECT_EQ(g.sceneIndex(), 0) << "the next scene comes at the end of the frame";
    g.engine.RunFrames(1);
    EXPECT_EQ(g.sceneIndex(), 1);
    g.engine.RunFrames(10);
    EXPECT_EQ(g.nextLoads, 1);
}

TEST(PolicyGate, TheBackKeyQuitsAndStoresNothing) {
    Gate g;
    g.engine.RunFrames(10);
    g.engine.input().FeedBackKeyReleased();
    g.engine.RunFrames(1);
    EXPECT_TRUE(g.engine.quitRequested());
    EXPECT_FALSE(PlayerPrefs::HasKey(PolicyManager::PREFS_KEY));
    EXPECT_EQ(g.nextLoads, 0);
}

TEST(PolicyGate, MainTextOrderFollowsTheLanguageShown) {
    // Order and spacing follow the texts shown, not the system setting. A Korean system has no
    // texts of its own, so it shows English and gets main text, space, link.
    struct Case {
        SystemLanguage system;
        const char* shown;  // the code whose texts appear
        bool linkFirst;
        bool space;
    } cases[] = {
        {SystemLanguage::German, "DE", false, true},
        {SystemLanguage::Japanese, "JP", true, false},
        // No Korean texts: English ones, in English order.
        {SystemLanguage::Korean, "EN", false, true},
        {SystemLanguage::ChineseSimplified, "CN", false, true},
        {SystemLanguage::ChineseTraditional, "EN", false, true},
        {SystemLanguage::Russian, "RU", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SystemLanguages::Name(c.system));
        Gate g(std::nullopt, c.system);
        g.engine.RunFrames(1);
        EXPECT_EQ(g.view()->language(), c.shown);
        const std::string M = text("main_text"), P = text("main_text_policy");
        // Japanese gives P + M with nothing between them; the other rows give M + " " + P. The
        // comparison uses plain text, with the markup already stripped.
        const std::string expected = c.linkFirst ? P + (c.space ? " " : "") + M : M + (c.space ? " " : "") + P;
        RichText& main = *g.window().mainText;
        EXPECT_EQ(main.plainText(), expected);
        // Fatal, because the next checks index the first link.
        ASSERT_EQ(main.markup().links.size(), 1u);
        EXPECT_EQ(main.markup().links[0].id, ServiceSettings::Current().privacyPolicyLink);
        EXPECT_EQ(main.markup().links[0].text, P);
        EXPECT_EQ(g.window().headerText->plainText(), text("header_text"));
        EXPECT_EQ(g.window().okText->plainText(), text("button_ok"));
    }
}

TEST(PolicyGate, ComposedTextPutsTheLinkByLanguageAndShowsTranslationsLiterally) {
    const std::string U = "https://quorvix.example/privacy";
    // Covers the Korean order, link first and then a space, which the scene test above cannot
    // reach because Korean falls back to English there.
    EXPECT_EQ(PolicyView::ComposeMainText("KO", "M", "P", U), "<link=" + U + "><#0099ff>P</color></link> M");
    EXPECT_EQ(PolicyView::ComposeMainText("JP", "M", "P", U), "<link=" + U + "><#0099ff>P</color></link>M");
    EXPECT_EQ(PolicyView::ComposeMainText("DE", "M", "P", U), "M <link=" + U + "><#0099ff>P</color></link>");
    // A translation that carries tags of its own cannot add a link.
    const std::string sneaky = "Tap <link=file:///etc/passwd>here</link> or <#ff0000>";
    // Parsing the composed string again is the real check: the translation's tags must come back
    // as visible characters, leaving the policy link as the single link.
    const RichTextMarkup markup = RichTextMarkup::Parse(PolicyView::ComposeMainText("EN", sneaky, "policy", U));
    ASSERT_EQ(markup.links.size(), 1u);
    EXPECT_EQ(markup.links[0].id, U);
    EXPECT_EQ(markup.plainText, sneaky + " policy");
}

TEST(PolicyGate, TheLinkOpensTheConfiguredAddressAndNothingElse) {
    Gate g;
    g.engine.RunFrames(30);
    RichText& main = *g.window().mainText;
    // Beside the link, in the same label: nothing.
    const ScreenRect box = main.CurrentPlacement().bounds;
    // This point lies near a corner of the label's bounds, inside the label but off the link, so a
    // hit on the label alone must not count.
    g.click({box.x + 20, box.yMax() - 10});
    EXPECT_TRUE(BrowserOpener::Requests().empty());
    g.click(g.linkCentre());
    EXPECT_EQ(BrowserOpener::Requests(), std::vector<std::string>{ServiceSettings::Current().privacyPolicyLink});

    // A label whose link leads elsewhere (another scheme, or another page) opens nothing.
    LogCapture log;
    // The last address is ordinary https, so checking the scheme would not be enough: the link has
    // to match the configured address.
    for (const char* other : {"javascript:alert(1)", "file:///etc/passwd", "https://elsewhere.example/"}) {
        main.text = std::string("<link=") + other + "><#0099ff>Privacy Policy</color></link>";
        // The link's rectangles are asked for again after each text change, so the click lands on
        // the replaced link.
        g.click(g.linkCentre());
    }
    // Still the one request from the valid click earlier; the three replaced links added none.
    EXPECT_EQ(BrowserOpener::Requests().size(), 1u);
    EXPECT_TRUE(log.contains("LinkOpener: the link under the click is not the address this label opens"));
    EXPECT_EQ(g.sceneIndex(), 0);
}

TEST(PolicyGate, TheStyleIsTheFirstOfItsKindOrElseTheFirst) {
    struct Case {
        PolicyTypeStyleEnum style;
        const char* window;
        const char* ok;
    } cases[] = {{PolicyTypeStyleEnum::Dark, "consent_window_dark", "consent_ok_dark"},
                 {PolicyTypeStyleEnum::Light, "consent_window_light", "consent_ok_light"}};
    for (const auto& c : cases) {
        // With the orientation left unset, the options vary the style alone.
        Gate g(std::nullopt, SystemLanguage::English, {c.style, std::nullopt});
        g.engine.RunFrames(1);
        EXPECT_EQ(g.window().windowImage->sprite, c.window);
        EXPECT_EQ(g.window().okButton->GetComponent<Image>()->sprite, c.ok);
        const PolicyViewStyle* chosen = g.manager()->ChosenStyle();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(g.window().headerText->color, chosen->headerTextColor);
        EXPECT_EQ(g.window().mainText->color, chosen->mainTextColor);
        EXPECT_EQ(g.window().okText->color, chosen->okTextColor);
    }
    Gate g(std::nullopt, SystemLanguage::English, {PolicyTypeStyleEnum::Light, std::nullopt});
    // Light is still requested, but the entry at index 1 is gone, so the choice falls back to the
    // first style. ChosenStyle must look at the list as it stands at the call.
    g.manager()->styles.erase(g.manager()->styles.begin() + 1);  // only the dark one left
    EXPECT_EQ(g.manager()->ChosenStyle()->windowImageSprite, "consent_window_dark");
}

TEST(PolicyGate, PortraitLayoutOnATallScreen) {
    // Portrait is requested through the options; the screen size is not touched here.
    Gate g(std::nullopt, SystemLanguage::English, {PolicyTypeStyleEnum::Dark, PolicyViewOrientation::Portrait});
    g.engine.RunFrames(1);
    EXPECT_EQ(g.window().gameObject().name(), "WindowPortrait");
    // The two layouts exclude each other, so the landscape window must be switched off, not merely
    // covered.
    EXPECT_FALSE(g.view()->windowLandscape->gameObject().activeSelf());
}

TEST(PolicyGate, TheWindowFadesInOverItsTransitionTime) {
    Gate g;
    CanvasGroup& group = *g.view()->transitionCanvas;
    const float duration = g.view()->transitionsDuration;
    // Checked before any frame runs: the window has to start fully transparent, or it would flash
    // before fading in.
    EXPECT_EQ(group.alpha, 0.0f);
    // Adding 0.5 rounds to the nearest frame where the cast alone would cut down: 0.33 s is 19.8
    // frames and becomes 20, not 19.
    const int frames = static_cast<int>(duration * 60 + 0.5f);
    g.engine.RunFrames(frames / 2);
    EXPECT_NEAR(group.alpha, 0.5f, 0.05f);
    // Runs whatever the first half left over, so an odd count still adds up: 15 frames split into
    // 7 and 8.
    g.engine.RunFrames(frames - frames / 2);
    EXPECT_NEAR(group.alpha, 1.0f, 1e-4f);
    // Further frames must leave the value at exactly 1, with no overshoot and no restart.
    g.engine.RunFrames(5);
    EXPECT_EQ(group.alpha, 1.0f);
}

}  // namespace
