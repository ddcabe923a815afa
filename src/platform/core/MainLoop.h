#pragma once
// The window's frame loop. On the desktop it calls `frame` until that returns false, and
// `rest` after each frame with the seconds the frame took (it waits as long as the caller
// wants), then returns. In a browser the page's animation frames call `frame` (the browser
// paces it, `rest` is never called) and RunMainLoop never returns to its caller: the program
// lives on in the page; when `frame` returns false the loop ends and `onEnd` runs.

#include <functional>

namespace engine {

void RunMainLoop(std::function<bool()> frame, std::function<void(double frameSeconds)> rest,
                 std::function<void()> onEnd = {});

}  // namespace engine
