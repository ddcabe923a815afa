/*
 * Asks the X server for a window's actual size; in a build without X11, or for a window of another
 * video system, the answer is false and width and height stay untouched.
 */
#include "platform/render/WindowGeometry.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#define QDJ_HAS_X11 1
#endif

namespace engine {

bool QueryRealWindowSize(SDL_Window* window, int& width, int& height) {
#ifdef QDJ_HAS_X11
    SDL_SysWMinfo info;
    // SDL requires the version to be filled in before the call.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSync(info.info.x11.display, False);  // every request sent so far has been carried out
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
#else
    (void)window;
    (void)width;
    (void)height;
    return false;
#endif
}

}  // namespace engine
