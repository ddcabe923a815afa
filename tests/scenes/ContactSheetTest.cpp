// Every sprite at its display size on one sheet, saved in the build tree for a look by eye
// (contact-sheet.png), and checked that each one draws something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/render/Renderer.h"
#include "platform/render/SpriteLibrary.h"

namespace fs = std::filesystem;

namespace {

// The first half places and draws each sprite and remembers its rectangle in cells. The second
// half samples those rectangles in the finished picture. The rectangles must therefore be the ones
// used for drawing, or the check would look beside the sprites.
TEST(ContactSheet, EverySpriteDrawsAtItsDisplaySize) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(std::string(QDJ_SOURCE_ASSETS) + "/sprites"))
        if (entry.path().extension() == ".svg") names.push_back(entry.path().stem().string());
    // directory_iterator gives no fixed order, so sorting keeps a sprite's neighbours the same
    // from run to run.
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());

    constexpr int kWidth = 3840, kHeight = 7680, kGap = 24, kLabel = 28;
    engine::RendererOptions options;
    options.assetRoots = {QDJ_SOURCE_ASSETS};
    auto renderer = engine::Renderer::CreateHeadless(kWidth, kHeight, options);
    ASSERT_TRUE(renderer);
    const engine::Color background{0.35f, 0.35f, 0.38f, 1};
    renderer->BeginFrame(background);

    struct Cell {
        std::string name;
        engine::ScreenRect rect;
    };
    std::vector<Cell> cells;
    // Shelves from the top down (y up: the first shelf's top is the sheet's top).
    float x = kGap, top = kHeight - kGap, shelf = 0;
    for (const std::string& name : names) {
        const engine::Sprite* sprite = renderer->sprites().Get(name);
        ASSERT_NE(sprite, nullptr) << name;
        float w = static_cast<float>(sprite->nativeWidth()), h = static_cast<float>(sprite->nativeHeight());
        // Full-screen pictures at half size, so the sheet stays one picture.
        if (w > 1000) {
            w /= 2;
            h /= 2;
        }
        // A shelf ends 24 pixels before the right edge, at 3816: a sprite 200 wide at x 3700 would
        // reach 3900, so it starts a new shelf. The drop is the tallest sprite of the old shelf
        // plus the label strip and a gap, 300 + 28 + 24 = 352 for a shelf 300 high.
        if (x + w > kWidth - kGap) {
            x = kGap;
            top -= shelf + kLabel + kGap;
            shelf = 0;
        }
        const engine::ScreenRect rect{x, top - h, w, h};
        ASSERT_GE(rect.y, 0) << "the sheet is too small for " << name;
        renderer->DrawSprite(sprite, engine::Quad::FromRect(rect, {0.5f, 0.5f}, 0), engine::Color::White());
        engine::TextStyle style;
        style.fontSize = 18;
        style.wrap = false;
        renderer->DrawText({{name, engine::Color::White(), ""}}, engine::ScreenRect{x, rect.y - kLabel, w + 200, kLabel},
                           style);
        cells.push_back({name, rect});
        // Narrow sprites still advance by 160 pixels, which leaves room for their name below.
        x += std::max(w, 160.0f) + kGap;
        shelf = std::max(shelf, h);
    }
    const std::string path = (fs::path(QDJ_GENERATED_ASSETS).parent_path() / "contact-sheet.png").string();
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    const auto pixels = renderer->ReadPixels();
    renderer->EndFrame();

    // Sprites and labels start at x 24, so this corner shows the plain background as the renderer
    // stored it, with no rounding of the float colour to guess.
    const engine::Rgba8 background8 = pixels.At(2, 2);  // the sheet's own colour
    for (const Cell& cell : cells) {
        int inked = 0, samples = 0;
        // Every fourth pixel is sampled, 2 pixels in from the edges. A 100 by 100 sprite gives 24
        // * 24 = 576 samples, and since 576 / 50 is 11 it needs at least 12 inked ones.
        for (float sy = cell.rect.y + 2; sy < cell.rect.y + cell.rect.height - 2; sy += 4)
            for (float sx = cell.rect.x + 2; sx < cell.rect.x + cell.rect.width - 2; sx += 4) {
                const engine::Rgba8 c = pixels.At(static_cast<int>(sx), static_cast<int>(sy));
                ++samples;
                const int distance = std::abs(c.r - background8.r) + std::abs(c.g - background8.g) +
                                     std::abs(c.b - background8.b);
                if (distance > 12) ++inked;
            }
        EXPECT_GT(inked, samples / 50) << cell.name << " draws (almost) nothing";
    }
}

}  // namespace
