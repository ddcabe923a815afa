// Drawing in the headless renderer: screen space, sprites, rotation, fills, tint and blending,
// clipping, screenshots.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>

#include "RenderTestSupport.h"
#include "platform/render/Renderer.h"

using namespace engine;
using namespace rendertest;

namespace {

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = MakeRenderer(256, 256);
        ASSERT_TRUE(renderer);
        renderer->BeginFrame(Color::Black());
    }
    PixelBuffer Frame() { return renderer->ReadPixels(); }
    std::unique_ptr<Renderer> renderer;
};

TEST_F(RendererTest, ScreenSpaceHasItsOriginBottomLeft) {
    renderer->DrawRect(ScreenRect{0, 0, 10, 20}, {1, 0, 0, 1});
    PixelBuffer frame = Frame();
    ASSERT_EQ(frame.width, 256);
    EXPECT_TRUE(Near(frame.At(5, 5), kRed));
    EXPECT_TRUE(Near(frame.At(5, 19), kRed));
    EXPECT_TRUE(Near(frame.At(5, 20), kBlack));
    EXPECT_TRUE(Near(frame.At(10, 5), kBlack));
    // The stored rows run top to bottom: the red rectangle is in the last rows.
    EXPECT_TRUE(Near(frame.pixels[255 * 256 + 5], kRed));
    EXPECT_TRUE(Near(frame.pixels[5], kBlack));
}

TEST_F(RendererTest, SpriteKeepsItsOrientation) {
    const Sprite* sprite = renderer->sprites().Get("quadrants");
    ASSERT_NE(sprite, nullptr);
    renderer->DrawSprite(sprite, ScreenRect{64, 64, 128, 128});
    PixelBuffer frame = Frame();
    EXPECT_TRUE(Near(frame.At(96, 160), kRed));      // top left
    EXPECT_TRUE(Near(frame.At(160, 160), kGreen));   // top right
    EXPECT_TRUE(Near(frame.At(96, 96), kBlue));      // bottom left
    EXPECT_TRUE(Near(frame.At(160, 96), kYellow));   // bottom right
    EXPECT_TRUE(Near(frame.At(60, 60), kBlack));
}

// Where the sprite's red (top-left) quadrant lands when the sprite turns about its centre.
TEST_F(RendererTest, RotationIsCounterClockwiseForPositiveAngles) {
    const Sprite* sprite = renderer->sprites().Get("quadrants");
    ASSERT_NE(sprite, nullptr);
    struct Case {
        float degrees;
        int redX, redY;  // the red quadrant's centre afterwards
        int greenX, greenY;
    };
    const Case cases[] = {
        {0, 96, 160, 160, 160},
        {90, 96, 96, 96, 160},      // counter-clockwise: top left -> bottom left
        {-90, 160, 160, 160, 96},   // clockwise: top left -> top right
        {180, 160, 96, 96, 96},
        {270, 160, 160, 160, 96},
        {89.5f, 96, 96, 96, 160},
        {45, 83, 128, 128, 173},
    };
    // Whole sprites take a rotated copy in software; a fill just short of whole takes triangles
    // (the path accelerated renderers use for everything turned).
    const Fill paths[] = {Fill{}, Fill{FillMethod::Horizontal, FillOrigin::Left, 0.9999f}};
    for (const Fill& fill : paths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.degrees << (fill.method == FillMethod::None ? " copy" : " triangles"));
            renderer->BeginFrame(Color::Black());
            renderer->DrawSprite(sprite, Quad::FromRect({64, 64, 128, 128}, {0.5f, 0.5f}, c.degrees), Color::White(), fill);
            PixelBuffer frame = Frame();
            EXPECT_TRUE(Near(frame.At(c.redX, c.redY), kRed));
            EXPECT_TRUE(Near(frame.At(c.greenX, c.greenY), kGreen));
            EXPECT_TRUE(Near(frame.At(128 + 100, 128), kBlack));  // nothing beyond the turned square
        }
    }
}

TEST_F(RendererTest, RotationTurnsAboutThePivot) {
    // A 40x20 bar turned 90 degrees about its bottom-left corner stands up to the left of it.
    renderer->DrawRect(Quad::FromRect({100, 100, 40, 20}, {0, 0}, 90), {1, 1, 1, 1});
    PixelBuffer frame = Frame();
    EXPECT_TRUE(Near(frame.At(90, 130), kWhite));
    EXPECT_TRUE(Near(frame.At(120, 110), kBlack));  // where it was
    // Rotated 45 degrees: a point of the unrotated bar's far end is empty, the diagonal is not.
    renderer->BeginFrame(Color::Black());
    renderer->DrawRect(Quad::FromRect({100, 100, 40, 4}, {0, 0.5f}, 45), {1, 1, 1, 1});
    frame = Frame();
    EXPECT_TRUE(Near(frame.At(120, 122), kWhite));
    EXPECT_TRUE(Near(frame.At(135, 102), kBlack));
}

struct FillCase {
    const char* name;
    Fill fill;
    // Sample points inside the 128x128 square at (64, 64): which must be drawn, which empty.
    std::vector<std::pair<int, int>> drawn;
    std::vector<std::pair<int, int>> empty;
};

TEST_F(RendererTest, FillsDrawTheExpectedPart) {
    const FillCase cases[] = {
        {"horizontal from left", {FillMethod::Horizontal, FillOrigin::Left, 0.5f}, {{70, 128}, {125, 128}}, {{131, 128}, {185, 128}}},
        {"horizontal from right", {FillMethod::Horizontal, FillOrigin::Right, 0.25f}, {{165, 128}, {185, 70}}, {{155, 128}, {70, 128}}},
        {"vertical from bottom", {FillMethod::Vertical, FillOrigin::Bottom, 0.5f}, {{128, 70}, {128, 125}}, {{128, 131}, {128, 185}}},
        {"vertical from top", {FillMethod::Vertical, FillOrigin::Top, 0.75f}, {{128, 185}, {128, 100}}, {{128, 90}, {128, 70}}},
        {"radial quarter from top, clockwise", {FillMethod::Radial360, FillOrigin::Top, 0.25f, true}, {{160, 160}, {140, 185}, {185, 140}}, {{96, 160}, {96, 96}, {160, 96}}},
        {"radial quarter from top, counter-clockwise", {FillMethod::Radial360, FillOrigin::Top, 0.25f, false}, {{96, 160}}, {{160, 160}, {96, 96}, {160, 96}}},
        {"radial half from bottom, clockwise", {FillMethod::Radial360, FillOrigin::Bottom, 0.5f, true}, {{80, 80}, {80, 180}}, {{180, 80}, {180, 180}}},
        {"radial three quarters from right, counter-clockwise", {FillMethod::Radial360, FillOrigin::Right, 0.75f, false}, {{160, 160}, {96, 160}, {96, 96}}, {{160, 96}}},
        {"radial eighth from left, clockwise", {FillMethod::Radial360, FillOrigin::Left, 0.125f, true}, {{70, 140}}, {{70, 116}, {116, 185}}},
        {"nothing", {FillMethod::Horizontal, FillOrigin::Left, 0.0f}, {}, {{70, 128}, {128, 128}}},
        {"everything", {FillMethod::Radial360, FillOrigin::Top, 1.0f}, {{70, 70}, {185, 185}, {128, 128}}, {}},
    };
    const Sprite* white = renderer->sprites().Get("white");
    ASSERT_NE(white, nullptr);
    for (const FillCase& c : cases) {
        for (bool sprite : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (sprite ? " (sprite)" : " (rect)"));
            renderer->BeginFrame(Color::Black());
            if (sprite) renderer->DrawSprite(white, ScreenRect{64, 64, 128, 128}, Color::White(), c.fill);
            else renderer->DrawRect(ScreenRect{64, 64, 128, 128}, Color::White(), c.fill);
            PixelBuffer frame = Frame();
            for (auto [x, y] : c.drawn) EXPECT_TRUE(Near(frame.At(x, y), kWhite)) << x << "," << y;
            for (auto [x, y] : c.empty) EXPECT_TRUE(Near(frame.At(x, y), kBlack)) << x << "," << y;
        }
    }
}

TEST_F(RendererTest, FillFollowsARotatedImage) {
    // Turned a quarter counter-clockwise, the image's left edge is at the bottom: a horizontal
    // fill from the left covers the lower half on screen.
    renderer->DrawRect(Quad::FromRect({64, 64, 128, 128}, {0.5f, 0.5f}, 90), Color::White(),
                       {FillMethod::Horizontal, FillOrigin::Left, 0.5f});
    PixelBuffer frame = Frame();
    EXPECT_TRUE(Near(frame.At(128, 80), kWhite));
    EXPECT_TRUE(Near(frame.At(128, 176), kBlack));
}

TEST_F(RendererTest, TintAndAlphaBlend) {
    const Sprite* white = renderer->sprites().Get("white");
    ASSERT_NE(white, nullptr);
    renderer->Clear({0, 0, 1, 1});
    renderer->DrawSprite(white, ScreenRect{0, 0, 64, 64}, {1, 0, 0, 0.5f});      // half red over blue
    renderer->DrawSprite(white, ScreenRect{64, 0, 64, 64}, {0, 1, 0, 1});        // opaque green tint
    renderer->DrawRect(ScreenRect{128, 0, 64, 64}, {1, 1, 1, 0.25f});           // quarter white over blue
    renderer->DrawSprite(white, Quad::FromRect({192, 0, 64, 64}, {0.5f, 0.5f}, 10), {1, 0, 0, 0.5f});  // rotated path
    PixelBuffer frame = Frame();
    EXPECT_TRUE(Near(frame.At(32, 32), {128, 0, 127, 255}, 8));
    EXPECT_TRUE(Near(frame.At(96, 32), kGreen, 8));
    EXPECT_TRUE(Near(frame.At(160, 32), {64, 64, 255, 255}, 8));
    EXPECT_TRUE(Near(frame.At(224, 32), {128, 0, 127, 255}, 8));
    // A transparent tint draws nothing.
    renderer->BeginFrame(Color::Black());
    renderer->DrawSprite(white, ScreenRect{0, 0, 64, 64}, {1, 1, 1, 0});
    EXPECT_TRUE(Near(Frame().At(32, 32), kBlack));
}

TEST_F(RendererTest, ClipLimitsDrawing) {
    renderer->PushClip({0, 0, 128, 128});
    renderer->PushClip({64, 64, 128, 128});  // intersected: 64..128
    renderer->DrawRect(ScreenRect{0, 0, 256, 256}, Color::White());
    renderer->PopClip();
    renderer->DrawRect(ScreenRect{0, 0, 32, 32}, {1, 0, 0, 1});
    renderer->PopClip();
    renderer->DrawRect(ScreenRect{200, 200, 32, 32}, {0, 1, 0, 1});
    PixelBuffer frame = Frame();
    EXPECT_TRUE(Near(frame.At(100, 100), kWhite));
    EXPECT_TRUE(Near(frame.At(50, 100), kBlack));
    EXPECT_TRUE(Near(frame.At(130, 100), kBlack));
    EXPECT_TRUE(Near(frame.At(16, 16), kRed));
    EXPECT_TRUE(Near(frame.At(216, 216), kGreen));
    // A clip with no area draws nothing at all.
    renderer->PushClip({10, 10, 0, 0});
    renderer->DrawRect(Quad::FromRect({0, 0, 256, 256}, {0.5f, 0.5f}, 30), Color::White());
    renderer->PopClip();
    EXPECT_TRUE(Near(Frame().At(128, 128), kBlack));
}

TEST_F(RendererTest, ScreenshotIsAPngOfTheFrame) {
    renderer->DrawRect(ScreenRect{0, 0, 128, 256}, {1, 0, 0, 1});
    renderer->DrawRect(ScreenRect{128, 200, 128, 56}, {0, 0, 1, 1});
    const std::string path = (std::filesystem::temp_directory_path() / "qdj_render_screenshot.png").string();
    std::remove(path.c_str());
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    SDL_Surface* loaded = IMG_Load(path.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba->w, 256);
    EXPECT_EQ(rgba->h, 256);
    auto at = [&](int x, int yTop) {
        const auto* p = static_cast<const Uint8*>(rgba->pixels) + yTop * rgba->pitch + x * 4;
        return Rgba8{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(Near(at(10, 10), kRed));
    EXPECT_TRUE(Near(at(200, 10), kBlue));     // top right in the image = high y on screen
    EXPECT_TRUE(Near(at(200, 250), kBlack));
    EXPECT_EQ(at(200, 250).a, 255);
    SDL_FreeSurface(rgba);
    std::remove(path.c_str());
    EXPECT_FALSE(renderer->SaveScreenshot("/nonexistent-dir/x.png"));
}

TEST_F(RendererTest, ResizeGivesANewFrameSize) {
    renderer->Resize(320, 200);
    EXPECT_EQ(renderer->width(), 320);
    EXPECT_EQ(renderer->height(), 200);
    renderer->BeginFrame({0, 1, 0, 1});
    renderer->DrawSprite(renderer->sprites().Get("quadrants"), ScreenRect{0, 0, 64, 64});
    PixelBuffer frame = Frame();
    EXPECT_EQ(frame.width, 320);
    EXPECT_TRUE(Near(frame.At(300, 190), kGreen));
    EXPECT_TRUE(Near(frame.At(16, 48), kRed));
}

TEST(QuadTest, FromRectMapsLocalPointsAndBack) {
    const Quad q = Quad::FromRect({10, 20, 100, 50}, {0, 0}, 90);
    // Turned about the bottom-left corner: the bottom edge now points up.
    EXPECT_NEAR(q.bottomRight.x, 10, 1e-3);
    EXPECT_NEAR(q.bottomRight.y, 120, 1e-3);
    EXPECT_NEAR(q.topLeft.x, -40, 1e-3);
    float u = 0, v = 0;
    ASSERT_TRUE(q.ToLocal(q.PointAt(0.25f, 0.75f), u, v));
    EXPECT_NEAR(u, 0.25f, 1e-4);
    EXPECT_NEAR(v, 0.75f, 1e-4);
    EXPECT_TRUE(q.Contains({0, 50}));
    EXPECT_FALSE(q.Contains({50, 30}));
    EXPECT_FALSE(q.IsAxisAligned());
    EXPECT_TRUE(Quad::FromRect({0, 0, 5, 5}).IsAxisAligned());
    const Quad scaled = Quad::FromRect({0, 0, 10, 10}, {0.5f, 0.5f}, 0, {2, 3});
    EXPECT_EQ(scaled.Bounds(), (ScreenRect{-5, -10, 20, 30}));
    EXPECT_FALSE(Quad::FromRect({0, 0, 10, 10}, {0.5f, 0.5f}, 0, {-1, 1}).IsAxisAligned());  // mirrored
}

// A frame that would draw the picture already shown is not drawn again, and the output keeps
// that picture; any difference, a new texture or an invalidation draws it anew.
TEST(RendererFrames, AFrameLikeTheOneShownIsNotDrawnAgain) {
    auto renderer = MakeRenderer(64, 64);
    ASSERT_TRUE(renderer);
    const Sprite* sprite = renderer->sprites().Get("quadrants");
    ASSERT_NE(sprite, nullptr);
    // What a frame draws: a red square at x, and the sprite turned by `turn` degrees.
    auto frame = [&](float x, float turn) {
        renderer->BeginFrame(Color::Black());
        renderer->DrawRect(ScreenRect{x, 0, 8, 8}, {1, 0, 0, 1});
        renderer->DrawSprite(sprite, Quad::FromRect({32, 32, 16, 16}, {0.5f, 0.5f}, turn));
        renderer->EndFrame();
    };
    struct Step {
        const char* what;
        float x;
        float turn;
        bool invalidate;
        bool drawn;
    };
    const Step steps[] = {
        {"the first frame", 0, 0, false, true},
        {"the same again", 0, 0, false, false},
        {"a square moved", 16, 0, false, true},
        {"still", 16, 0, false, false},
        {"the sprite turned", 16, 30, false, true},
        {"invalidated (an expose)", 16, 30, true, true},
        {"still again", 16, 30, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.invalidate) renderer->Invalidate();
        const auto before = renderer->stats();
        frame(step.x, step.turn);
        EXPECT_EQ(renderer->stats().framesDrawn - before.framesDrawn, step.drawn ? 1u : 0u);
        const PixelBuffer shown = renderer->ReadPixels();
        EXPECT_TRUE(Near(shown.At(static_cast<int>(step.x) + 4, 4), kRed)) << "the picture is the frame's";
        EXPECT_TRUE(Near(shown.At(step.x > 0 ? 4 : 20, 4), kBlack)) << "nothing stale is left";
    }
    // A frame read before its end is carried out then, and counts as drawn.
    renderer->BeginFrame(Color::Black());
    renderer->DrawRect(ScreenRect{16, 0, 8, 8}, {1, 0, 0, 1});
    renderer->DrawSprite(sprite, Quad::FromRect({32, 32, 16, 16}, {0.5f, 0.5f}, 30));
    const auto before = renderer->stats();
    EXPECT_TRUE(Near(renderer->ReadPixels().At(20, 4), kRed));
    renderer->EndFrame();
    EXPECT_EQ(renderer->stats().framesDrawn - before.framesDrawn, 1u);
}

}  // namespace
