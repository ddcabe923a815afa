// Text: the six interface languages and mixed lines render with ink where the layout says,
// CJK goes to the fallback face, wrapping, alignment, span rectangles for links, caches.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "RenderTestSupport.h"
#include "platform/render/Renderer.h"

using namespace engine;
using namespace rendertest;

namespace {

// Lays out and draws text in a headless renderer, then uses the layout's own rectangles to decide
// where ink must and must not be. This works because LayoutText and DrawText get the same spans,
// box and style. The decoder and the CJK range check let a test work out by itself which face a
// character belongs to. Tests on the fixture start with a fresh 800x600 renderer and an open black
// frame, while the later cache tests make their own. Cache behaviour is read from counters
// compared before and after a draw, so the order of draws matters there.
std::vector<std::uint32_t> Codepoints(const std::string& utf8) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The top bits of the lead byte give the length: 110 means two bytes, 1110 three, and
        // whatever is left counts as four. The text must therefore be complete, well-formed UTF-8.
        const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // Each following byte adds six bits. For "ö", bytes C3 B6: C3 leaves 3, and 3 * 64 + 0x36
        // = 0xF6.
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Covers CJK punctuation, kana and the main ideograph block. Full-width forms such as U+FF0C lie
// outside it, so a sample line using them would be expected in face 0.
bool IsCjk(std::uint32_t cp) { return cp >= 0x3000 && cp <= 0x9FFF; }

// A failed assertion in SetUp keeps the test body from running, so tests can use the renderer
// without checking it again.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = MakeRenderer(800, 600);
        ASSERT_TRUE(renderer);
        // Tests compare run.face with fixed numbers, 0 for the main face and 1 for the fallback,
        // so both must be present.
        ASSERT_EQ(renderer->fonts().faceCount(), 2) << "DejaVu Sans and Droid Sans Fallback must be installed";
        renderer->BeginFrame(Color::Black());
    }
    std::unique_ptr<Renderer> renderer;
};

TEST_F(TextTest, FontconfigFindsTheFaces) {
    EXPECT_NE(renderer->fonts().faceFile(0).find("DejaVuSans"), std::string::npos);
    EXPECT_NE(renderer->fonts().faceFile(1).find("DroidSansFallback"), std::string::npos);
    // Fontconfig by itself offers a nearest match for an unknown family; FindFamily must not pass
    // such a substitute off as a hit.
    EXPECT_EQ(FontLibrary::FindFamily("No Such Family 12345"), "");
}

TEST_F(TextTest, EveryLanguageRendersInkInItsRuns) {
    const std::vector<std::string> lines = {
        "Record your mix",                 // EN
        "Запишите свой микс",              // RU
        "Nimm deinen Mix auf: Größe",      // DE
        "Grave sua mixagem, ação",         // PT
        "录制你的混音",                     // ZH
        "ミックスを録音する",                // JA
        "Play 播放 and 再生する now",        // mixed Latin + CJK
    };
    TextStyle style;
    style.fontSize = 28;
    std::vector<TextLayout> layouts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Boxes are 60 high and 70 apart, from y = 490 for the first line down to y = 70 for the
        // seventh, so no line's ink can fall into another's box.
        const ScreenRect box{10, 560.0f - 70.0f * float(i + 1), 780, 60};
        const std::vector<TextSpan> spans = {{lines[i], Color::White(), ""}};
        renderer->DrawText(spans, box, style);
        layouts.push_back(renderer->LayoutText(spans, box, style));
    }
    const PixelBuffer frame = renderer->ReadPixels();
    // Kept for looking at by eye; the result is not checked, so a failed save doesn't fail the
    // test.
    renderer->SaveScreenshot((std::filesystem::temp_directory_path() / "qdj_render_text.png").string());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const TextLayout& layout = layouts[i];
        ASSERT_FALSE(layout.runs.empty());
        EXPECT_EQ(layout.lineCount, 1);
        for (const TextRun& run : layout.runs) {
            if (run.blank) continue;
            SCOPED_TRACE(run.text);
            // Ink inside the run's box, a real share of it (a row of empty boxes has little).
            const int ink = InkIn(frame, run.rect, kBlack);
            // At least a twentieth of the box: a run of 100x30 needs more than 150 ink pixels.
            EXPECT_GT(ink, static_cast<int>(run.rect.width * run.rect.height * 0.05f));
            // The face chosen has every glyph of the run; CJK goes to the fallback face.
            for (std::uint32_t cp : Codepoints(run.text)) {
                // A space is outside the CJK range, so it would demand face 0 even inside a run
                // set in the fallback face.
                if (cp == ' ') continue;
                EXPECT_TRUE(renderer->fonts().Provides(run.face, cp)) << std::hex << cp;
                // Holds both ways: Cyrillic and accented Latin letters must not slip into the
                // fallback face either.
                EXPECT_EQ(run.face, IsCjk(cp) ? 1 : 0) << std::hex << cp;
            }
        }
        // No ink outside the runs of the line (nothing drawn where the layout says nothing is).
        const ScreenRect b = layout.bounds;
        // The strip starts 2 pixels right of the text, to allow for soft glyph edges, and ends at
        // x = 780.
        EXPECT_EQ(InkIn(frame, {b.xMax() + 2, b.y, 780 - b.xMax() - 2, b.height}, kBlack), 0);
    }
    // The mixed line: Latin, CJK, Latin, CJK, Latin runs in that order.
    std::vector<int> faces;
    // back() is the mixed line only while that line stays last in the list. Blank runs count here
    // too, so a space split off into its own run would break the sequence of five.
    for (const TextRun& run : layouts.back().runs) faces.push_back(run.face);
    EXPECT_EQ(faces, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST_F(TextTest, WrapsWordsAndCjkToTheWidth) {
    TextStyle style;
    style.fontSize = 20;
    const ScreenRect box{0, 0, 200, 400};
    struct Case {
        const char* text;
        int minLines;
    };
    // The counts are lower bounds, since exact breaks depend on the font. The Chinese text has 25
    // characters: at about 20 wide each, ten fill the 200 pixels, so it needs three lines.
    const Case cases[] = {
        {"The quick brown fox jumps over the lazy dog again and again", 3},
        {"海内存知己天涯若比邻无为在歧路儿女共沾巾城阙辅三秦", 3},
        {"これは日本語の文章です。とても長い文章なので、折り返されます。", 3},
        {"Supercalifragilisticexpialidociousnessisnotaword", 2},  // no break opportunity: cut by characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TextLayout layout = renderer->LayoutText({{c.text, Color::White(), ""}}, box, style);
        EXPECT_GE(layout.lineCount, c.minLines);
        for (const TextRun& run : layout.runs) {
            EXPECT_GE(run.rect.x, box.x);
            // One pixel of slack for rounding of the run's width.
            EXPECT_LE(run.rect.xMax(), box.xMax() + 1);
            // Closing punctuation never starts a line.
            if (run.rect.x == box.x) {
                // A run at the box's left edge starts a line. 0x3002 is the ideographic full stop,
                // which only the Japanese text contains.
                EXPECT_NE(Codepoints(run.text).front(), 0x3002u);
            }
        }
    }
    // Without wrapping only '\n' breaks.
    style.wrap = false;
    EXPECT_EQ(renderer->LayoutText({{cases[0].text, Color::White(), ""}}, box, style).lineCount, 1);
    // The empty line between the two adjacent newlines counts: "one", "two", an empty one and
    // "four".
    EXPECT_EQ(renderer->LayoutText({{"one\ntwo\n\nfour", Color::White(), ""}}, box, style).lineCount, 4);
}

TEST_F(TextTest, AlignsInsideTheBox) {
    const ScreenRect box{100, 100, 400, 200};
    const std::vector<TextSpan> spans = {{"Centre me", Color::White(), ""}};
    struct Case {
        HorizontalAlign h;
        VerticalAlign v;
    };
    // Three pairs cover each horizontal and each vertical setting once; the two axes are not tried
    // in every combination.
    for (Case c : {Case{HorizontalAlign::Left, VerticalAlign::Top}, Case{HorizontalAlign::Center, VerticalAlign::Middle},
                   Case{HorizontalAlign::Right, VerticalAlign::Bottom}}) {
        TextStyle style;
        style.fontSize = 30;
        style.horizontal = c.h;
        style.vertical = c.v;
        const ScreenRect b = renderer->LayoutText(spans, box, style).bounds;
        SCOPED_TRACE(int(c.h));
        if (c.h == HorizontalAlign::Left) {
            EXPECT_NEAR(b.x, box.x, 1);
        }
        if (c.h == HorizontalAlign::Center) {
            EXPECT_NEAR(b.x + b.width / 2, box.x + box.width / 2, 1);
        }
        if (c.h == HorizontalAlign::Right) {
            EXPECT_NEAR(b.xMax(), box.xMax(), 1);
        }
        if (c.v == VerticalAlign::Top) {
            // y grows upwards, so the top edge is the high one: 100 + 200 = 300.
            EXPECT_NEAR(b.yMax(), box.yMax(), 1);
        }
        if (c.v == VerticalAlign::Middle) {
            EXPECT_NEAR(b.y + b.height / 2, box.y + box.height / 2, 2);
        }
        if (c.v == VerticalAlign::Bottom) {
            EXPECT_NEAR(b.y, box.y, 1);
        }
    }
}

TEST_F(TextTest, LineSpacingSpreadsLines) {
    TextStyle style;
    style.fontSize = 20;
    const std::vector<TextSpan> spans = {{"a\nb", Color::White(), ""}};
    const TextLayout single = renderer->LayoutText(spans, {0, 0, 300, 300}, style);
    style.lineSpacing = 2;
    const TextLayout doubled = renderer->LayoutText(spans, {0, 0, 300, 300}, style);
    // The first line has the larger y, so the gap is positive. Indexing runs 0 and 1 relies on the
    // newline making no run of its own.
    const float gap1 = single.runs[0].rect.y - single.runs[1].rect.y;
    const float gap2 = doubled.runs[0].rect.y - doubled.runs[1].rect.y;
    // Without this floor, two lines on top of each other would pass the next check, as twice zero
    // is zero.
    EXPECT_GT(gap1, 15);
    EXPECT_NEAR(gap2, 2 * gap1, 2);
}

TEST_F(TextTest, SpansGetTheirOwnRectanglesColoursAndLinkHits) {
    TextStyle style;
    style.fontSize = 24;
    const ScreenRect box{20, 300, 300, 200};
    const std::vector<TextSpan> spans = {
        {"Please read the ", Color::White(), ""},
        {"privacy policy of this game", {0, 0, 1, 1}, "policy"},
        {" and accept it.", Color::White(), ""},
    };
    const TextLayout layout = renderer->LayoutText(spans, box, style);
    // spanRects runs parallel to spans, one list for each, and the code below indexes it, so a
    // wrong size has to stop the test here.
    ASSERT_EQ(layout.spanRects.size(), 3u);
    // A wrapped link needs a rectangle per line: one box around both lines would also take in the
    // text before and after it.
    ASSERT_GE(layout.spanRects[1].size(), 2u) << "the link wraps onto a second line";
    renderer->DrawText(spans, box, style);
    const PixelBuffer frame = renderer->ReadPixels();
    for (const ScreenRect& r : layout.spanRects[1]) {
        const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
        // SpanAt answers with the span's index, not with its link name.
        EXPECT_EQ(layout.SpanAt(centre), 1);
        // The link's ink is blue; nothing white inside it.
        int blue = 0, white = 0;
        for (int y = int(r.y); y < int(r.yMax()); ++y) {
            for (int x = int(r.x); x < int(r.xMax()); ++x) {
                const Rgba8 p = frame.At(x, y);
                // Glyph edges fade into the black background, so only pixels at more than half
                // strength count. White text has equal channels, so red and green together give a
                // neighbour's ink away, while pure blue text has neither.
                if (p.b > 128 && p.r < 64) ++blue;
                if (p.r > 128 && p.g > 128) ++white;
            }
        }
        EXPECT_GT(blue, 20);
        EXPECT_EQ(white, 0);
    }
    const ScreenRect& first = layout.spanRects[0].front();
    EXPECT_EQ(layout.SpanAt({first.x + 2, first.y + first.height / 2}), 0);
    // x = 370 is 50 past the box's right edge, where no span can be.
    EXPECT_EQ(layout.SpanAt({box.xMax() + 50, box.y}), -1);
    // An empty span has no rectangle and doesn't disturb the others.
    const TextLayout withEmpty = renderer->LayoutText({{"", Color::White(), ""}, spans[1]}, box, style);
    // The empty span keeps its slot in the list, so the link is still found at index 1.
    EXPECT_TRUE(withEmpty.spanRects[0].empty());
    EXPECT_FALSE(withEmpty.spanRects[1].empty());
}

TEST_F(TextTest, RotatedTextTurnsWithItsBox) {
    TextStyle style;
    style.fontSize = 40;
    // Centred both ways, the text's middle is also the pivot, (400, 300), and stays there through
    // the turn.
    style.horizontal = HorizontalAlign::Center;
    style.vertical = VerticalAlign::Middle;
    // A wide box turned a quarter counter-clockwise: the text then runs upwards.
    // Flat, the line would cover about x 305..495 around y 300; turned, x 376..424, y 205..395.
    renderer->DrawText({{"IIIIIIIIIIIIIIII", Color::White(), ""}}, Quad::FromRect({200, 250, 400, 100}, {0.5f, 0.5f}, 90),
                       style);
    const PixelBuffer frame = renderer->ReadPixels();
    // The area lies just inside the turned text: x 380..420 within 376..424, y 220..380 within
    // 205..395.
    EXPECT_GT(InkIn(frame, {380, 220, 40, 160}, kBlack), 300);  // a tall, narrow column
    // x 310..360 lies on the flat line's span but left of the turned column, which starts at 376.
    EXPECT_EQ(InkIn(frame, {310, 290, 50, 20}, kBlack), 0);     // not where it would lie flat
}

TEST_F(TextTest, IdenticalRequestsReuseTheCache) {
    TextStyle style;
    style.fontSize = 22;
    const std::vector<TextSpan> spans = {{"Cached text 缓存", Color::White(), ""}};
    // A texture is asked for by face, size and text. Colour is not part of the request, which is
    // why tinting can reuse it.
    SDL_Texture* first = renderer->TextRunTexture(0, 22, "Cached text");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(renderer->TextRunTexture(0, 22, "Cached text"), first);
    EXPECT_NE(renderer->TextRunTexture(0, 23, "Cached text"), first);

    // Clears the counts left by the direct texture requests above, so only DrawText is measured.
    renderer->ResetStats();
    renderer->DrawText(spans, ScreenRect{0, 0, 400, 50}, style);
    const Renderer::Stats afterFirst = renderer->stats();
    for (int frame = 0; frame < 5; ++frame) {
        // A colour change is drawn from the same textures and layout.
        std::vector<TextSpan> tinted = spans;
        // Alpha falls from 1.0 to 0.6 over the five draws, so every request differs in colour.
        tinted[0].color = {1, 0.5f, 0, 1.0f - 0.1f * float(frame)};
        renderer->DrawText(tinted, ScreenRect{0, 0, 400, 50}, style);
    }
    const Renderer::Stats after = renderer->stats();
    EXPECT_EQ(after.textRunMisses, afterFirst.textRunMisses);
    EXPECT_EQ(after.layoutMisses, afterFirst.layoutMisses);
    EXPECT_EQ(after.layoutHits, afterFirst.layoutHits + 5);
    // Only "more than", because the number of hits per draw depends on how many runs the line
    // splits into; a layout is looked up once per draw.
    EXPECT_GT(after.textRunHits, afterFirst.textRunHits);
    // A different wrap width is a different layout.
    renderer->DrawText(spans, ScreenRect{0, 0, 100, 50}, style);
    // Narrowing the box from 400 to 100 must cost exactly one new layout, even though text and
    // style are the same.
    EXPECT_EQ(renderer->stats().layoutMisses, afterFirst.layoutMisses + 1);
}

TEST(TextCacheTest, StaysWithinItsCapacity) {
    RendererOptions options;
    options.textRunCacheCapacity = 4;
    options.textLayoutCacheCapacity = 3;
    auto renderer = MakeRenderer(64, 64, options);
    ASSERT_TRUE(renderer);
    TextStyle style;
    // Ten different texts pass through room for three layouts and four runs, so both caches have
    // to drop entries.
    for (int i = 0; i < 10; ++i) renderer->DrawText({{"text " + std::to_string(i), Color::White(), ""}}, ScreenRect{0, 0, 64, 64}, style);
    EXPECT_LE(renderer->textLayouter().size(), 3u);
    // Ten layouts made and three kept leaves seven evictions.
    EXPECT_EQ(renderer->textLayouter().stats().evictions, 7u);
    const auto missesBefore = renderer->stats().textRunMisses;
    renderer->DrawText({{"text 0", Color::White(), ""}}, ScreenRect{0, 0, 64, 64}, style);  // evicted: rebuilt
    EXPECT_EQ(renderer->stats().textRunMisses, missesBefore + 1);
    renderer->DrawText({{"text 9", Color::White(), ""}}, ScreenRect{0, 0, 64, 64}, style);  // still there
    // If the oldest goes first, the four run slots now hold texts 7, 8, 9 and 0, so "text 9" costs
    // no new miss.
    EXPECT_EQ(renderer->stats().textRunMisses, missesBefore + 1);
}

TEST(TextCacheTest, RenderersKeepTheirFontsWhenAnotherGoes) {
    // The interface keeps a layouter of its own next to each renderer's: their font libraries
    // start and stop SDL_ttf independently.
    auto first = MakeRenderer(200, 50);
    auto second = MakeRenderer(200, 50);
    ASSERT_TRUE(first && second);
    // Must come before the second renderer's first draw, so that all its text work happens after
    // the other's fonts are gone.
    first.reset();
    second->BeginFrame(Color::Black());
    second->DrawText({{"still here", Color::White(), ""}}, ScreenRect{0, 0, 200, 50}, TextStyle{});
    EXPECT_GT(InkIn(second->ReadPixels(), {0, 0, 200, 50}, kBlack), 50);
}

TEST(TextCacheTest, MalformedUtf8IsDrawnNotCrashedOn) {
    auto renderer = MakeRenderer(200, 50);
    ASSERT_TRUE(renderer);
    renderer->BeginFrame(Color::Black());
    // C3 announces a second byte, but 28 is a plain "(". F0 9F begins a four-byte character that
    // breaks off at the space.
    const std::string bad = std::string("ok ") + char(0xC3) + char(0x28) + " " + char(0xF0) + char(0x9F) + " end";
    const TextLayout layout = renderer->LayoutText({{bad, Color::White(), ""}}, {0, 0, 200, 50}, TextStyle{});
    renderer->DrawText({{bad, Color::White(), ""}}, ScreenRect{0, 0, 200, 50}, TextStyle{});
    EXPECT_EQ(layout.lineCount, 1);
    // Asks only for some ink, so the intact "ok" and "end" are enough; what stands in for the bad
    // bytes is left open.
    EXPECT_GT(InkIn(renderer->ReadPixels(), layout.bounds, kBlack), 0);
}

}  // namespace
