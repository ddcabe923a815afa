#include "platform/core/TaskRunner.h"

#include "platform/core/Log.h"

namespace engine {

TaskRunner::TaskRunner(int workers, bool deterministic) : deterministic_(deterministic) {
    if (workers < 1) workers = 1;
    for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

TaskRunner::~TaskRunner() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

void TaskRunner::Run(std::function<void()> work, std::function<void()> onDone,
                     std::function<void(std::exception_ptr)> onError) {
    auto job = [this, work = std::move(work), onDone = std::move(onDone), onError = std::move(onError)]() mutable {
        std::exception_ptr error;
        try {
            if (work) work();
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            if (onError) PostToMainThread([onError = std::move(onError), error] { onError(error); });
        } else if (onDone) {
            PostToMainThread(std::move(onDone));
        }
    };
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void TaskRunner::PostToMainThread(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    mainQueue_.push_back(std::move(fn));
}

void TaskRunner::RunMainThreadQueue() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(mainQueue_);
    }
    for (auto& fn : batch) {  // continuations posted by these run next time
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in a main-thread continuation: ") + e.what());
        } catch (...) {
            Log::Error("Exception in a main-thread continuation");
        }
    }
}

void TaskRunner::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && running_ == 0; });
}

int TaskRunner::pendingJobs() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(jobs_.size()) + running_;
}

void TaskRunner::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) {
            if (stopping_) return;
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        ++running_;
        lock.unlock();
        job();
        job = nullptr;  // release captures outside the lock
        lock.lock();
        --running_;
        if (jobs_.empty() && running_ == 0) idle_.notify_all();
    }
}

}  // namespace engine
