#pragma once
// The window's frame loop. On the desktop it calls `frame` until that returns false, resting
// when a frame took less than `minFrameSeconds` (a software renderer or vsync off would spin
// the processor), and returns. In a browser the page's animation frames call `frame` (the
// browser paces it) and RunMainLoop never returns to its caller: the program lives on in the
// page; when `frame` returns false the loop ends and `onEnd` runs.

#include <functional>

namespace engine {

void RunMainLoop(std::function<bool()> frame, double minFrameSeconds, std::function<void()> onEnd = {});

}  // namespace engine
