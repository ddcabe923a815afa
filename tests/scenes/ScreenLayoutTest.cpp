// The consent window (both styles, landscape and portrait) and the start screen (in the six
// interface languages) drawn headless: every text inside its box, every control on screen,
// the styles told apart on pixels. The pictures are saved in the build tree
// (screens/*.png) for a look by eye.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "consent/PolicyView.h"
#include "consent/PolicyWindow.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/render/Renderer.h"
#include "platform/services/PlayerPrefs.h"
#include "platform/services/SystemLanguage.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "scenes/ConsentScene.h"
#include "scenes/StartScene.h"

namespace fs = std::filesystem;
using namespace engine;
using namespace PolicyPopup;

namespace {

// Makes the folder on first use; create_directories accepts one that already exists, so each test
// can call this before saving.
std::string screensFolder() {
    const fs::path folder = fs::path(QDJ_GENERATED_ASSETS).parent_path() / "screens";
    fs::create_directories(folder);
    return folder.string();
}

// One scene of the build list on a headless engine that draws into an off-screen renderer.
struct Screen {
    // Order matters here: preferences, language and audio are set up before LoadScene, because the
    // build function runs during the load and may read them. When the constructor returns, the
    // scene exists but no frame has run, so callers run as many as they need before measuring.
    Screen(int width, int height, SystemLanguage language, std::function<void(Scene&)> build, float dpi = 160)
        : engine(config(width, height, dpi)), ui(engine) {
        PlayerPrefs::Open("");
        SystemLanguages::SetOverride(language);
        AudioConfig audio;
        audio.device = AudioDeviceKind::Headless;
        AudioSystem::Instance().Start(audio);
        renderer = &rendererFor(width, height);
        engine.scenes().SetBuildList({{"Screen", std::move(build), {}}});
        engine.scenes().LoadScene(0);
    }
    // The body runs before the members are destroyed, so the scenes are unloaded while engine and
    // ui still exist. Clearing the language here also means that Screens should live one after
    // another, not side by side.
    ~Screen() {
        engine.scenes().UnloadAll();
        SystemLanguages::ClearOverride();
    }
    // Static, because it is called in the initialiser list before any member is built.
    static EngineConfig config(int width, int height, float dpi) {
        EngineConfig c;
        c.screenDpi = dpi;
        c.screenWidth = width;
        c.screenHeight = height;
        return c;
    }
    // Every active label of the scene whose text does not lie inside its box.
    std::vector<std::string> textsCutOff() {
        // Returning paths instead of a yes or no lets a comparison with an empty vector print the
        // labels that do not fit. Empty labels are skipped, so a test that needs a text to be
        // there has to check that itself.
        std::vector<std::string> out;
        std::vector<TextGraphic*> labels;
        for (Scene* scene : engine.scenes().loadedScenes())
            for (const auto& root : scene->roots()) root->GetComponentsInChildren(labels);
        for (TextGraphic* label : labels)
            if (!label->text.empty() && !label->CurrentPlacement().fits) out.push_back(label->gameObject().path());
        return out;
    }
    // One off-screen renderer per size for the whole suite: sprites are rasterised once.
    static Renderer& rendererFor(int width, int height) {
        static std::map<std::pair<int, int>, std::unique_ptr<Renderer>> renderers;
        // The lookup inserts an empty pointer for a new size, which the next lines fill. The map
        // is static, so the renderers outlive each Screen, which only borrows one.
        auto& r = renderers[{width, height}];
        if (!r) {
            RendererOptions options;
            options.assetRoots = {QDJ_SOURCE_ASSETS};
            r = Renderer::CreateHeadless(width, height, options);
        }
        return *r;
    }
    // The current frame, drawn: only the frames that are looked at are drawn (it keeps the
    // suite fast).
    PixelBuffer Draw() {
        // The renderer is attached for a single frame and detached again, and the pixels are read
        // from it afterwards. The call moves the scene on by one frame, so anything still
        // animating will differ slightly from what was measured before.
        ui.AttachRenderer(renderer);
        engine.RunFrames(1);
        ui.AttachRenderer(nullptr);
        return renderer->ReadPixels();
    }
    // The left and bottom edges must be exactly on screen, while the right and top may pass it by
    // half a pixel: on a screen 1920 wide, xMax 1920.4 passes but x -0.1 fails.
    bool onScreen(const GameObject& object) {
        const ScreenRect r = object.GetComponent<RectTransform>()->screenRect();
        return r.x >= 0 && r.y >= 0 && r.xMax() <= engine.screenWidth() + 0.5f && r.yMax() <= engine.screenHeight() + 0.5f;
    }
    // The part before the first slash names a root and the rest is looked up below it:
    // "Canvas/PlayButton/Label" becomes root "Canvas" and child path "PlayButton/Label". Without a
    // slash the root itself is returned. A root that matches but lacks the child does not end the
    // search, and a failed search throws, so the test fails with the path instead of using a null
    // pointer.
    GameObject& find(const std::string& path) {
        for (Scene* scene : engine.scenes().loadedScenes())
            for (const auto& root : scene->roots()) {
                const auto slash = path.find('/');
                if (root->name() == path.substr(0, slash))
                    if (GameObject* o = slash == std::string::npos ? root.get() : root->Find(path.substr(slash + 1))) return *o;
            }
        throw std::runtime_error("no object " + path);
    }

    // ui is built from engine and must stay declared after it. The renderer pointer is not owned:
    // it belongs to the map in rendererFor.
    Engine engine;
    UiSystem ui;
    Renderer* renderer = nullptr;
};

// The weights add up to 1, so the result stays between 0 for black and 255 for white, the range
// the thresholds below are given in.
float luminance(Rgba8 p) { return 0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b; }

// Layout is checked first and then the drawn pixels, because a window of the right size in the
// wrong style would pass every layout check.
TEST(ScreenLayout, ConsentWindowInBothStylesAndShapes) {
    struct Case {
        PolicyTypeStyleEnum style;
        PolicyViewOrientation orientation;
        int width, height;
        const char* file;
        bool lightWindow;
    } cases[] = {
        {PolicyTypeStyleEnum::Dark, PolicyViewOrientation::Landscape, 1920, 1080, "consent_dark_landscape.png", false},
        {PolicyTypeStyleEnum::Light, PolicyViewOrientation::Landscape, 1920, 1080, "consent_light_landscape.png", true},
        {PolicyTypeStyleEnum::Dark, PolicyViewOrientation::Portrait, 1080, 1920, "consent_dark_portrait.png", false},
        {PolicyTypeStyleEnum::Light, PolicyViewOrientation::Portrait, 1080, 1920, "consent_light_portrait.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The builder keeps a reference to c, which is fine because c lives until the end of the
        // round and so outlasts the Screen.
        Screen s(c.width, c.height, SystemLanguage::Russian,
                 [&c](Scene& scene) { BuildConsentSceneWith(scene, {c.style, c.orientation}); });
        s.engine.RunFrames(40);  // the window has faded in
        PolicyView* view = FindObjectOfType<PolicyView>();
        ASSERT_NE(view, nullptr);
        PolicyWindow& window = *view->window();
        EXPECT_EQ(window.gameObject().name(),
                  c.orientation == PolicyViewOrientation::Portrait ? "WindowPortrait" : "WindowLandscape");
        EXPECT_TRUE(s.onScreen(window.gameObject()));
        EXPECT_EQ(s.textsCutOff(), std::vector<std::string>{});

        // This rectangle is measured before Draw runs another frame, so the window has to be at
        // rest by now. The face is then sampled 40 pixels in and 45% up: a window at (300, 100)
        // and 800 high is read at (340, 460).
        const ScreenRect w = window.gameObject().GetComponent<RectTransform>()->screenRect();
        ASSERT_GT(w.width, c.width * 0.5f) << "the window should fill half the screen's width or more";
        const PixelBuffer pixels = s.Draw();
        // The window's face beside the texts: light or dark by its style.
        const Rgba8 face = pixels.At(static_cast<int>(w.x + 40), static_cast<int>(w.y + w.height * 0.45f));
        // The limits leave a band from 80 to 170 that fails both styles, so a half-faded or grey
        // window cannot pass as either.
        if (c.lightWindow)
            EXPECT_GT(luminance(face), 170) << int(face.r) << "," << int(face.g) << "," << int(face.b);
        else
            EXPECT_LT(luminance(face), 80) << int(face.r) << "," << int(face.g) << "," << int(face.b);
        // The link is drawn in its blue.
        int blue = 0;
        // The link may cover more than one rectangle, so the blue pixels of all of them are added
        // up before the check.
        for (const ScreenRect& r : window.mainText->LinkRects(0))
            for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
                for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
                    const Rgba8 p = pixels.At(x, y);
                    // The range for green keeps out other blues: (40, 120, 220) counts, pure blue
                    // (0, 0, 255) does not, and white fails on its red.
                    if (p.b > 170 && p.r < 90 && p.g > 90 && p.g < 200) ++blue;
                }
        EXPECT_GT(blue, 50);
        ASSERT_TRUE(s.renderer->SaveScreenshot(screensFolder() + "/" + c.file));
    }
}

// Covers 6 languages times 3 screen shapes, 18 windows in all. Only layout is measured and nothing
// is drawn, so one frame per window is enough.
TEST(ScreenLayout, ConsentTextsFitInEveryInterfaceLanguage) {
    for (SystemLanguage language : {SystemLanguage::English, SystemLanguage::Russian, SystemLanguage::ChineseSimplified,
                                    SystemLanguage::Japanese, SystemLanguage::German, SystemLanguage::Portuguese})
        for (auto [orientation, width, height] :
             {std::tuple{PolicyViewOrientation::Landscape, 1920, 1080}, {PolicyViewOrientation::Landscape, 1440, 1080},
              {PolicyViewOrientation::Portrait, 1080, 1920}}) {
            SCOPED_TRACE(testing::Message() << SystemLanguages::Name(language) << " " << width << "x" << height);
            // The copy in the capture is needed because C++17 does not let a lambda capture a
            // structured binding by its plain name.
            Screen s(width, height, language, [orientation = orientation](Scene& scene) {
                BuildConsentSceneWith(scene, {PolicyTypeStyleEnum::Dark, orientation});
            });
            s.engine.RunFrames(1);
            PolicyView* view = FindObjectOfType<PolicyView>();
            ASSERT_NE(view, nullptr);
            // textsCutOff passes over empty labels, so a missing policy text has to be caught
            // here.
            EXPECT_FALSE(view->window()->mainText->text.empty());
            EXPECT_TRUE(s.onScreen(view->window()->gameObject()));
            EXPECT_EQ(s.textsCutOff(), std::vector<std::string>{});
        }
}

// The expected word on the play button proves that the chosen language was applied. Without it, a
// screen that fell back to another language would still pass the fit checks.
TEST(ScreenLayout, StartScreenInEveryInterfaceLanguage) {
    struct Case {
        SystemLanguage language;
        const char* file;
        const char* play;
    } cases[] = {
        {SystemLanguage::English, "start_en.png", "Play"},
        {SystemLanguage::Russian, "start_ru.png", "Играть"},
        {SystemLanguage::ChineseSimplified, "start_cn.png", "开始"},
        {SystemLanguage::Japanese, "start_jp.png", "プレイ"},
        {SystemLanguage::German, "start_de.png", "Spielen"},
        {SystemLanguage::Portuguese, "start_pt.png", "Jogar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Screen s(1920, 1080, c.language, BuildStartScene);
        s.engine.RunFrames(60);
        EXPECT_EQ(s.find("Canvas/PlayButton/Label").GetComponent<Text>()->text, c.play);
        EXPECT_EQ(s.textsCutOff(), std::vector<std::string>{});
        for (const char* path : {"Canvas/PlayButton", "Canvas/MoreGamesButton", "Canvas/PrivacyButton",
                                 "Canvas/SoundButton", "Canvas/MusicButton", "Canvas/Title"})
            EXPECT_TRUE(s.onScreen(s.find(path))) << path;
        // The pixels returned are not used; the call is there to put the current frame into the
        // renderer, which SaveScreenshot then writes.
        s.Draw();
        ASSERT_TRUE(s.renderer->SaveScreenshot(screensFolder() + "/" + c.file));
    }
    // A 4:3 window keeps everything on screen too.
    Screen s(1440, 1080, SystemLanguage::Russian, BuildStartScene);
    // No picture is taken of this shape, so two frames are enough to read the positions.
    s.engine.RunFrames(2);
    for (const char* path : {"Canvas/PlayButton", "Canvas/MoreGamesButton", "Canvas/PrivacyButton", "Canvas/SoundButton",
                             "Canvas/MusicButton"})
        EXPECT_TRUE(s.onScreen(s.find(path))) << path;
}

// The expected values follow 5 pixels at 160 dpi in proportion: 5 * 480 / 160 = 15, and 5 * 96 /
// 160 = 3, so the threshold also shrinks below the base density.
TEST(ScreenLayout, StartScreenScalesTheDragThresholdByDensity) {
    struct Case {
        float dpi;
        int threshold;
    } cases[] = {{160, 5}, {320, 10}, {480, 15}, {96, 3}};
    for (const auto& c : cases) {
        Screen s(1920, 1080, SystemLanguage::English, BuildStartScene, c.dpi);
        s.engine.RunFrames(1);
        EXPECT_EQ(s.ui.events().pixelDragThreshold, c.threshold) << c.dpi << " dpi";
    }
}

}  // namespace
