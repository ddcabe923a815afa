#pragma once
// Background work: a worker pool, and a queue of continuations that the main thread runs at a
// fixed point of the frame. In deterministic mode (headless runs) the frame waits at its end
// for the work it started, so results never depend on the machine's speed.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A flag that any thread may set and read.
class CancellationFlag {
public:
    CancellationFlag() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void Cancel() const { flag_->store(true); }
    bool IsCancelled() const { return flag_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

class TaskRunner {
public:
    explicit TaskRunner(int workers = 2, bool deterministic = false);
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Runs work on a worker; then onDone (or onError with what it threw) on the main thread.
    void Run(std::function<void()> work, std::function<void()> onDone = {},
             std::function<void(std::exception_ptr)> onError = {});
    // Queues a function for the main thread (any thread may call it).
    void PostToMainThread(std::function<void()> fn);

    // Main thread: runs the queued continuations (the frame's fixed point).
    void RunMainThreadQueue();
    // Blocks until every started job has finished its work (continuations stay queued).
    void WaitIdle();
    bool deterministic() const { return deterministic_; }
    int pendingJobs() const;

private:
    void workerLoop();

    bool deterministic_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::function<void()>> mainQueue_;
    int running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
