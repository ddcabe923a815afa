#pragma once
// Routines that span frames, as C++20 coroutines owned by a component:
//
//     engine::Coroutine Blink() {
//         while (true) {
//             image.setEnabled(!image.enabled());
//             co_await engine::WaitForSeconds{0.5};
//         }
//     }
//     ... StartCoroutine(Blink());
//
// A routine runs at once up to its first wait, then resumes in the frame loop's coroutine step
// (or its end-of-frame step). It stops when its owner's object is deactivated or destroyed.
//
// g++ 12 destroys a temporary of a co_await expression twice: a wait built in the co_await
// whose condition captures an object with a destructor (a shared_ptr, a string) releases it
// twice. Name such a wait first:  const engine::WaitUntil loaded{[op] {...}}; co_await loaded;

#if __has_include(<coroutine>)
#include <coroutine>
#else
// libc++ 13 (the browser build's) has the coroutine library only under std::experimental.
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// What a routine waits for. The named waits below are the ones to write.
struct WaitRule {
    enum class Kind { NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until };
    Kind kind = Kind::NextFrame;
    double seconds = 0;
    std::function<bool()> condition;
};

struct NextFrame : WaitRule {
    NextFrame() : WaitRule{Kind::NextFrame, 0, {}} {}
};
// Seconds of scaled time: never elapses while timeScale is 0.
struct WaitForSeconds : WaitRule {
    explicit WaitForSeconds(double s) : WaitRule{Kind::Seconds, s, {}} {}
};
struct WaitForSecondsRealtime : WaitRule {
    explicit WaitForSecondsRealtime(double s) : WaitRule{Kind::SecondsRealtime, s, {}} {}
};
struct WaitForEndOfFrame : WaitRule {
    WaitForEndOfFrame() : WaitRule{Kind::EndOfFrame, 0, {}} {}
};
// Checked once a frame, from the next frame on.
struct WaitUntil : WaitRule {
    explicit WaitUntil(std::function<bool()> pred) : WaitRule{Kind::Until, 0, std::move(pred)} {}
};

class Component;

class Coroutine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        Component* owner = nullptr;  // set when the routine is started
        // Set by the awaiters; read by the scheduler.
        WaitRule wait;
        double waitStartScaled = 0;
        double waitStartRealtime = 0;
        int64_t waitStartFrame = 0;
        bool waitStartedInEndOfFrame = false;
        std::shared_ptr<bool> childDone;  // waiting for a nested routine
        std::shared_ptr<bool> doneFlag = std::make_shared<bool>(false);
        std::exception_ptr error;

        Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            *doneFlag = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct WaitAwaiter {
            promise_type& promise;
            bool await_ready() const noexcept { return false; }
            void await_suspend(Handle) const noexcept {}
            void await_resume() const noexcept {}
        };
        WaitAwaiter await_transform(WaitRule rule);
        // co_await another routine: it runs under the same owner; this one waits for its end.
        WaitAwaiter await_transform(Coroutine&& child);
    };

    Coroutine() = default;
    explicit Coroutine(Handle h) : handle_(h) {}
    Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Coroutine& operator=(Coroutine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Coroutine(const Coroutine&) = delete;
    Coroutine& operator=(const Coroutine&) = delete;
    ~Coroutine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    Handle handleForScheduler() const { return handle_; }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Identifies a started routine (for StopCoroutine).
struct CoroutineId {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

}  // namespace engine
