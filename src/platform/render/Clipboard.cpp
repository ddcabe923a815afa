/*
 * Checks that SDL's video subsystem is up before handing over the text, and turns SDL's
 * zero-on-success into true.
 */
#include "platform/render/Clipboard.h"

#include <SDL.h>

namespace engine {

bool SetClipboardText(const std::string& text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

}  // namespace engine
