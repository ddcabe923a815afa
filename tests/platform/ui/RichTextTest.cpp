/*
 * Checks rich text in two stages: markup split into runs of one colour and link, and a laid-out
 * label asked which link lies under a screen point. The parsing tests need no engine and compare
 * the runs, the plain text and the link ids with tables. The hit tests build a label on a
 * 1920x1080 canvas, where one unit is one pixel, and probe it with points measured from the
 * label's edges.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RichTextMarkup.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// The expected form of one run. The colour is compared just when hasColor is set, and link is an
// index into the parsed links, or -1 outside a link.
struct Run {
    std::string text;
    bool hasColor;
    Color color;
    int link;
};

// The name becomes part of the gtest id, so it must be unique and made of letters, digits or
// underscores. The ids are listed in the order their links open, matching the indexes in the runs.
struct ParseCase {
    const char* name;
    const char* markup;
    std::vector<Run> runs;
    std::vector<std::string> linkIds;
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, SplitsTextIntoColouredAndLinkedRuns) {
    const ParseCase& c = GetParam();
    const RichTextMarkup m = RichTextMarkup::Parse(c.markup);
    // Fatal, since the loop below indexes the parsed runs by the expected count.
    ASSERT_EQ(m.runs.size(), c.runs.size());
    std::string plain;
    for (size_t i = 0; i < c.runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.runs[i].text, c.runs[i].text);
        EXPECT_EQ(m.runs[i].hasColor, c.runs[i].hasColor);
        if (c.runs[i].hasColor) {
            // Compared with a tolerance because the hex digits become fractions: 0x80 gives 128 /
            // 255, about 0.502.
            EXPECT_NEAR(m.runs[i].color.r, c.runs[i].color.r, 1e-3f);
            EXPECT_NEAR(m.runs[i].color.g, c.runs[i].color.g, 1e-3f);
            EXPECT_NEAR(m.runs[i].color.b, c.runs[i].color.b, 1e-3f);
            EXPECT_NEAR(m.runs[i].color.a, c.runs[i].color.a, 1e-3f);
        }
        EXPECT_EQ(m.runs[i].link, c.runs[i].link);
        plain += c.runs[i].text;
    }
    // Joining the runs must give the whole plain text, so no character is lost or doubled where
    // one run ends and the next begins.
    EXPECT_EQ(m.plainText, plain);
    ASSERT_EQ(m.links.size(), c.linkIds.size());
    for (size_t i = 0; i < c.linkIds.size(); ++i) EXPECT_EQ(m.links[i].id, c.linkIds[i]);
}

const Color kBlue{0, 0x99 / 255.0f, 1, 1};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kNone{};

// A closing colour tag returns to the enclosing colour, which is why "Nested" yields red, green,
// red. Text broken up just by noparse tags stays in one run, and markup without text gives no
// runs. Tags that are unknown, malformed or have nothing to close remain as literal text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    ::testing::Values(
        ParseCase{"Plain", "just text", {{"just text", false, kNone, -1}}, {}},
        ParseCase{"ShortColour", "<#0099ff>blue</color> rest", {{"blue", true, kBlue, -1}, {" rest", false, kNone, -1}}, {}},
        ParseCase{"ColourTagWithAlpha", "<color=#FF000080>half</color>", {{"half", true, {1, 0, 0, 128 / 255.0f}, -1}}, {}},
        ParseCase{"QuotedThreeDigits", "<color=\"#f00\">x</color>", {{"x", true, kRed, -1}}, {}},
        ParseCase{"Nested", "<#ff0000>r<#00ff00>g</color>r</color>",
                  {{"r", true, kRed, -1}, {"g", true, kGreen, -1}, {"r", true, kRed, -1}}, {}},
        ParseCase{"PolicyLink", "M <link=https://a.b/c?d=1&e=2><#0099ff>P</color></link>",
                  {{"M ", false, kNone, -1}, {"P", true, kBlue, 0}}, {"https://a.b/c?d=1&e=2"}},
        ParseCase{"QuotedLinkThenText", "<link=\"id\">L</link>M", {{"L", false, kNone, 0}, {"M", false, kNone, -1}}, {"id"}},
        ParseCase{"TwoLinks", "<link=a>A</link> <link=b>B</link>",
                  {{"A", false, kNone, 0}, {" ", false, kNone, -1}, {"B", false, kNone, 1}}, {"a", "b"}},
        ParseCase{"ForeignTagsStayText", "a < b <b>c</b> </color></link>",
                  {{"a < b <b>c</b> </color></link>", false, kNone, -1}}, {}},
        ParseCase{"MalformedColourStaysText", "<#zzzzzz>x<#12345>", {{"<#zzzzzz>x<#12345>", false, kNone, -1}}, {}},
        ParseCase{"UnclosedRunsToTheEnd", "<#ff0000>red <link=z>to end", {{"red ", true, kRed, -1}, {"to end", true, kRed, 0}}, {"z"}},
        ParseCase{"TagsOnly", "<#ff0000></color>", {}, {}},
        ParseCase{"NoParseKeepsTagsAsText", "<#ff0000>a<noparse><link=x>b</color></noparse>c</color>",
                  {{"a<link=x>b</color>c", true, kRed, -1}}, {}},
        ParseCase{"UnclosedNoParseRunsToTheEnd", "<noparse><#ff0000>x", {{"<#ff0000>x", false, kNone, -1}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The samples include the noparse tags themselves: an escape that merely wrapped the text in them
// would end early at the closing one and let the following colour tag take effect.
TEST(RichTextEscape, ShowsAnyTextExactlyAsItIs) {
    for (const char* text : {"plain", "<#ff0000>red</color>", "<link=https://x.y>tap</link>", "a < b > c",
                             "</noparse><#f00>x", "<noparse>", "<<>>", ""}) {
        const RichTextMarkup m = RichTextMarkup::Parse(RichTextMarkup::Escape(text));
        EXPECT_EQ(m.plainText, text);
        EXPECT_TRUE(m.links.empty()) << text;
        for (const RichTextRun& run : m.runs) EXPECT_FALSE(run.hasColor) << text;
    }
}

// --- link hit-testing ------------------------------------------------------------------------

struct LinkScene : UiFixture {
    // The base fixture is built first, so root() is usable here. Top-left alignment ties the text
    // to the label's corner, which lets the tests pick a line by its distance from the top.
    explicit LinkScene(std::string markup, Vector2 size = {1200, 100}) {
        label = &UiFactory::CreateRichText(root(), "Label", std::move(markup), 40, {0, 0}, size);
        label->SetAlignment(HorizontalAlign::Left, VerticalAlign::Top);
    }
    // The link ids met scanning a line of the label from left to right, each change once.
    std::vector<std::string> scan(float yFromTop, float step = 2) {
        const ScreenRect r = label->rectTransform()->screenRect();
        std::vector<std::string> seen;
        // A start value that differs from the ids used here and from the empty one, so the first
        // point is recorded too.
        std::string last = "?";
        // Starts and ends 20 pixels outside the label, so the lists also show that nothing is hit
        // beyond its sides.
        for (float x = r.x - 20; x < r.xMax() + 20; x += step) {
            std::string id = label->LinkIdAt({x, r.yMax() - yFromTop});
            if (id != last) seen.push_back(id);
            last = id;
        }
        return seen;
    }
    RichText* label = nullptr;
};

TEST(RichTextLinks, FindsTheLinkUnderAPointAndNothingBesideIt) {
    LinkScene s("Read our <link=https://example.org/privacy><#0099ff>Privacy Policy</color></link> now");
    EXPECT_EQ(s.scan(20), (std::vector<std::string>{"", "https://example.org/privacy", ""}));
    EXPECT_EQ(s.scan(80), (std::vector<std::string>{""}));  // below the only line

    // The link sits after "Read our " and is about as wide as its text.
    const ScreenRect r = s.label->rectTransform()->screenRect();
    // If the link were never found, first would stay at -1 and the first check below would fail,
    // since r.x is 360 for this label.
    float first = -1, last = -1;
    for (float x = r.x; x < r.xMax(); x += 1)
        if (s.label->FindLinkAt({x, r.yMax() - 20}) == 0) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_GT(first - r.x, 100);
    EXPECT_GT(last - first, 200);
    EXPECT_LT(last - first, 400);
}

TEST(RichTextLinks, TwoLinksAndALinkWrappedOntoTwoLines) {
    LinkScene two("<link=a>Alpha</link> and <link=b>Beta</link>");
    EXPECT_EQ(two.scan(20), (std::vector<std::string>{"", "a", "", "b", ""}));

    // Narrow enough that the link's words land on two lines.
    LinkScene wrapped("Tap <link=w>here to read more</link>", {260, 200});
    // With text of size 40, 20 pixels down falls in the first line and 70 in the second.
    const auto line1 = wrapped.scan(20);
    const auto line2 = wrapped.scan(70);
    EXPECT_NE(std::find(line1.begin(), line1.end(), "w"), line1.end());
    EXPECT_NE(std::find(line2.begin(), line2.end(), "w"), line2.end());
}

TEST(RichTextLinks, RotatedLabelIsHitAlongItsOwnAxes) {
    LinkScene s("<link=up>Upwards</link>", {400, 60});
    s.label->rectTransform()->localRotation = 90;  // the text now reads bottom to top
    // After the turn the 400 by 60 label covers 60 by 400 pixels. The distance from its left edge
    // is the distance below the text's top, and the distance from its bottom is the distance along
    // the line.
    const ScreenRect r = s.label->rectTransform()->screenRect();
    // The first letters are at the bottom of the turned box, near its left edge (the text's top).
    EXPECT_EQ(s.label->LinkIdAt({r.x + 20, r.y + 30}), "up");
    // This point is 55 units below the text's top, underneath the single line.
    EXPECT_EQ(s.label->LinkIdAt({r.xMax() - 5, r.y + 30}), "");
    EXPECT_EQ(s.label->LinkIdAt({r.x + 20, r.yMax() - 5}), "");  // past the word's end
}

}  // namespace
