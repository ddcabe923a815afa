#pragma once
// Slow work off the main thread, with its outcome reported back on the main thread.
//
// Run hands the work to the engine's worker pool and returns at once; later exactly one of
// onComplete and onFail runs on the main thread. onFail is chosen when the work threw, when it
// was cancelled before it began (OnSceneLoading: a scene was unloaded first) and when the pool
// dropped it before it finished (the program shutting down); work that finished but whose
// report the shutdown dropped is reported, then, as complete. Errors thrown by the work or by either callback are
// dropped without a log line: the callbacks may run after their scene is gone. Each call owns
// its own state; Run and Repeat are called on the main thread.

#include <functional>

enum class AbortionCase { Never = 0, OnSceneLoading = 1 };

class AsyncUtility {
public:
    using Action = std::function<void()>;

    static void Run(Action action, AbortionCase abortionCase, Action onComplete = {}, Action onFail = {});
    // Runs asyncAction on a worker, then beforeWait on the main thread, waits millisecondsWait
    // without blocking any thread, and starts over, without end. An error from either action
    // ends the loop and is written to the error log.
    static void Repeat(Action asyncAction, Action beforeWait, int millisecondsWait);
};
