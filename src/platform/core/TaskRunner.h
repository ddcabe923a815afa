#pragma once
// Background work: a worker pool, and a queue of continuations that the main thread runs at a
// fixed point of the frame. In deterministic mode (headless runs) the frame waits at its end
// for the work it started, so results never depend on the machine's speed.
// Shutdown (also from the destructor) joins the workers; work that had not started by then, and
// continuations that never ran, are dropped, and their onDropped runs instead on the thread
// that shuts down. Work handed over after Shutdown is dropped at once.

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
    // onDropped runs instead of all three when the runner shuts down first (see above).
    void Run(std::function<void()> work, std::function<void()> onDone = {},
             std::function<void(std::exception_ptr)> onError = {}, std::function<void()> onDropped = {});
    // Queues a function for the main thread (any thread may call it).
    void PostToMainThread(std::function<void()> fn);

    // Main thread: runs the queued continuations (the frame's fixed point).
    void RunMainThreadQueue();
    // Blocks until every started job has finished its work (continuations stay queued).
    void WaitIdle();
    bool deterministic() const { return deterministic_; }
    int pendingJobs() const;
    // True once Shutdown has begun (the program is ending).
    bool stopping() const;
    // Stops taking work, drops what has not started, joins the workers, then runs the dropped
    // work's onDropped handlers. Idempotent.
    void Shutdown();

private:
    struct Item {
        std::function<void()> run;
        std::function<void()> dropped;
    };
    void workerLoop();
    void post(std::function<void()> fn, std::function<void()> dropped);

    bool deterministic_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Item> jobs_;
    std::vector<Item> mainQueue_;
    int running_ = 0;
    bool stopping_ = false;
    bool joined_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
