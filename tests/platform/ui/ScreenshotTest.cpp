// A small interface drawn headless into the software renderer, saved as PNG and checked on
// sampled pixels: sprites, a turned sprite, a part-filled bar, a radial fill, group alpha,
// labels in the six interface languages and rich text with a coloured link.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "UiFixture.h"
#include "platform/render/Renderer.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

using namespace engine;

namespace {

const std::string kFixtures = std::string(QDJ_TEST_SOURCE_DIR) + "/platform/ui/fixtures";

// Compares the three colour channels separately and leaves alpha out. The wide default allows for
// sampling and blending; flat areas are checked with a much smaller tolerance.
bool near(Rgba8 p, int r, int g, int b, int tolerance = 40) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
// White text passes, while the link colour has almost no red and the backdrop is far too dark.
bool bright(Rgba8 p) { return p.r > 150 && p.g > 150 && p.b > 150; }
// Built around #0099ff, that is 0, 153, 255. Glyph edges blend with the backdrop, whose blue is
// 31, so a pixel needs about 62% coverage to get above 170. The limit on red keeps white text out.
bool linkBlue(Rgba8 p) { return p.b > 170 && p.r < 90 && p.g > 90 && p.g < 200; }

// Goes through whole pixels, leaving out the right and top ends. It doesn't clip the rect to the
// buffer, so callers pass areas that lie inside the picture.
int count(const PixelBuffer& pixels, const ScreenRect& r, bool (*test)(Rgba8)) {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
            if (test(pixels.At(x, y))) ++n;
    return n;
}

// Truncates to the pixel holding the point. Rows aren't flipped, as the buffer's y runs upwards
// like the screen's.
Rgba8 at(const PixelBuffer& pixels, Vector2 p) { return pixels.At(static_cast<int>(p.x), static_cast<int>(p.y)); }

struct Label {
    const char* language;
    const char* text;
};

TEST(Screenshot, TestSceneDrawsAsLaidOut) {
    uitest::UiFixture f(uitest::Config(1280, 720));
    RendererOptions options;
    options.assetRoots = {kFixtures};
    auto renderer = Renderer::CreateHeadless(1280, 720, options);
    ASSERT_TRUE(renderer);
    f.ui.AttachRenderer(renderer.get());
    // Black is 26 or more away from the backdrop in each channel, beyond the tolerance of 8, so a
    // backdrop that isn't drawn fails the checks.
    f.ui.clearColor = Color::Black();
    GameObject& root = f.root();

    // Zero size with stretched anchors covers the whole canvas. It is made first so that the
    // elements after it draw on top. Its colour becomes 26, 26, 31 in bytes, the values looked for
    // below.
    Image& backdrop = UiFactory::CreatePanel(root, "Backdrop", {0.1f, 0.1f, 0.12f, 1}, {0, 0}, {0, 0}, Anchors::Stretch());
    backdrop.raycastTarget = false;
    Image& square = UiFactory::CreateImage(root, "Square", "square_red", {-500, 250}, {120, 120});
    Image& turned = UiFactory::CreateImage(root, "Turned", "two_tone", {-250, 250}, {150, 75});
    turned.rectTransform()->localRotation = 90;
    // The track has the bar's exact place and is made before it, so the unfilled part shows grey:
    // 0.3 * 255 is about 77.
    UiFactory::CreatePanel(root, "Track", {0.3f, 0.3f, 0.3f, 1}, {200, 250}, {400, 40});
    Image& bar = UiFactory::CreateImage(root, "Bar", "bar_fill", {200, 250}, {400, 40});
    bar.fillMethod = FillMethod::Horizontal;
    bar.SetFillOrigin(0);
    bar.fillAmount = 0.25f;
    Image& quarter = UiFactory::CreatePanel(root, "Quarter", Color::White(), {-760, -300}, {120, 120});
    quarter.fillMethod = FillMethod::Radial360;
    quarter.SetFillOrigin(2);  // from the top, clockwise: the top-right quarter
    quarter.fillAmount = 0.25f;
    // The group sits on an empty parent, so the white panel turns half transparent just by
    // inheriting its alpha.
    GameObject& faded = UiFactory::CreateRect(root, "Faded", {500, -250}, {120, 120}).gameObject();
    faded.AddComponent<CanvasGroup>().alpha = 0.5f;
    Image& grey = UiFactory::CreatePanel(faded, "White", Color::White(), {0, 0}, {0, 0}, Anchors::Stretch());
    // No pixel of this one is sampled; the frame and the other elements must come out right with
    // it in the scene.
    Image& missing = UiFactory::CreateImage(root, "Missing", "no_such_sprite", {0, -250}, {60, 60});
    (void)missing;

    const Label labels[] = {{"EN", "Play the mix"},       {"RU", "Играть микс"},       {"DE", "Größe ändern"},
                            {"PT", "Ação de mistura"},    {"ZH", "播放混音"},          {"JA", "ミックスを再生"}};
    std::vector<Text*> texts;
    float y = 100;
    for (const Label& l : labels) {
        Text& t = UiFactory::CreateText(root, l.language, l.text, 40, {-400, y}, {500, 56});
        t.horizontal = HorizontalAlign::Left;
        texts.push_back(&t);
        // Steps of 60 under a height of 56 keep the label rects apart, so one label's pixels can't
        // count for its neighbour.
        y -= 60;
    }
    RichText& rich = UiFactory::CreateRichText(root, "Rich", "Read our <link=policy><#0099ff>Privacy Policy</color></link>",
                                               40, {300, -50}, {640, 60});
    rich.horizontal = HorizontalAlign::Left;

    // The frame does the drawing, so it has to run before the picture is saved or read.
    f.Frame();
    const std::string path = ::testing::TempDir() + "ui_screenshot.png";
    // Removes a picture left by an earlier run, which could otherwise satisfy the signature check.
    std::remove(path.c_str());
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    std::ifstream png(path, std::ios::binary);
    char signature[4] = {};
    png.read(signature, 4);
    // A PNG file starts with the byte 0x89 followed by these three letters. The buffer starts
    // zeroed, so a short read fails the comparison.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    const PixelBuffer pixels = renderer->ReadPixels();
    ASSERT_EQ(pixels.width, 1280);
    ASSERT_EQ(pixels.height, 720);

    EXPECT_TRUE(near(at(pixels, {5, 5}), 26, 26, 31, 8));  // the backdrop
    EXPECT_TRUE(near(at(pixels, square.rectTransform()->screenCenter()), 255, 0, 0));

    // Turned a quarter to the left: the sprite's left (blue) half is now below its centre.
    const Vector2 tc = turned.rectTransform()->screenCenter();
    EXPECT_TRUE(near(at(pixels, tc + Vector2{0, 30}), 0, 255, 0));
    EXPECT_TRUE(near(at(pixels, tc - Vector2{0, 30}), 0, 0, 255));
    EXPECT_TRUE(near(at(pixels, tc + Vector2{40, 0}), 26, 26, 31, 8));  // only 50 wide now

    // A quarter of the bar from the left is filled.
    const ScreenRect br = bar.rectTransform()->screenRect();
    const float by = br.y + br.height / 2;
    EXPECT_TRUE(near(at(pixels, {br.x + br.width * 0.1f, by}), 255, 255, 0));
    // The samples at 0.2 and 0.3 enclose the fill's end at 0.25, about 67 pixels into a bar of
    // 267.
    EXPECT_TRUE(near(at(pixels, {br.x + br.width * 0.2f, by}), 255, 255, 0));
    EXPECT_TRUE(near(at(pixels, {br.x + br.width * 0.3f, by}), 77, 77, 77, 8));
    EXPECT_TRUE(near(at(pixels, {br.x + br.width * 0.9f, by}), 77, 77, 77, 8));

    const Vector2 qc = quarter.rectTransform()->screenCenter();
    // The panel is 80 pixels wide on screen, so offsets of 20 land well inside a quadrant. The
    // other two samples catch a fill that starts elsewhere or turns the other way.
    EXPECT_TRUE(near(at(pixels, qc + Vector2{20, 20}), 255, 255, 255));
    EXPECT_TRUE(near(at(pixels, qc + Vector2{-20, 20}), 26, 26, 31, 8));
    EXPECT_TRUE(near(at(pixels, qc + Vector2{20, -20}), 26, 26, 31, 8));

    // White at half alpha over the dark backdrop.
    const Rgba8 half = at(pixels, grey.rectTransform()->screenCenter());
    // Half of white plus half of the backdrop gives about 140, 140, 143. Full alpha would give 255
    // and a hidden panel 26.
    EXPECT_TRUE(near(half, (255 + 26) / 2, (255 + 26) / 2, (255 + 31) / 2, 6));

    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(labels[i].language);
        const int lit = count(pixels, texts[i]->rectTransform()->screenRect(), bright);
        EXPECT_GT(lit, 80);
    }

    // The link is drawn in its colour, where the label says the link is; the rest is white.
    const ScreenRect rr = rich.rectTransform()->screenRect();
    int blue = 0, blueOnLink = 0;
    for (int py = static_cast<int>(rr.y); py < static_cast<int>(rr.yMax()); ++py)
        for (int px = static_cast<int>(rr.x); px < static_cast<int>(rr.xMax()); ++px) {
            if (!linkBlue(pixels.At(px, py))) continue;
            ++blue;
            // Asks at the pixel's centre, hence the half.
            if (rich.FindLinkAt({static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f}) == 0) ++blueOnLink;
        }
    EXPECT_GT(blue, 150);
    // Five percent may miss, which leaves room for glyph edges reaching past the link's area: of
    // 200 blue pixels, 190 must lie on it.
    EXPECT_GE(blueOnLink, blue * 95 / 100);
    EXPECT_GT(count(pixels, {rr.x, rr.y, 100, rr.height}, bright), 50);  // "Read" in white
    EXPECT_EQ(count(pixels, {rr.x, rr.y, 100, rr.height}, linkBlue), 0);
}

TEST(Screenshot, FollowsTheScreenSizeAndRequestedShotsAreSaved) {
    uitest::UiFixture f(uitest::Config(640, 360));
    // Made at another size on purpose: the frame must bring the renderer to the engine's 640x360
    // before it draws.
    auto renderer = Renderer::CreateHeadless(100, 100);
    f.ui.AttachRenderer(renderer.get());
    Image& box = UiFactory::CreatePanel(f.root(), "Box", {0, 0, 1, 1}, {0, 0}, {200, 200});
    const std::string path = ::testing::TempDir() + "ui_requested.png";
    std::remove(path.c_str());
    // The request just notes the path; the file is written in the course of the next frame.
    f.ui.RequestScreenshot(path);
    f.Frame();
    EXPECT_EQ(renderer->width(), 640);
    EXPECT_TRUE(std::ifstream(path).good());
    const PixelBuffer pixels = renderer->ReadPixels();
    EXPECT_TRUE(near(at(pixels, box.rectTransform()->screenCenter()), 0, 0, 255, 4));
    // The box covers about 67 pixels in the middle, so this corner shows the clear colour, black
    // without being set here.
    EXPECT_TRUE(near(at(pixels, {2, 2}), 0, 0, 0, 4));
}

}  // namespace
