// iconrender: rasterises an SVG into a square PNG at build time (the hicolor icons).
//   iconrender IN.svg SIZE OUT.png

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Returns 2 for bad arguments, 1 for a failed read, render or write, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: iconrender IN.svg SIZE OUT.png\n");
        return 2;
    }
    // Text without leading digits gives 0, which the range check rejects, but "64px" passes as 64.
    const int size = std::atoi(argv[2]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "iconrender: SIZE must be 1..4096, got %s\n", argv[2]);
        return 2;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    if (!in) {
        std::fprintf(stderr, "iconrender: cannot read %s: %s\n", argv[1], SDL_GetError());
        return 1;
    }
    SDL_Surface* image = IMG_LoadSizedSVG_RW(in, size, size);
    // The surface holds its own pixels, so the stream can be closed before the result is checked.
    SDL_RWclose(in);
    if (!image) {
        std::fprintf(stderr, "iconrender: %s is not a usable SVG: %s\n", argv[1], IMG_GetError());
        return 1;
    }
    // The size is tested first, so a drawing that is not square, scaled with its proportions kept,
    // writes no file.
    const bool ok = image->w == size && image->h == size && IMG_SavePNG(image, argv[3]) == 0;
    if (!ok)
        std::fprintf(stderr, "iconrender: cannot write a %dx%d %s (got %dx%d): %s\n", size, size, argv[3], image->w,
                     image->h, IMG_GetError());
    SDL_FreeSurface(image);
    return ok ? 0 : 1;
}
