// Moving between screens behind the fader, on a headless engine with a small build list.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiFactory.h"
#include "platform/ui/UiSystem.h"
#include "flow/InterScreen.h"
#include "flow/PlayScreenManager.h"
#include "flow/StartScreenManager.h"

using namespace engine;

namespace {

// Runs moves between three scenes (0 Consent, 1 Start, 2 Play) frame by frame on a headless
// engine. A move begins with Play() or MoveToScreen(), loads its scene while the fader's cover
// fades in, and activates it once both are done; then the cover fades out and lets touches through
// again. The scene callbacks fill the raw pointers below, so use one only while its scene is
// active. In the gated mode a shared flag holds loads back until release().
struct Flow {
    // deterministicLoads: loads finish at the end of the frame that started them (as headless
    // runs do); otherwise each load waits on the worker until release() is called.
    explicit Flow(bool deterministicLoads = true, bool withFader = true)
        : engine(config(deterministicLoads)), ui(engine) {
        std::vector<SceneDefinition> list;
        list.push_back({"Consent", [](Scene&) {}, {}});
        list.push_back({"Start", [this](Scene& scene) {
                            Canvas& canvas = UiFactory::CreateCanvas(scene, "Canvas");
                            start = &canvas.gameObject().AddComponent<StartScreenManager>();
                            playButton = &UiFactory::CreateButton(canvas.gameObject(), "PlayButton", "", {0, 0}, {400, 120});
                            playButton->onClick.Add(*start, [this] { start->Play(); });
                        },
                        gatedPreload()});
        list.push_back({"Play", [this](Scene& scene) {
                            Canvas& canvas = UiFactory::CreateCanvas(scene, "Canvas");
                            play = &canvas.gameObject().AddComponent<PlayScreenManager>();
                            menuButton = &UiFactory::CreateButton(canvas.gameObject(), "MenuButton", "", {0, 0}, {400, 120});
                            menuButton->onClick.Add([this] { ++menuClicks; });
                        },
                        gatedPreload()});
        engine.scenes().SetBuildList(std::move(list));
        engine.scenes().LoadScene(1);
        if (withFader) {
            // The fader as the scenes bring it: its own canvas on top, kept across loads.
            Canvas& canvas = UiFactory::CreateCanvas("Fader");
            canvas.sortingOrder = 100;
            fader = &canvas.gameObject().AddComponent<InterScreen>();
            fader->fadeTime = 0.5f;
            fader->blinker = &UiFactory::CreatePanel(canvas.gameObject(), "Cover", Color::Black(), {0, 0}, {1920, 1080},
                                                     Anchors::Stretch());
            engine.scenes().DontDestroyOnLoad(canvas.gameObject());
        }
        engine.RunFrames(1);
    }
    ~Flow() {
        // A gated job spins until the flag is set, so the flag must open before WaitIdle() or a
        // test that never released it would hang here. Waiting also ends the worker's jobs before
        // the members are destroyed.
        release();
        engine.tasks().WaitIdle();
    }

    static EngineConfig config(bool deterministic) {
        EngineConfig c;
        c.deterministicTasks = deterministic ? 1 : 0;
        return c;
    }
    std::function<SceneDefinition::PreloadJob()> gatedPreload() {
        return [this]() -> SceneDefinition::PreloadJob {
            if (engine.tasks().deterministic()) return {};
            // The job takes its own reference to the flag, not `this`, so the worker does not
            // reach into the fixture. With deterministic tasks the job is empty, as nobody would
            // open the gate for it.
            auto gate = gate_;
            return [gate](const std::function<void(float)>& progress) {
                progress(0.5f);
                while (!gate->load()) std::this_thread::yield();
            };
        };
    }
    // One way: the gate does not close again, so later loads of the same fixture pass straight
    // through.
    void release() { gate_->store(true); }

    int sceneIndex() { return engine.scenes().activeSceneBuildIndex(); }
    // Press and release go into separate frames, so a tap costs two frames; tests that count
    // frames from the click must include the second one.
    void tap(Button& button) {
        const Vector2 p = button.GetComponent<RectTransform>()->screenCenter();
        engine.input().Feed({PointerEvent::Kind::Down, 0, p});
        engine.RunFrames(1);
        engine.input().Feed({PointerEvent::Kind::Up, 0, p});
        engine.RunFrames(1);
    }
    // Frames until the active scene is `index` (at most `limit`); the number run.
    int runUntilScene(int index, int limit = 600) {
        // Returns 0 if the scene is already active. Running into the limit is no failure here: the
        // result is then just `limit`, so callers check the scene index or the count themselves.
        int n = 0;
        while (sceneIndex() != index && n < limit) {
            engine.RunFrames(1);
            ++n;
        }
        return n;
    }
    static std::vector<std::string> loadLines(const LogCapture& log) {
        std::vector<std::string> out;
        // rfind with position 0 matches only at the start of a line, so other lines that mention a
        // loading time further in do not count.
        for (const auto& line : log.lines())
            if (line.rfind("SCENE: Loading time: ", 0) == 0) out.push_back(line);
        return out;
    }

    // Declared before `ui`, which is built from it and so must also be destroyed first.
    Engine engine;
    UiSystem ui;
    std::shared_ptr<std::atomic<bool>> gate_ = std::make_shared<std::atomic<bool>>(false);
    InterScreen* fader = nullptr;
    StartScreenManager* start = nullptr;
    PlayScreenManager* play = nullptr;
    Button* playButton = nullptr;
    Button* menuButton = nullptr;
    int menuClicks = 0;
};

TEST(SceneFlow, PlayLoadsThePlayScreenOnlyOnceTheCoverIsFull) {
    Flow f;
    LogCapture log;
    f.tap(*f.playButton);
    EXPECT_TRUE(f.fader->fadingScreen());
    EXPECT_TRUE(f.fader->blocking());
    f.engine.RunFrames(2);
    // The load finished at once: its line is there while the scene still waits for the cover.
    ASSERT_EQ(Flow::loadLines(log).size(), 1u);
    EXPECT_EQ(f.sceneIndex(), 1);
    // Three frames have run since the click: the tap's second one and the two above. Hence the + 3
    // below: 0.5 s at 60 frames per second is 30, so 25 to 29 further frames pass.
    const int waited = f.runUntilScene(2);
    EXPECT_EQ(f.sceneIndex(), 2);
    // 0.5 s of fade from the press (one frame ago), give or take the frame of the activation.
    EXPECT_NEAR(waited + 3, 30, 2);
    EXPECT_FALSE(f.fader->fadingScreen());
    EXPECT_GT(f.fader->blinker->color.a, 0.9f) << "the fade-out has just begun";
    EXPECT_EQ(Flow::loadLines(log).size(), 1u);
}

TEST(SceneFlow, TouchesAreBlockedUntilTheCoverHasFadedOut) {
    Flow f;
    f.tap(*f.playButton);
    f.runUntilScene(2);
    ASSERT_EQ(f.sceneIndex(), 2);
    f.tap(*f.menuButton);
    EXPECT_EQ(f.menuClicks, 0) << "the cover is still up";
    // Together with the tap's two frames this makes 32 since the activation, enough for the cover
    // to reach an alpha of exactly 0.
    f.engine.RunFrames(30);
    EXPECT_FALSE(f.fader->blocking());
    EXPECT_EQ(f.fader->blinker->color.a, 0.0f);
    // The same tap now counts, which shows that the earlier zero came from the cover and not from
    // a button that does not work.
    f.tap(*f.menuButton);
    EXPECT_EQ(f.menuClicks, 1);
}

TEST(SceneFlow, BackToMenuLoadsTheStartScreen) {
    Flow f;
    f.start->Play();
    f.runUntilScene(2);
    // Lets the first move's fade-out finish, so that going back starts from a settled screen.
    f.engine.RunFrames(40);
    ASSERT_NE(PlayScreenManager::Instance(), nullptr);
    PlayScreenManager::Instance()->BackToMenu();
    f.runUntilScene(1);
    EXPECT_EQ(f.sceneIndex(), 1);
    EXPECT_NE(StartScreenManager::Instance(), nullptr);
}

TEST(SceneFlow, ALoadSlowerThanTheFadeActivatesAsSoonAsItHasLoaded) {
    Flow f(false);
    LogCapture log;
    f.start->Play();  // at the time of this frame
    // Past the 30 frames of the fade, so from here on only the closed gate holds the move back.
    f.engine.RunFrames(71);
    EXPECT_FALSE(f.fader->fadingScreen() && f.fader->blinker->color.a < 1.0f) << "the cover is full by now";
    EXPECT_TRUE(Flow::loadLines(log).empty());
    f.release();
    // Without this wait the worker might finish after the next frame has looked, and the logged
    // time would be a frame or more too long.
    f.engine.tasks().WaitIdle();
    f.engine.RunFrames(1);  // 72 frames of 1/60 s: 1.2 s
    const auto lines = Flow::loadLines(log);
    ASSERT_EQ(lines.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, std::regex("SCENE: Loading time: (\\d+) ms\\."))) << lines[0];
    // 71 + 1 frames at 1/60 s are 1200 ms, whatever the real time spent: the figure follows the
    // engine's frame time. The 1 allows for rounding to whole milliseconds.
    EXPECT_NEAR(std::stoi(m[1]), 1200, 1);
    // The cover has long been full: the next frame allows the activation.
    EXPECT_EQ(f.runUntilScene(2, 10), 1);
}

TEST(SceneFlow, ASecondMoveWhileOneIsUnderWayIsIgnored) {
    Flow f;
    LogCapture log;
    f.start->Play();
    f.engine.RunFrames(5);
    // Five frames in, the cover is only partly up. Both this move and the repeated Play() must be
    // dropped, not queued.
    f.start->MoveToScreen(0);
    f.start->Play();
    f.runUntilScene(2, 120);
    EXPECT_EQ(f.sceneIndex(), 2) << "the first move went through";
    EXPECT_EQ(Flow::loadLines(log).size(), 1u);
    EXPECT_TRUE(log.contains("SCENE: a move to scene 2 is under way; the move to 0 is ignored"));
    // A whole second more, so that a move that had been queued after all would show as a change of
    // scene or a blocking cover.
    f.engine.RunFrames(60);
    EXPECT_EQ(f.sceneIndex(), 2);
    EXPECT_FALSE(f.fader->blocking());
}

TEST(SceneFlow, WithoutAFaderTheMoveDoesNotWaitForACover) {
    Flow f(true, false);
    // The limit of 10 frames lies well below the 30 of a fade, so a move that waited for a cover
    // would fail the check.
    f.start->Play();
    // A few frames for the load and the two checks, not the half second of a fade.
    EXPECT_LE(f.runUntilScene(2, 10), 3) << "activation follows the load directly";
}

TEST(SceneFlow, AMoveToAMissingSceneLogsAnErrorAndLeavesTheScreenUsable) {
    Flow f;
    LogCapture log;
    // The list ends at index 2. No frame runs before the checks, so the refusal must come within
    // the call, before any fade begins.
    f.start->MoveToScreen(7);
    EXPECT_TRUE(log.contains("SCENE: there is no scene with build index 7"));
    EXPECT_FALSE(f.start->moving());
    EXPECT_FALSE(f.fader->blocking());
    f.start->Play();  // and a real move still works
    f.runUntilScene(2);
    EXPECT_EQ(f.sceneIndex(), 2);
}

TEST(SceneFlow, AMoveDuringAnotherFadeInWaitsForThatCover) {
    Flow f;
    f.fader->Fade(nullptr);  // someone else's fade, under way
    f.engine.RunFrames(5);
    // A fade asked for during a fade-in is dropped along with its callback (see the next test), so
    // this move must go by the cover already rising instead of waiting for a callback of its own.
    f.start->Play();
    f.runUntilScene(2, 120);
    EXPECT_EQ(f.sceneIndex(), 2);
    // The cover was raised by someone else, yet the move must still take it down after the
    // activation.
    f.engine.RunFrames(40);
    EXPECT_FALSE(f.fader->blocking());
}

TEST(SceneFlow, AFadeAskedForDuringAFadeInIsDropped) {
    Flow f;
    int first = 0, second = 0;
    f.fader->Fade([&] { ++first; });
    f.engine.RunFrames(5);
    f.fader->Fade([&] { ++second; });
    // 45 frames in all, past the end of the fade. Nobody asks for a fade-out, so the cover stays
    // full and goes on blocking.
    f.engine.RunFrames(40);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(f.fader->blinker->color.a, 1.0f);
    EXPECT_TRUE(f.fader->blocking());
}

}  // namespace
