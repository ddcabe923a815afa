#pragma once
// What the display system says about a window's size, as opposed to what SDL believes. SDL
// takes a full-screen size the moment it asks for one; where no window manager answers (a bare
// X server), the window never gets it. Only the X server knows.

struct SDL_Window;

namespace engine {

// The window's real size in the display's units; false where it can't be asked (not X11).
bool QueryRealWindowSize(SDL_Window* window, int& width, int& height);

}  // namespace engine
