/*
 * Runs a frame callback until it returns false, then the end callback: through the browser's
 * animation frames under Emscripten, in a plain blocking loop elsewhere.
 */
#include "platform/core/MainLoop.h"

#include <chrono>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine {

#ifdef __EMSCRIPTEN__

namespace {
struct PageLoop {
    std::function<bool()> frame;
    std::function<void()> onEnd;
};

void pageFrame(void* user) {
    auto* loop = static_cast<PageLoop*>(user);
    if (loop->frame()) return;
    emscripten_cancel_main_loop();
    if (loop->onEnd) loop->onEnd();
    EM_ASM({ if (Module.qdjEnded) Module.qdjEnded(); });
    // Freed last, because onEnd is called from inside this object.
    delete loop;
}
}  // namespace

void RunMainLoop(std::function<bool()> frame, std::function<void(double)>, std::function<void()> onEnd) {
    // Lives as long as the page's loop does; the caller's stack is abandoned, not unwound.
    auto* loop = new PageLoop{std::move(frame), std::move(onEnd)};
    // The 0 leaves the pace to the browser; the 1 keeps this call from returning.
    emscripten_set_main_loop_arg(&pageFrame, loop, 0, 1);
}

#else

void RunMainLoop(std::function<bool()> frame, std::function<void(double)> rest, std::function<void()> onEnd) {
    using Clock = std::chrono::steady_clock;
    auto frameStart = Clock::now();
    while (frame()) {
        // The clock restarts after rest, so the time spent waiting is not counted in the next
        // frame.
        if (rest) rest(std::chrono::duration<double>(Clock::now() - frameStart).count());
        frameStart = Clock::now();
    }
    if (onEnd) onEnd();
}

#endif

}  // namespace engine
