/*
 * Workers take jobs from one locked deque, and what a job has to report back is queued as a
 * continuation that runs when the main thread calls RunMainThreadQueue. One mutex guards both
 * queues, the running count and the stop flags, and callers' functions run with it released.
 * Shutdown raises the stop flag, joins the workers and then calls the drop handlers.
 */
#include "platform/core/TaskRunner.h"

#include "platform/core/Log.h"

namespace engine {

TaskRunner::TaskRunner(int workers, bool deterministic) : deterministic_(deterministic) {
    if (workers < 1) workers = 1;
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

TaskRunner::~TaskRunner() { Shutdown(); }

void TaskRunner::Shutdown() {
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        if (joined_) return;
        stopping_ = true;
        for (auto& job : jobs_) dropped.push_back(std::move(job));
        jobs_.clear();
    }
    wake_.notify_all();
    idle_.notify_all();
    // Joined without the lock, because a worker needs the mutex to post its continuation and to
    // leave its loop.
    for (auto& t : workers_) t.join();
    {
        std::lock_guard lock(mutex_);
        joined_ = true;
        // Collected after the joins, since a job that was already running when the stop began may
        // have posted its continuation in the meantime.
        for (auto& item : mainQueue_) dropped.push_back(std::move(item));
        mainQueue_.clear();
    }
    for (auto& item : dropped)
        if (item.dropped) item.dropped();
}

void TaskRunner::Run(std::function<void()> work, std::function<void()> onDone,
                     std::function<void(std::exception_ptr)> onError, std::function<void()> onDropped) {
    // onDropped is copied into the job while the original goes into the queue entry, because the
    // work can be dropped at two stages: before it starts, or later as a continuation that never
    // ran.
    auto job = [this, work = std::move(work), onDone = std::move(onDone), onError = std::move(onError),
                onDropped]() mutable {
        std::exception_ptr error;
        try {
            if (work) work();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            if (onError) post([onError = std::move(onError), error] { onError(error); }, std::move(onDropped));
        } else if (onDone) {
            post(std::move(onDone), std::move(onDropped));
        }
    };
    {
        std::unique_lock lock(mutex_);
        if (stopping_) {
            lock.unlock();
            if (onDropped) onDropped();
            return;
        }
        jobs_.push_back(Item{std::move(job), std::move(onDropped)});
    }
    wake_.notify_one();
}

void TaskRunner::post(std::function<void()> fn, std::function<void()> dropped) {
    std::lock_guard lock(mutex_);
    mainQueue_.push_back(Item{std::move(fn), std::move(dropped)});
}

void TaskRunner::PostToMainThread(std::function<void()> fn) { post(std::move(fn), {}); }

void TaskRunner::RunMainThreadQueue() {
    std::vector<Item> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(mainQueue_);
    }
    for (auto& item : batch) {  // continuations posted by these run next time
        if (!item.run) continue;
        try {
            item.run();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a main-thread continuation: ") + e.what());
        } catch (...) {
            Log::Error("Exception in a main-thread continuation");
        }
    }
}

void TaskRunner::WaitIdle() {
    std::unique_lock lock(mutex_);
    // Once stopping, queued jobs will not start, so only the running ones are waited for.
    idle_.wait(lock, [this] { return (jobs_.empty() || stopping_) && running_ == 0; });
}

bool TaskRunner::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

int TaskRunner::pendingJobs() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(jobs_.size()) + running_;
}

void TaskRunner::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;  // what is still queued is dropped by Shutdown
        auto job = std::move(jobs_.front().run);
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        job();
        job = nullptr;  // release captures outside the lock
        lock.lock();
        // Lowered only after job() has posted its continuation, so when WaitIdle returns the
        // continuations of finished jobs are already in mainQueue_.
        --running_;
        if (jobs_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace engine
