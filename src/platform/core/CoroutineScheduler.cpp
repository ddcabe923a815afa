/*
 * Owns the frames of started coroutines and resumes them when their waits are over. A co_await
 * records its wait in the promise; each pass then asks due, which evaluates ready, and calls step
 * for the routines that may go on. Routines can start or stop others while they run, so entries
 * are addressed by index and emptied in place, and compact removes them once depth_ is back to 0.
 * A routine that is on the running stack is only marked as stopped, and its frame is destroyed
 * after control has left it.
 */
#include "platform/core/CoroutineScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace engine {

Coroutine::promise_type::WaitAwaiter Coroutine::promise_type::await_transform(WaitRule rule) {
    Engine::Current().coroutines().BeginWait(*this, std::move(rule));
    return WaitAwaiter{*this};
}

// The child runs inside Start up to its first wait. Its flag is shared, so the parent can still
// read it after the child's frame is gone. An exception in the child also reaches the final
// suspend and sets the flag, so the parent continues.
Coroutine::promise_type::WaitAwaiter Coroutine::promise_type::await_transform(Coroutine&& child) {
    auto& scheduler = Engine::Current().coroutines();
    std::shared_ptr<bool> done;
    if (child.valid()) {
        done = child.handleForScheduler().promise().doneFlag;
        scheduler.Start(*owner, std::move(child));
    } else {
        // An empty child counts as finished, so the parent resumes on the next frame.
        done = std::make_shared<bool>(true);
    }
    scheduler.BeginWait(*this, NextFrame{});
    // Must come after BeginWait, which clears childDone.
    childDone = done;
    return WaitAwaiter{*this};
}

CoroutineScheduler::~CoroutineScheduler() {
    for (auto& e : entries_)
        if (e.handle) e.handle.destroy();
}

CoroutineId CoroutineScheduler::Start(Component& owner, Coroutine routine) {
    if (!routine.valid()) return {};
    if (!owner.gameObject().activeInHierarchy() || !owner.alive()) {
        Log::Error("Coroutine couldn't be started because the game object '" + owner.name() + "' is inactive");
        return {};
    }
    // Takes the frame away from the argument, whose destructor would otherwise destroy it on
    // return. On the early returns above, that destructor does free a refused routine.
    Coroutine::Handle handle = routine.release();
    handle.promise().owner = &owner;
    entries_.push_back(Entry{++nextId_, &owner, handle, false});
    // Kept in a local because the routine may start others during step, which advances nextId_.
    const uint64_t id = nextId_;
    step(entries_.size() - 1);
    if (depth_ == 0) compact();
    return CoroutineId{id};
}

// A routine may stop itself, or a child may stop the parent that is starting it. Destroying a
// frame that is still executing is undefined behaviour, so step does it once resume has returned.
void CoroutineScheduler::Stop(CoroutineId id) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].id == id.value) {
            entries_[i].stopped = true;
            if (!running(i)) destroyEntry(i);
        }
}

void CoroutineScheduler::StopAll(const Component& owner) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].owner == &owner && entries_[i].handle) {
            entries_[i].stopped = true;
            if (!running(i)) destroyEntry(i);
        }
}

int CoroutineScheduler::runningCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return e.handle && !e.stopped; }));
}

void CoroutineScheduler::BeginWait(Coroutine::promise_type& promise, WaitRule rule) {
    promise.wait = std::move(rule);
    // ready looks at childDone before the wait rule, so a flag left from an earlier nested routine
    // would override the new wait.
    promise.childDone.reset();
    promise.waitStartScaled = clock_.time();
    promise.waitStartRealtime = clock_.unscaledTime();
    promise.waitStartFrame = clock_.frameCount();
    promise.waitStartedInEndOfFrame = inEndOfFrame_;
}

bool CoroutineScheduler::ready(Coroutine::Handle handle, bool endOfFrame) const {
    const auto& p = handle.promise();
    const bool sameFrame = p.waitStartFrame == clock_.frameCount();
    if (p.childDone) return !endOfFrame && *p.childDone && !sameFrame;
    // Summed frame times fall short by rounding: ten additions of 0.1 give 0.9999999999999999,
    // which would hold a one-second wait for an extra frame.
    constexpr double kEpsilon = 1e-9;
    switch (p.wait.kind) {
    case WaitRule::Kind::EndOfFrame:
        // A wait begun in the normal pass of frame 5 ends in that frame's end-of-frame pass; one
        // begun in the end-of-frame pass holds until frame 6.
        return endOfFrame && !(sameFrame && p.waitStartedInEndOfFrame);
    case WaitRule::Kind::NextFrame:
        return !endOfFrame && !sameFrame;
    case WaitRule::Kind::Seconds:
        return !endOfFrame && !sameFrame && clock_.time() - p.waitStartScaled >= p.wait.seconds - kEpsilon;
    case WaitRule::Kind::SecondsRealtime:
        return !endOfFrame && !sameFrame &&
               clock_.unscaledTime() - p.waitStartRealtime >= p.wait.seconds - kEpsilon;
    case WaitRule::Kind::Until:
        // An empty condition counts as met, since calling an empty std::function throws.
        return !endOfFrame && !sameFrame && (!p.wait.condition || p.wait.condition());
    }
    return false;
}

bool CoroutineScheduler::running(size_t index) const {
    return std::find(runningStack_.begin(), runningStack_.end(), entries_[index].id) != runningStack_.end();
}

void CoroutineScheduler::destroyEntry(size_t index) {
    Entry& e = entries_[index];
    if (!e.handle) return;
    Coroutine::Handle h = e.handle;
    // Cleared before destroy, because a local destructor may stop routines again and must not find
    // this handle. The entry reference is not used after destroy, as a destructor that starts a
    // routine could reallocate entries_.
    e.handle = {};
    e.stopped = true;
    h.destroy();  // runs the routine's local destructors
}

void CoroutineScheduler::step(size_t index) {
    // Copied before resuming: a routine that starts another may reallocate entries_. The index
    // stays valid because the raised depth_ holds back compaction.
    Coroutine::Handle h = entries_[index].handle;
    const uint64_t id = entries_[index].id;
    ++depth_;
    runningStack_.push_back(id);
    h.resume();
    runningStack_.pop_back();
    --depth_;
    if (h.done()) {
        if (auto error = h.promise().error) {
            try {
                // Rethrown so that reportException, which reads the exception in flight, can get
                // its message.
                std::rethrow_exception(error);
            } catch (...) {
                reportException("a coroutine", entries_[index].owner);
            }
        }
        entries_[index].stopped = true;
    }
    // Covers both a finished routine and one that was stopped while it ran.
    if (entries_[index].stopped) destroyEntry(index);
}

bool CoroutineScheduler::due(size_t index, bool endOfFrame) {
    // While its condition runs the routine counts as running: stopping it only marks it.
    runningStack_.push_back(entries_[index].id);
    bool result = false;
    try {
        result = ready(entries_[index].handle, endOfFrame);
    } catch (...) {
        reportException("the condition of a WaitUntil", entries_[index].owner);
        entries_[index].stopped = true;
    }
    runningStack_.pop_back();
    // True when the condition threw or stopped its own routine; either way the routine ends here
    // without being resumed.
    if (entries_[index].stopped) {
        destroyEntry(index);
        return false;
    }
    return result;
}

// Call only from a catch block. The owner's type and path are added only while it is alive.
void CoroutineScheduler::reportException(const char* what, const Component* owner) const {
    std::string message = "an unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    std::string where;
    if (owner && owner->alive())
        where = " of " + std::string(owner->typeName()) + " on '" + owner->gameObject().path() + "'";
    Log::Error(std::string("Exception in ") + what + where + ": " + message);
}

void CoroutineScheduler::resumePass(bool endOfFrame) {
    inEndOfFrame_ = endOfFrame;
    ++depth_;  // the walk is by index: no compaction until it ends
    const size_t count = entries_.size();  // routines started during the pass wait for the next
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].handle || entries_[i].stopped) continue;
        if (due(i, endOfFrame)) step(i);
    }
    --depth_;
    inEndOfFrame_ = false;
    if (depth_ == 0) compact();
}

void CoroutineScheduler::ResumeFrame() { resumePass(false); }
void CoroutineScheduler::ResumeEndOfFrame() { resumePass(true); }

void CoroutineScheduler::compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

}  // namespace engine
