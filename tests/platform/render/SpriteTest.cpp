// Sprites: lookup by name, intrinsic size, missing and unsafe names, PNGs, and rasterising
// SVGs only once per size bucket.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "platform/core/Log.h"
#include "platform/render/ImageFacts.h"
#include "platform/render/SpriteLibrary.h"
#include "platform/render/SpriteTextureCache.h"

using namespace engine;
using namespace rendertest;

namespace {

// Follows sprites from a name to pixels. A SpriteLibrary turns a name into a file through its
// asset roots or a resolver, ImageFacts reads size and faults from the file's bytes, and the
// renderer's texture cache decides when an SVG is rasterised again. The drawing tests build a
// headless renderer, begin a frame, and then judge by pixels read back, by the raster counter or
// by captured log lines. A name that cannot be served gives null, which goes straight into
// DrawSprite, so both sides of that agreement are checked.
TEST(SpriteLibraryTest, FindsSvgsAndKnowsTheirSize) {
    // The first root does not exist, so finding the sprite shows that the search goes on to the
    // next root.
    SpriteLibrary library({"/nonexistent-root", FixturesDir()});
    const Sprite* wide = library.Get("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->format(), Sprite::Format::Svg);
    EXPECT_EQ(wide->nativeWidth(), 200);
    EXPECT_EQ(wide->nativeHeight(), 100);
    EXPECT_FLOAT_EQ(wide->aspect(), 2.0f);
    EXPECT_EQ(library.Get("wide"), wide);  // loaded once
}

TEST(SpriteLibraryTest, MissingBrokenAndUnsafeNamesGiveNothing) {
    SpriteLibrary library({FixturesDir()});
    for (const char* name : {"no-such-sprite", "broken", "../fixtures/sprites/white", "/etc/passwd", "", "a\\b"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(library.Get(name), nullptr);
        // Has must agree with Get, or a caller could be told that a sprite exists and then receive
        // null.
        EXPECT_FALSE(library.Has(name));
    }
    // A forward slash inside a name is allowed, so the check cannot simply refuse slashes to keep
    // out absolute paths and climbs.
    EXPECT_TRUE(SpriteLibrary::IsSafeName("ui/knob"));
}

TEST(SpriteLibraryTest, AMissingSpriteIsReportedOnceByName) {
    LogCapture log;
    auto renderer = MakeRenderer(64, 64);
    ASSERT_TRUE(renderer);
    renderer->BeginFrame(Color::Black());
    for (int frame = 0; frame < 3; ++frame) {
        // The name is looked up anew on each pass, so a single mention means that the failed
        // lookup is remembered.
        renderer->DrawSprite(renderer->sprites().Get("knob_that_was_renamed"), ScreenRect{0, 0, 32, 32});
    }
    int mentions = 0;
    for (const std::string& line : log.lines()) {
        if (line.find("knob_that_was_renamed") != std::string::npos) ++mentions;
    }
    EXPECT_EQ(mentions, 1);
}

TEST(SpriteLibraryTest, ResolverChoosesTheFile) {
    SpriteLibrary library([](const std::string& name) {
        // The resolver answers with a full path including the extension, not with another sprite
        // name.
        return name == "alias" ? FixturesDir() + "/sprites/quadrants.svg" : std::string();
    });
    const Sprite* sprite = library.Get("alias");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->nativeWidth(), 64);
    // The fixtures do hold a quadrants sprite, but this library has no roots: a resolver's refusal
    // is final and no search follows it.
    EXPECT_EQ(library.Get("quadrants"), nullptr);
}

TEST(SpriteLibraryTest, PngSpritesDrawToo) {
    // A PNG made on the spot: left half red, right half blue.
    const auto root = std::filesystem::temp_directory_path() / "qdj_render_png_sprites";
    // An asset root is the folder above "sprites"; the library adds that part of the path itself.
    std::filesystem::create_directories(root / "sprites");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    SDL_Rect left{0, 0, 10, 10}, right{10, 0, 10, 10};
    SDL_FillRect(surface, &left, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
    SDL_FillRect(surface, &right, SDL_MapRGBA(surface->format, 0, 0, 255, 255));
    ASSERT_EQ(IMG_SavePNG(surface, (root / "sprites" / "halves.png").c_str()), 0);
    SDL_FreeSurface(surface);

    RendererOptions options;
    // Setting a root also keeps MakeRenderer from filling in the fixtures folder.
    options.assetRoots = {root.string()};
    auto renderer = MakeRenderer(128, 128, options);
    ASSERT_TRUE(renderer);
    const Sprite* sprite = renderer->sprites().Get("halves");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->format(), Sprite::Format::Png);
    EXPECT_EQ(sprite->nativeWidth(), 20);
    EXPECT_EQ(sprite->nativeHeight(), 10);
    renderer->BeginFrame(Color::Black());
    // The 20x10 image is enlarged 6.4 times, which puts the colour border at x = 64. The samples
    // at 20 and 108 stay well away from it, where filtering could mix red and blue.
    renderer->DrawSprite(sprite, ScreenRect{0, 0, 128, 64});
    PixelBuffer frame = renderer->ReadPixels();
    EXPECT_TRUE(Near(frame.At(20, 32), kRed));
    EXPECT_TRUE(Near(frame.At(108, 32), kBlue));
    std::filesystem::remove_all(root);
}

TEST(SpriteLibraryTest, MissingSpriteDrawsNothingOrADebugBox) {
    for (bool mark : {false, true}) {
        RendererOptions options;
        options.markMissingSprites = mark;
        auto renderer = MakeRenderer(64, 64, options);
        ASSERT_TRUE(renderer);
        renderer->BeginFrame(Color::Black());
        // DrawSprite has to accept the null from Get. The option alone decides whether the area
        // stays black or becomes a magenta box.
        renderer->DrawSprite(renderer->sprites().Get("no-such-sprite"), ScreenRect{0, 0, 32, 32});
        const Rgba8 p = renderer->ReadPixels().At(16, 16);
        EXPECT_TRUE(Near(p, mark ? Rgba8{255, 0, 255, 255} : kBlack)) << mark;
    }
}

TEST(SpriteTextureCacheTest, BucketsRoundUpInSteps) {
    struct Case {
        float pixels;
        int bucket;
    };
    // The cases fit powers of two from 32 to 256, then steps of a quarter of the power below: 257
    // gives 256 + 64 = 320, and 1080 gives 1024 + 256 = 1280. The limit wins over rounding up, so
    // 9000 gets 4096, less than was asked for.
    const Case cases[] = {{0.2f, 32}, {1, 32}, {32, 32}, {33, 64}, {100, 128}, {256, 256}, {257, 320},
                          {600, 640}, {1080, 1280}, {1920, 2048}, {9000, 4096}};
    for (const Case& c : cases) EXPECT_EQ(SpriteTextureCache::Bucket(c.pixels, 4096), c.bucket) << c.pixels;
}

TEST(SpriteTextureCacheTest, ASpriteKeepsItsExactSizeAndAGrowingOneIsBucketed) {
    auto renderer = MakeRenderer(512, 512);
    ASSERT_TRUE(renderer);
    const Sprite* sprite = renderer->sprites().Get("quadrants");
    ASSERT_NE(sprite, nullptr);
    renderer->BeginFrame(Color::Black());
    // The counter is not reset again, so each expected value below includes the rasters before it.
    renderer->ResetStats();
    for (int frame = 0; frame < 5; ++frame) renderer->DrawSprite(sprite, ScreenRect{0, 0, 100, 100});
    EXPECT_EQ(renderer->stats().spriteRasterisations, 1u);
    // Growing: one more exact size, then one raster for the whole 102..128 bucket.
    for (int size = 101; size <= 128; ++size) renderer->DrawSprite(sprite, ScreenRect{0, 0, float(size), float(size)});
    // One raster for 100, one for 101, and one of 128 that serves 102 to 128.
    EXPECT_EQ(renderer->stats().spriteRasterisations, 3u);
    // Only 300 adds a raster here; 110 is served by the one of 128.
    renderer->DrawSprite(sprite, ScreenRect{0, 0, 300, 300});
    renderer->DrawSprite(sprite, ScreenRect{0, 0, 110, 110});
    renderer->DrawSprite(sprite, ScreenRect{0, 0, 100, 100});  // its exact raster is still there
    EXPECT_EQ(renderer->stats().spriteRasterisations, 4u);
    // A rotated draw of the same size needs no new raster.
    renderer->DrawSprite(sprite, Quad::FromRect({0, 0, 120, 120}, {0.5f, 0.5f}, 33));
    EXPECT_EQ(renderer->stats().spriteRasterisations, 4u);
}

TEST(SpriteTextureCacheTest, SharpAtTheDrawnSize) {
    // Drawn large, the SVG is rasterised large: the quadrant border stays a crisp edge.
    auto renderer = MakeRenderer(512, 512);
    ASSERT_TRUE(renderer);
    renderer->BeginFrame(Color::Black());
    renderer->DrawSprite(renderer->sprites().Get("quadrants"), ScreenRect{0, 0, 512, 512});
    PixelBuffer frame = renderer->ReadPixels();
    // The border is at x = 256, so the samples lie four pixels to either side. With y up, 300 is
    // in the upper half, where red and green meet.
    EXPECT_TRUE(Near(frame.At(252, 300), kRed, 20));
    EXPECT_TRUE(Near(frame.At(260, 300), kGreen, 20));
}

// --- what a file says of itself ------------------------------------------------------------

TEST(ImageFactsTest, AnSvgsSizeIsReadFromItsRootAndOutOfRangeNumbersAreRefused) {
    struct Case {
        const char* svg;
        int width;
        int height;
        const char* fault;  // part of the reason, or "" for a usable file
    };
    // Root width and height win over the viewBox, fractions are cut off (90.7 gives 90), and 30pt
    // is 30 * 4 / 3 = 40 pixels. Percentages fall back to the viewBox, but em units leave the size
    // unknown. Digits in comments, ids, classes and colours are not taken as numbers. The range is
    // narrower than a float's, since -2e9 in a path is refused.
    const Case cases[] = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg" width="90" height="60" viewBox="0 0 120 80"/>)", 90, 60, ""},
        {R"(<?xml version="1.0"?><!-- w="1e99" --><svg width='90.7px' height="30pt"/>)", 90, 40, ""},
        {R"(<svg width="100%" height="100%" viewBox="0,0,320,110"></svg>)", 320, 110, ""},
        {R"(<svg viewBox="-10 -10 64 48"><path d="M0 0L5 5"/></svg>)", 64, 48, ""},
        {R"(<svg><circle r="5"/></svg>)", 0, 0, ""},  // nothing declared: decoded to learn it
        {R"(<svg width="2em" height="1em" viewBox="0 0 20 10"/>)", 0, 0, ""},
        {R"(<svg width="8" height="8"><g id="layer123456789012" fill="#999999" class="n1e99"/></svg>)", 8, 8, ""},
        {R"(<svg width="8" height="8"><radialGradient cx="3.4e39%" r="70%"/></svg>)", 0, 0, "cx=\"3.4e39%\""},
        {R"(<svg width="8" height="8"><path d="M0 0 L-2e9 4"/></svg>)", 0, 0, "d=\"M0 0 L-2e9 4\""},
        {R"(<svg width="8" height="8" style="stroke-width:1e400"/>)", 0, 0, "out of range"},
        {R"(<svg width="1e39" height="8"/>)", 0, 0, "out of range"},
        {"this is not an svg file", 0, 0, "no <svg> element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.svg);
        const ImageFacts facts = ImageFacts::OfSvg(c.svg);
        // Zero by zero without a fault means unknown, not unusable. A refused file also gives
        // zeros, even where its root declares 8 by 8, so the fault has to be looked at as well.
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        if (*c.fault)
            EXPECT_NE(facts.fault.find(c.fault), std::string::npos) << facts.fault;
        else
            EXPECT_EQ(facts.fault, "");
    }
}

// The sizes read from the files are the ones the rasteriser makes of them, for every sprite
// the program ships: start-up no longer rasterises each one to learn it.
TEST(ImageFactsTest, EveryShippedSpritesSizeMatchesItsRasterisedSize) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QDJ_SOURCE_ASSETS) / "sprites")) {
        if (entry.path().extension() != ".svg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const ImageFacts facts = ImageFacts::OfSvg(text);
        EXPECT_EQ(facts.fault, "");
        // The stream reads from text without copying it, so text must outlive the stream.
        SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
        // Zero for both sizes asks for the SVG's own size. This call leaves the stream open, hence
        // the close that follows.
        SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, 0, 0);
        SDL_RWclose(rw);
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(facts.width, surface->w);
        EXPECT_EQ(facts.height, surface->h);
        SDL_FreeSurface(surface);
        ++checked;
    }
    // Without this, an empty folder would pass with nothing compared.
    EXPECT_GT(checked, 0);
}

TEST(ImageFactsTest, APngsSizeIsReadFromItsHeader) {
    // The explicit length is needed because the string holds zero bytes, which would otherwise end
    // it early. Sizes are stored high byte first: 0x012c is 300.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\x2c\0\0\0\x20", 24);
    const ImageFacts facts = ImageFacts::OfPng(png);
    EXPECT_EQ(facts.width, 300);
    EXPECT_EQ(facts.height, 32);
    // The text is longer than the 24 bytes above, so it is refused for its content and not for
    // being short.
    EXPECT_NE(ImageFacts::OfPng("GIF89a....................").fault, "");
}

// A sprite the rasteriser cannot take costs that sprite only, with one line naming it.
TEST(SpriteLibraryTest, ASpriteWithAnOutOfRangeNumberIsRefusedOnceAndDrawsNothing) {
    // Capturing begins before the renderer is built, so the single line expected below must be the
    // only one from construction onwards.
    LogCapture log;
    auto renderer = MakeRenderer(64, 64);
    ASSERT_TRUE(renderer);
    renderer->BeginFrame(Color::Black());
    for (int i = 0; i < 3; ++i)
        renderer->DrawSprite(renderer->sprites().Get("bad_gradient"), ScreenRect{0, 0, 64, 64});
    renderer->EndFrame();
    // Asking once more after the frame still gives null and must not add a second line.
    EXPECT_EQ(renderer->sprites().Get("bad_gradient"), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("\"bad_gradient\""), std::string::npos) << log.lines()[0];
    EXPECT_NE(log.lines()[0].find("out of range"), std::string::npos) << log.lines()[0];
    const PixelBuffer frame = renderer->ReadPixels();
    EXPECT_EQ(frame.At(32, 32), (Rgba8{0, 0, 0, 255}));
}

}  // namespace
