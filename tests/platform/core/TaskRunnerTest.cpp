/*
 * Exercises a pool of worker threads whose results return to the main thread. Work given to Run
 * executes on a worker, and its continuation or failure callback is queued until
 * RunMainThreadQueue is called. The tests call WaitIdle before that, because otherwise some
 * callbacks might not be queued yet. An engine empties the queue once in each frame.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/core/Engine.h"
#include "platform/core/TaskRunner.h"

using namespace engine;

namespace {

TEST(TaskRunner, ContinuationsRunOnTheMainThreadAtTheQueuePoint) {
    TaskRunner runner(3);
    const auto mainThread = std::this_thread::get_id();
    // Atomic because three workers add to it, whereas the vector below needs no lock, as
    // continuations run on the main thread alone.
    std::atomic<int> worked{0};
    std::vector<std::thread::id> continuationThreads;
    for (int i = 0; i < 20; ++i)
        runner.Run([&] { worked.fetch_add(1); },
                   [&] { continuationThreads.push_back(std::this_thread::get_id()); });
    runner.WaitIdle();
    EXPECT_EQ(worked.load(), 20);
    EXPECT_TRUE(continuationThreads.empty());  // nothing runs before the queue point
    runner.RunMainThreadQueue();
    ASSERT_EQ(continuationThreads.size(), 20u);
    for (auto id : continuationThreads) EXPECT_EQ(id, mainThread);
}

TEST(TaskRunner, ErrorsSelectTheFailureCallback) {
    TaskRunner runner(1);
    std::string message;
    bool done = false;
    // Just one of the two callbacks is queued, depending on whether the work threw. The exception
    // travels as a pointer and has to be rethrown to be read.
    runner.Run([] { throw std::runtime_error("disk full"); }, [&] { done = true; },
               [&](std::exception_ptr e) {
                   try {
                       std::rethrow_exception(e);
                   } catch (const std::exception& ex) {
                       message = ex.what();
                   }
               });
    runner.WaitIdle();
    runner.RunMainThreadQueue();
    EXPECT_FALSE(done);
    EXPECT_EQ(message, "disk full");
}

TEST(TaskRunner, CancellationFlagIsSeenAcrossThreads) {
    TaskRunner runner(2);
    CancellationFlag flag;
    std::atomic<bool> started{false};
    std::atomic<int> spins{0};
    // The flag is captured by copy and everything else by reference. Copies share one state, so
    // Cancel on the outer flag ends this loop.
    runner.Run([&, flag] {
        started = true;
        while (!flag.IsCancelled()) spins.fetch_add(1);
    });
    while (!started) std::this_thread::yield();
    flag.Cancel();
    // Would never return if the worker failed to see the cancellation.
    runner.WaitIdle();
    EXPECT_TRUE(flag.IsCancelled());
}

TEST(TaskRunner, ManyProducersPostingToTheMainThread) {
    TaskRunner runner(4);
    int total = 0;  // touched by the main thread only
    for (int i = 0; i < 100; ++i) runner.Run([&runner, &total] { runner.PostToMainThread([&total] { ++total; }); });
    // Once the workers are idle, all 100 posts are in the queue, so a single pass brings total to
    // 100.
    runner.WaitIdle();
    runner.RunMainThreadQueue();
    EXPECT_EQ(total, 100);
}

TEST(TaskRunner, HeadlessFramesAwaitTheWorkTheyStarted) {
    Engine engine;  // headless: deterministic
    std::atomic<bool> finished{false};
    bool continued = false;
    engine.tasks().Run(
        [&] {
            // The sleep far outlasts an empty frame, so finished can be true below only if the
            // frame waited for the work.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            finished = true;
        },
        [&] { continued = true; });
    // The work ends after this frame's queue point has passed, which leaves its continuation for
    // the next frame.
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(finished);   // awaited at the end of the frame
    EXPECT_FALSE(continued);  // its continuation runs at the next frame's queue point
    engine.RunFrame(1.0 / 60);
    EXPECT_TRUE(continued);
}

}  // namespace
