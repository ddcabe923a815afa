#pragma once
// A frame read back from the renderer, for screenshots and tests.

#include <cstdint>
#include <vector>

namespace engine {

struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<Rgba8> pixels;  // rows top to bottom, as SDL stores them

    // The pixel at screen position (x, y), y up from the bottom row. Out of range: zero.
    Rgba8 At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        return pixels[static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

}  // namespace engine
