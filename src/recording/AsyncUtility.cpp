/*
 * Moves work to the engine's task pool and brings the outcome back through callbacks. A one-off
 * call shares one heap-made state among its reports, and each report ends in the same finish step,
 * which lets just the first one through. The endless loop has a pool task, its completion report
 * and a frame hook pass two shared functions along until an error breaks the chain.
 */
#include "recording/AsyncUtility.h"

#include <atomic>
#include <exception>
#include <memory>
#include <stdexcept>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

namespace {

// Thrown inside the task so that a cancelled run takes the same failure path as work that threw.
struct WorkCancelled : std::runtime_error {
    WorkCancelled() : std::runtime_error("cancelled before it began") {}
};

// One Run call: its flag, its scene-unloaded subscription, and whether it has reported.
struct RunState {
    engine::CancellationFlag cancellation;
    engine::Subscription onSceneUnloaded;
    bool reported = false;
    AsyncUtility::Action onComplete, onFail;

    // Marks the run as reported before anything else, so a later report returns at once. The
    // unload handler is removed before the callback runs, so handlers do not pile up on the event.
    void finish(bool errorInAction) {
        if (reported) return;
        reported = true;
        if (onSceneUnloaded && engine::Engine::HasCurrent())
            engine::Engine::Current().scenes().sceneUnloaded.Remove(onSceneUnloaded);
        onSceneUnloaded = {};
        const AsyncUtility::Action& callback = errorInAction ? onFail : onComplete;
        try {
            if (callback) callback();
        } catch (...) {
            // Dropped: a callback may reach objects of a scene that is gone.
        }
    }
};

std::string describe(std::exception_ptr error) {
    try {
        // Rethrowing a null exception_ptr is undefined, so null falls through to the text below.
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

void repeatCycle(std::shared_ptr<const AsyncUtility::Action> work, std::shared_ptr<const AsyncUtility::Action> beforeWait,
                 int millisecondsWait);

void waitThenRepeat(std::shared_ptr<const AsyncUtility::Action> work,
                    std::shared_ptr<const AsyncUtility::Action> beforeWait, int millisecondsWait) {
    if (millisecondsWait <= 0) return repeatCycle(work, beforeWait, millisecondsWait);
    // A frame hook that starts the next cycle once the time has passed: nothing waits.
    engine::Engine& engine = engine::Engine::Current();
    // Dividing by 1000.0 keeps the fraction: 250 ms gives 0.25 s, where integer division would
    // give 0.
    const double due = engine.clock().unscaledTime() + millisecondsWait / 1000.0;
    // The lambda is built before AddFrameHook returns its id, so the id sits in a shared int that
    // the lambda reads when it runs.
    auto hook = std::make_shared<int>(0);
    *hook = engine.AddFrameHook(engine::FramePhase::Input, [work, beforeWait, millisecondsWait, due, hook] {
        engine::Engine& current = engine::Engine::Current();
        if (current.clock().unscaledTime() < due) return;
        // Removed first, so one wait starts one cycle.
        current.RemoveFrameHook(*hook);
        repeatCycle(work, beforeWait, millisecondsWait);
    });
}

void repeatCycle(std::shared_ptr<const AsyncUtility::Action> work, std::shared_ptr<const AsyncUtility::Action> beforeWait,
                 int millisecondsWait) {
    engine::Engine::Current().tasks().Run(
        [work] {
            if (*work) (*work)();
        },
        [work, beforeWait, millisecondsWait] {
            try {
                if (*beforeWait) (*beforeWait)();
            } catch (...) {
                // Returning without waitThenRepeat ends the loop, just as the failure report below
                // schedules nothing.
                engine::Log::Error("unhandled error in a repeated task: " + describe(std::current_exception()));
                return;
            }
            waitThenRepeat(work, beforeWait, millisecondsWait);
        },
        [](std::exception_ptr error) { engine::Log::Error("unhandled error in a repeated task: " + describe(error)); });
}

}  // namespace

void AsyncUtility::Run(Action action, AbortionCase abortionCase, Action onComplete, Action onFail) {
    engine::Engine& engine = engine::Engine::Current();
    auto state = std::make_shared<RunState>();
    state->onComplete = std::move(onComplete);
    state->onFail = std::move(onFail);
    if (abortionCase == AbortionCase::OnSceneLoading) {
        // This copy is cancelled and the one made further down is tested by the worker, so copies
        // of a flag must share one value.
        const engine::CancellationFlag flag = state->cancellation;
        state->onSceneUnloaded = engine.scenes().sceneUnloaded.Add([flag](engine::Scene&) { flag.Cancel(); });
    }
    const engine::CancellationFlag flag = state->cancellation;
    auto succeeded = std::make_shared<std::atomic<bool>>(false);
    engine.tasks().Run(
        [flag, succeeded, action = std::move(action)] {
            if (flag.IsCancelled()) throw WorkCancelled();  // checked once, before the work
            if (action) action();
            // Reached only when the action returned normally; after a throw it stays false.
            succeeded->store(true);
        },
        [state] { state->finish(false); }, [state](std::exception_ptr) { state->finish(true); },
        // Dropped by a shutdown: work that had finished is reported as finished.
        [state, succeeded] { state->finish(!succeeded->load()); });
}

void AsyncUtility::Repeat(Action asyncAction, Action beforeWait, int millisecondsWait) {
    repeatCycle(std::make_shared<const Action>(std::move(asyncAction)), std::make_shared<const Action>(std::move(beforeWait)),
                millisecondsWait);
}
