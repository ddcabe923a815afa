/*
 * Wraps the pixels in an SDL surface without copying them and has SDL_image encode that surface to
 * disk.
 */
#include "platform/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

bool WritePng(const PixelBuffer& frame, const std::string& path, std::string& error) {
    // SDL will read width * height pixels straight from the vector, so a count that disagrees,
    // such as 5 pixels for a 2 x 3 frame, must stop here.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
        error = "no pixels to write";
        return false;
    }
    // SDL only reads the pixels here; the surface does not own them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Rgba8*>(frame.pixels.data()), frame.width,
                                                              frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("image surface: ") + SDL_GetError();
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!ok) error = std::string("cannot write ") + path + ": " + IMG_GetError();
    return ok;
}

}  // namespace engine
