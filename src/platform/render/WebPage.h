#pragma once
// What the page around a browser build asks of the program (src/platform/web/page.js): the
// state dump for its tests, and the browser's back button as the back key. On the desktop
// these are set and never asked for.

#include <functional>
#include <string>

namespace engine {

class WebPage {
public:
    // The program's state as JSON text, when the page asks (Module.qdjState()).
    static void SetStateProvider(std::function<std::string()> provider);
    // Main thread, from the page's history handler: a press and release of the back key.
    static void PressBackKey();
    // The page's first frame has been drawn (it notes the time).
    static void FrameDrawn();
};

}  // namespace engine
