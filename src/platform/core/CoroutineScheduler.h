#pragma once
// Runs the routines started by components, resuming each when its wait is over.
//
// Routines and WaitUntil conditions may start and stop routines (themselves included) while a
// pass walks the list by index: a stopped entry keeps its slot with an empty handle, and the
// list is compacted only when no pass and no routine is running.

#include <cstdint>
#include <vector>

#include "platform/core/Coroutine.h"

namespace engine {

class Clock;

class CoroutineScheduler {
public:
    explicit CoroutineScheduler(Clock& clock) : clock_(clock) {}
    ~CoroutineScheduler();

    CoroutineId Start(Component& owner, Coroutine routine);
    void Stop(CoroutineId id);
    void StopAll(const Component& owner);
    int runningCount() const;

    // Frame loop: normal waits, then end-of-frame waits.
    void ResumeFrame();
    void ResumeEndOfFrame();

    // Awaiter side: record the wait at suspension time.
    void BeginWait(Coroutine::promise_type& promise, WaitRule rule);

private:
    struct Entry {
        uint64_t id;
        Component* owner;
        Coroutine::Handle handle;
        bool stopped;
    };
    bool ready(Coroutine::Handle handle, bool endOfFrame) const;
    // ready(), guarded: the condition of a WaitUntil is user code.
    bool due(size_t index, bool endOfFrame);
    // Logs the exception being handled (call only from a catch block).
    void reportException(const char* what, const Component* owner) const;
    void step(size_t index);
    void resumePass(bool endOfFrame);
    void compact();
    bool running(size_t index) const;
    void destroyEntry(size_t index);

    Clock& clock_;
    std::vector<Entry> entries_;
    uint64_t nextId_ = 0;
    int depth_ = 0;
    std::vector<uint64_t> runningStack_;  // ids of routines being resumed, innermost last
    bool inEndOfFrame_ = false;
};

}  // namespace engine
