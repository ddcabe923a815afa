// Background work with its outcome on the main thread: cancellation by a scene unload, errors,
// throwing callbacks, dropped work, and the endless repeat.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "recording/AsyncUtility.h"

using engine::Engine;

namespace {

// A one-shot door that a worker waits at until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard lock(m_);
        // The flag stays set, so a Wait that comes after Open passes straight through.
        open_ = true;
        cv_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_);
        // The predicate covers both a spurious wake-up and a door that was opened before the wait
        // began.
        cv_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

// With a single worker, one blocked job holds back everything queued behind it, which lets a test
// keep work in the not-yet-begun state.
engine::EngineConfig oneWorker() {
    engine::EngineConfig config;
    config.workerThreads = 1;
    config.deterministicTasks = 0;  // the test decides when work runs
    return config;
}

class AsyncUtilityTest : public ::testing::Test {
protected:
    AsyncUtilityTest() : engine(oneWorker()) {
        engine.scenes().SetBuildList({{"Only", [](engine::Scene& s) { s.CreateObject("x"); }, {}}});
        engine.scenes().LoadScene(0);
    }
    void unloadScene() { engine.scenes().LoadScene(0); }  // outside a frame: replaces it at once
    // The order matters: the worker finishes first, then one frame brings the outcome to the main
    // thread. A frame run before the work was done could miss it.
    void settle() {
        engine.tasks().WaitIdle();
        engine.RunFrame(0.016);
    }
    Engine engine;
};

enum class UnloadAt { Nowhere, BeforeStart, WhileRunning };

TEST_F(AsyncUtilityTest, SceneUnloadCancelsOnlyTiedWorkThatHasNotBegun) {
    struct Case {
        AbortionCase abortion;
        UnloadAt unload;
        bool workRuns;
        const char* outcome;
    } cases[] = {
        {AbortionCase::Never, UnloadAt::Nowhere, true, "complete"},
        {AbortionCase::Never, UnloadAt::BeforeStart, true, "complete"},
        {AbortionCase::Never, UnloadAt::WhileRunning, true, "complete"},
        {AbortionCase::OnSceneLoading, UnloadAt::Nowhere, true, "complete"},
        {AbortionCase::OnSceneLoading, UnloadAt::BeforeStart, false, "fail"},
        {AbortionCase::OnSceneLoading, UnloadAt::WhileRunning, true, "complete"},
    };
    for (const Case& c : cases) {
        // Tens digit for the abortion case, units digit for the moment of the unload, so a failing
        // row can be told from the number alone.
        SCOPED_TRACE(static_cast<int>(c.abortion) * 10 + static_cast<int>(c.unload));
        const int handlersBefore = engine.scenes().sceneUnloaded.Count();
        // The jobs hold these by reference. They stay valid because settle() waits for the work
        // before the loop body ends.
        Gate holdWorker, started, finish;
        engine.tasks().Run([&] { holdWorker.Wait(); });  // keeps the one worker busy
        bool ran = false;
        std::string outcome;
        AsyncUtility::Run(
            [&] {
                ran = true;
                started.Open();
                finish.Wait();
            },
            c.abortion, [&] { outcome = "complete"; }, [&] { outcome = "fail"; });
        // The worker is still stuck at holdWorker here, so the work is queued but cannot have
        // begun.
        if (c.unload == UnloadAt::BeforeStart) unloadScene();
        holdWorker.Open();
        // Cancelled work never opens this gate, so waiting for it in that row would hang the test.
        if (c.workRuns) started.Wait();
        if (c.unload == UnloadAt::WhileRunning) unloadScene();
        // Opened after the unload, which therefore falls between the start and the end of the work
        // in the WhileRunning rows.
        finish.Open();
        settle();
        EXPECT_EQ(ran, c.workRuns);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(engine.scenes().sceneUnloaded.Count(), handlersBefore) << "the handler is gone";
    }
}

TEST_F(AsyncUtilityTest, WorkThatThrowsSelectsOnFailAndLogsNothing) {
    engine::LogCapture log;
    int fails = 0, completes = 0;
    AsyncUtility::Run([] { throw std::runtime_error("disk full"); }, AbortionCase::Never, [&] { ++completes; },
                      [&] { ++fails; });
    // Without a failure callback the exception has nowhere to go; it must neither escape into the
    // frame nor count as a completion.
    AsyncUtility::Run([] { throw 42; }, AbortionCase::OnSceneLoading, [&] { ++completes; });  // no onFail
    settle();
    EXPECT_EQ(fails, 1);
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AsyncUtilityTest, AThrowingCallbackIsDroppedAndItsHandlerStillRemoved) {
    engine::LogCapture log;
    const int handlersBefore = engine.scenes().sceneUnloaded.Count();
    // The first run throws from the completion, the second from the failure callback, so both ways
    // of reporting have to remove their unload handler.
    AsyncUtility::Run([] {}, AbortionCase::OnSceneLoading, [] { throw std::runtime_error("gone"); });
    AsyncUtility::Run([] { throw 1; }, AbortionCase::OnSceneLoading, {}, [] { throw std::runtime_error("gone"); });
    settle();
    engine.RunFrame(0.016);  // the next frame is undisturbed
    EXPECT_EQ(engine.scenes().sceneUnloaded.Count(), handlersBefore);
    EXPECT_TRUE(log.lines().empty());
    unloadScene();  // later unloads reach nothing
}

// A shutdown drops the reports: work that had finished reports complete, work that never ran
// (or is handed over afterwards) reports failure.
TEST(AsyncUtilityShutdown, FinishedWorkReportsCompleteAndDroppedWorkFails) {
    // Declared outside the engine's block so the callbacks can still write to them while the
    // engine is being torn down.
    std::string outcome, late;
    {
        Engine engine(oneWorker());
        AsyncUtility::Run([] {}, AbortionCase::Never, [&] { outcome = "complete"; }, [&] { outcome = "fail"; });
        engine.tasks().WaitIdle();  // done, but its report never got a frame
        // Shutdown itself makes the pending report: the outcome is checked right after it with no
        // frame in between.
        engine.tasks().Shutdown();
        EXPECT_EQ(outcome, "complete");
        AsyncUtility::Run([] {}, AbortionCase::Never, [&] { late = "complete"; }, [&] { late = "fail"; });
        EXPECT_EQ(late, "fail") << "work handed over after shutdown is dropped at once";
    }
}

TEST_F(AsyncUtilityTest, RepeatCyclesWithoutBlockingTheMainThread) {
    int cycles = 0;
    std::thread::id beforeWaitThread;
    AsyncUtility::Repeat([] {}, [&] {
        ++cycles;
        beforeWaitThread = std::this_thread::get_id();
    }, 0);
    for (int i = 0; i < 5; ++i) settle();
    // Five frames could give five cycles; asking for four leaves one frame of slack.
    EXPECT_GE(cycles, 4) << "one cycle per frame with no wait";
    EXPECT_EQ(beforeWaitThread, std::this_thread::get_id());

    int slow = 0;
    // The wait is in milliseconds. 30 frames of 16 ms make 480 ms, room for about four waits of
    // 100 ms, and the bounds of 3 and 6 allow for where the frames fall.
    AsyncUtility::Repeat([] {}, [&] { ++slow; }, 100);
    for (int i = 0; i < 30; ++i) settle();  // 0.48 s of frames
    EXPECT_GE(slow, 3);
    EXPECT_LE(slow, 6);
}

TEST_F(AsyncUtilityTest, RepeatEndsOnAnErrorAndLogsIt) {
    engine::LogCapture log;
    int cycles = 0;
    AsyncUtility::Repeat([] {}, [&] {
        // Throws in the second cycle. The frames left over would raise the count past 2 if the
        // repeat went on, and unlike Run, the error is expected in the log.
        if (++cycles == 2) throw std::runtime_error("broken");
    }, 0);
    for (int i = 0; i < 6; ++i) settle();
    EXPECT_EQ(cycles, 2);
    EXPECT_TRUE(log.contains("broken"));
}

}  // namespace
