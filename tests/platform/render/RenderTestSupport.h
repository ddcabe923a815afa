#pragma once
// Shared helpers for the render tests: a headless renderer on the test sprites, pixel checks.

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/Renderer.h"

namespace rendertest {

inline std::string FixturesDir() { return RENDER_FIXTURES; }

inline std::unique_ptr<engine::Renderer> MakeRenderer(int width = 256, int height = 256,
                                                      engine::RendererOptions options = {}) {
    if (options.assetRoots.empty() && !options.spriteResolver) options.assetRoots = {FixturesDir()};
    return engine::Renderer::CreateHeadless(width, height, options);
}

inline int Distance(engine::Rgba8 a, engine::Rgba8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Close in colour (alpha ignored: the frame is opaque).
inline bool Near(engine::Rgba8 actual, engine::Rgba8 expected, int tolerance = 12) {
    return Distance(actual, expected) <= tolerance;
}

inline bool IsInk(engine::Rgba8 p, engine::Rgba8 background) { return Distance(p, background) > 96; }

// Pixels in `rect` (screen space) that differ clearly from the background.
inline int InkIn(const engine::PixelBuffer& frame, const engine::ScreenRect& rect, engine::Rgba8 background) {
    int ink = 0;
    for (int y = static_cast<int>(rect.y); y < static_cast<int>(rect.yMax()); ++y) {
        for (int x = static_cast<int>(rect.x); x < static_cast<int>(rect.xMax()); ++x) {
            if (IsInk(frame.At(x, y), background)) ++ink;
        }
    }
    return ink;
}

constexpr engine::Rgba8 kRed{255, 0, 0, 255};
constexpr engine::Rgba8 kGreen{0, 255, 0, 255};
constexpr engine::Rgba8 kBlue{0, 0, 255, 255};
constexpr engine::Rgba8 kYellow{255, 255, 0, 255};
constexpr engine::Rgba8 kBlack{0, 0, 0, 255};
constexpr engine::Rgba8 kWhite{255, 255, 255, 255};

}  // namespace rendertest
