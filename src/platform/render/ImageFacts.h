#pragma once
// What a sprite file says about itself before anything decodes it: its intrinsic size, read
// from the text of an SVG (the root's width and height, else its viewBox) or a PNG's header,
// and whether an SVG holds a number the rasteriser cannot take. SDL_image's SVG rasteriser
// reads a number beyond float range (cx="3.4e39%") as infinity and then indexes its gradient
// table with NaN: one such file would crash the program, so it is refused here instead.

#include <string>
#include <string_view>

namespace engine {

struct ImageFacts {
    // The intrinsic size in pixels, as the rasteriser would make it; 0 when the file does not
    // declare it in a way read here (the caller then decodes the file to learn it).
    int width = 0;
    int height = 0;
    // Why the file cannot be used ("" when it can).
    std::string fault;

    bool sized() const { return width > 0 && height > 0; }

    static ImageFacts OfSvg(std::string_view text);
    static ImageFacts OfPng(std::string_view bytes);

    // The largest magnitude of a number an SVG may hold: far beyond any drawing's coordinates,
    // far below where the rasteriser's float arithmetic overflows.
    static constexpr double kMaxSvgNumber = 1e6;
};

}  // namespace engine
