/*
 * Turns text spans into positioned runs and caches the result. Layout asks Get for an unplaced
 * layout, has Place map each run into the box and merges the rectangles per span. On a miss Get
 * calls build, which decodes the spans into one character list, picks faces and advances, fills
 * lines and cuts them into runs. Cached runs hold offsets from an alignment anchor, so one entry
 * serves boxes at different positions. Get reorders and evicts entries, so a reference it returned
 * must not be kept across another call.
 */
#include "platform/render/TextLayouter.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/render/LruEviction.h"

namespace engine {

namespace {

struct Char {
    std::uint32_t cp = 0;
    int span = 0;
    int face = 0;
    int advance = 0;
};

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes UTF-8; malformed bytes become U+FFFD one byte at a time.
void decode(const std::string& text, int span, std::vector<Char>& out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        std::uint32_t cp = kReplacement;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b >> 5) == 0x6 || (b >> 4) == 0xE || (b >> 3) == 0x1E) {
            len = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
            std::uint32_t value = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            // Tested before any continuation byte is read, so a sequence cut off by the end of the
            // text isn't read past it.
            bool ok = i + len <= n;
            for (std::size_t k = 1; ok && k < len; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) ok = false;
                else value = (value << 6) | (s[i + k] & 0x3F);
            }
            // Rejects overlong forms (C0 80 would give 0, below 0x80), surrogates and values past
            // U+10FFFF.
            const std::uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && value >= minimum && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                cp = value;
            } else {
                // Only the lead byte is consumed, so decoding resumes at the next one: E2 82 41
                // gives two U+FFFD, then 'A'.
                len = 1;
            }
        }
        i += len;
        // Dropped so that "\r\n" breaks the line once, at the '\n'.
        if (cp == '\r') continue;
        if (cp == '\t') cp = ' ';
        out.push_back({cp, span, 0, 0});
    }
}

void encode(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// U+00A0 doesn't count: it isn't trimmed at line ends and gives no break between Latin words.
bool isSpace(std::uint32_t cp) { return cp == ' ' || cp == 0x3000; }

// Scripts written without spaces: a line may break between any two of their characters.
bool isCjk(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Closing punctuation and small kana never start a line; opening brackets never end one.
bool noBreakBefore(std::uint32_t cp) {
    static const std::u32string closing =
        U"、。，．！？）」』】〕〉》〙〗ー・：；ゝゞヽヾ々ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ,.!?:;)]}%";
    return closing.find(static_cast<char32_t>(cp)) != std::u32string::npos;
}
bool noBreakAfter(std::uint32_t cp) {
    static const std::u32string opening = U"（「『【〔〈《〘〖([{";
    return opening.find(static_cast<char32_t>(cp)) != std::u32string::npos;
}

// Whether a line may start at chars[i]; i must be at least 1. The order of the tests matters: no
// break falls before a space, so it comes after the whole gap, and a gap allows a break even
// before closing punctuation. After that the punctuation rules overrule the CJK one. Spans play no
// part, so a word spread over two spans stays whole.
bool canBreakBefore(const std::vector<Char>& chars, std::size_t i) {
    const std::uint32_t prev = chars[i - 1].cp;
    const std::uint32_t cur = chars[i].cp;
    if (isSpace(cur)) return false;
    if (isSpace(prev)) return true;
    if (noBreakBefore(cur) || noBreakAfter(prev)) return false;
    if (isCjk(cur) || isCjk(prev)) return true;
    return prev == '-';
}

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The part of a style that changes the layout, with the size as the pixel size used.
TextStyle keyStyle(const TextStyle& style) {
    TextStyle key = style;
    // Whole pixels, at least 1 (15.6 becomes 16, 0.3 becomes 1), so sizes that round alike share a
    // cache entry.
    key.fontSize = static_cast<float>(std::max(1L, std::lround(style.fontSize)));
    return key;
}

std::uint64_t hashOf(const std::vector<TextSpan>& spans, const TextStyle& style, float wrapWidth) {
    std::uint64_t h = 1469598103934665603ull;
    for (const TextSpan& span : spans) {
        h = fnv(h, span.text.data(), span.text.size());
        // Marks the end of each span, so {"ab", "c"} and {"a", "bc"} feed different bytes to the
        // hash.
        h = fnv(h, "\x1f", 1);
    }
    const int fields[] = {static_cast<int>(style.fontSize), static_cast<int>(style.horizontal),
                          static_cast<int>(style.vertical), style.wrap ? 1 : 0};
    h = fnv(h, fields, sizeof fields);
    h = fnv(h, &style.lineSpacing, sizeof style.lineSpacing);
    h = fnv(h, &wrapWidth, sizeof wrapWidth);
    return h;
}

bool sameTexts(const std::vector<std::string>& texts, const std::vector<TextSpan>& spans) {
    if (texts.size() != spans.size()) return false;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] != spans[i].text) return false;
    }
    return true;
}

}  // namespace

// At least one entry must fit, since Get returns a reference to the one it has just added.
TextLayouter::TextLayouter(FontLibrary& fonts, std::size_t capacity) : fonts_(fonts), capacity_(std::max<std::size_t>(1, capacity)) {}

const LaidOutText& TextLayouter::Get(const std::vector<TextSpan>& spans, float boxWidth, const TextStyle& style) {
    const TextStyle key = keyStyle(style);
    // Without wrapping the width has no effect, so 0 stands in and boxes of different widths share
    // a layout. A negative width also becomes 0, which build takes as no limit.
    const float wrapWidth = key.wrap ? std::max(0.0f, boxWidth) : 0.0f;
    const std::uint64_t hash = hashOf(spans, key, wrapWidth);
    auto range = index_.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        Entry& entry = *it->second;
        // Different inputs can share a hash, so a match counts only once style, width and texts
        // are compared.
        if (entry.style == key && entry.wrapWidth == wrapWidth && sameTexts(entry.texts, spans)) {
            ++stats_.hits;
            // Moves the node without copying it; list iterators stay valid, so index_ needs no
            // change.
            entries_.splice(entries_.begin(), entries_, it->second);
            return entries_.front().layout;
        }
    }
    ++stats_.misses;
    Entry entry;
    entry.hash = hash;
    entry.texts.reserve(spans.size());
    for (const TextSpan& span : spans) entry.texts.push_back(span.text);
    entry.style = key;
    entry.wrapWidth = wrapWidth;
    entry.layout = build(spans, wrapWidth, key);
    entries_.push_front(std::move(entry));
    index_.emplace(hash, entries_.begin());
    stats_.evictions += EvictLeastRecent(entries_, index_, capacity_, [](Entry&) {});
    return entries_.front().layout;
}

LaidOutText TextLayouter::build(const std::vector<TextSpan>& spans, float wrapWidth, const TextStyle& style) {
    LaidOutText out;
    const int px = static_cast<int>(style.fontSize);
    out.pixelSize = px;
    if (fonts_.faceCount() == 0) return out;

    std::vector<Char> chars;
    for (std::size_t s = 0; s < spans.size(); ++s) decode(spans[s].text, static_cast<int>(s), chars);
    for (std::size_t i = 0; i < chars.size(); ++i) {
        Char& c = chars[i];
        if (c.cp == '\n') continue;
        // Spaces stay in the face of the text around them, so a CJK phrase isn't cut into runs.
        if (isSpace(c.cp) && i > 0 && chars[i - 1].cp != '\n' && fonts_.Provides(chars[i - 1].face, c.cp)) {
            c.face = chars[i - 1].face;
        } else {
            c.face = fonts_.FaceFor(c.cp);
        }
        c.advance = fonts_.Advance(c.face, px, c.cp);
    }

    // Greedy line filling; on overflow, break at the last opportunity (or before this character).
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    const bool wrap = style.wrap && wrapWidth > 0;
    std::size_t lineStart = 0;
    std::size_t lastBreak = 0;
    int width = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const Char& c = chars[i];
        if (c.cp == '\n') {
            // The '\n' belongs to neither line: "a\n\nb" gives [0,1), [2,2) and [3,4), the middle
            // one empty.
            lines.emplace_back(lineStart, i);
            lineStart = i + 1;
            lastBreak = 0;
            width = 0;
            continue;
        }
        if (i > lineStart && canBreakBefore(chars, i)) lastBreak = i;
        width += c.advance;
        // Spaces add width but can't overflow a line themselves; those left at its end are trimmed
        // when runs are cut.
        if (wrap && !isSpace(c.cp) && static_cast<float>(width) > wrapWidth) {
            // With advances of 10 and a limit of 45, "ab cdef" overflows at 'd' (50) and breaks at
            // index 3, before 'c', which is then measured again on the new line. Without an
            // opportunity the break falls before this character. A lone character wider than the
            // limit takes the line itself (i + 1), since otherwise the loop would never advance.
            std::size_t breakAt = lastBreak > lineStart ? lastBreak : (i > lineStart ? i : i + 1);
            lines.emplace_back(lineStart, breakAt);
            lineStart = breakAt;
            while (lineStart < chars.size() && isSpace(chars[lineStart].cp)) ++lineStart;
            i = lineStart - 1;  // the loop's ++ resumes at the new line's first character
            lastBreak = 0;
            width = 0;
        }
    }
    // Text ending in '\n' gets an empty last line: "a\n" counts two. Empty text has no lines, and
    // spaces skipped after the last break don't make one.
    if (lineStart < chars.size() || (!chars.empty() && chars.back().cp == '\n')) lines.emplace_back(lineStart, chars.size());

    const FontLibrary::Metrics primary = fonts_.FaceMetrics(0, px);
    const int lineHeight = std::max(1, static_cast<int>(std::lround(primary.lineSkip * style.lineSpacing)));
    out.lineCount = static_cast<int>(lines.size());
    // The first face sets the spacing for all lines, and the last line adds its ascent and descent
    // instead of a full step: three lines at height 30, ascent 15 and descent 5 make 2 * 30 + 20 =
    // 80.
    out.blockHeight = lines.empty() ? 0.0f
                                    : static_cast<float>((out.lineCount - 1) * lineHeight + primary.ascent + primary.descent);

    for (std::size_t line = 0; line < lines.size(); ++line) {
        // Trailing spaces are cut so that centred and right-aligned lines align by their visible
        // text. A line of spaces alone ends up without runs but still takes its height.
        std::size_t begin = lines[line].first;
        std::size_t end = lines[line].second;
        while (end > begin && isSpace(chars[end - 1].cp)) --end;
        const std::size_t firstRun = out.runs.size();
        const int baseline = static_cast<int>(line) * lineHeight + primary.ascent;
        int x = 0;
        for (std::size_t i = begin; i < end;) {
            std::size_t j = i;
            LaidOutText::Run run;
            run.span = chars[i].span;
            run.face = chars[i].face;
            run.line = static_cast<int>(line);
            run.blank = true;
            while (j < end && chars[j].span == run.span && chars[j].face == run.face) {
                encode(chars[j].cp, run.text);
                if (!isSpace(chars[j].cp)) run.blank = false;
                ++j;
            }
            int w = 0, h = 0;
            TTF_Font* font = fonts_.Font(run.face, px);
            // The run is measured as one string because its width can differ from the sum of its
            // advances, for instance through kerning. That sum is the fallback when the font is
            // missing or measuring fails.
            if (!font || TTF_SizeUTF8(font, run.text.c_str(), &w, &h) != 0) {
                w = 0;
                for (std::size_t k = i; k < j; ++k) w += chars[k].advance;
            }
            const FontLibrary::Metrics m = fonts_.FaceMetrics(run.face, px);
            run.x = static_cast<float>(x);
            run.width = static_cast<float>(w);
            // Each face is placed by its own ascent, so runs of different faces on a line share
            // one baseline.
            run.top = static_cast<float>(baseline - m.ascent);
            run.height = static_cast<float>(font ? TTF_FontHeight(font) : m.ascent + m.descent);
            x += w;
            out.runs.push_back(std::move(run));
            i = j;
        }
        // Lines hang from their alignment anchor; offsets stay whole pixels so runs meet exactly.
        int shift = 0;
        if (style.horizontal == HorizontalAlign::Center) shift = -(x / 2);
        else if (style.horizontal == HorizontalAlign::Right) shift = -x;
        for (std::size_t r = firstRun; r < out.runs.size(); ++r) out.runs[r].x += static_cast<float>(shift);
        out.widest = std::max(out.widest, static_cast<float>(x));
    }
    return out;
}

// Screen y runs up while run.top runs down from the block's top, hence the subtraction; the
// returned y is the lower edge. In a box from 0 to 100, a 40-high block set to Middle has its top
// at (100 + 40) / 2 = 70 and ends at 30. The style needs the horizontal alignment the layout was
// built with, as run.x is already shifted for it.
ScreenRect TextLayouter::Place(const LaidOutText& text, const LaidOutText::Run& run, const ScreenRect& box,
                               const TextStyle& style) {
    float anchorX = box.x;
    if (style.horizontal == HorizontalAlign::Center) anchorX = box.x + box.width * 0.5f;
    else if (style.horizontal == HorizontalAlign::Right) anchorX = box.xMax();
    float blockTop = box.yMax();
    if (style.vertical == VerticalAlign::Middle) blockTop = box.y + (box.height + text.blockHeight) * 0.5f;
    else if (style.vertical == VerticalAlign::Bottom) blockTop = box.y + text.blockHeight;
    const float left = std::round(anchorX) + run.x;
    const float top = std::round(blockTop) - run.top;
    return {left, top - run.height, run.width, run.height};
}

TextLayout TextLayouter::Layout(const std::vector<TextSpan>& spans, const ScreenRect& box, const TextStyle& style) {
    const LaidOutText& text = Get(spans, box.width, style);
    TextLayout layout;
    layout.lineCount = text.lineCount;
    layout.spanRects.resize(spans.size());
    bool any = false;
    for (const LaidOutText::Run& run : text.runs) {
        TextRun placed;
        placed.span = run.span;
        placed.face = run.face;
        placed.line = run.line;
        placed.text = run.text;
        placed.blank = run.blank;
        placed.rect = Place(text, run, box, style);
        // One rectangle per span and line: a span split by faces still reads as one link.
        std::vector<ScreenRect>& rects = layout.spanRects[static_cast<std::size_t>(run.span)];
        // layout.runs gets the current run only at the end of the loop, so back() is still the
        // previous one. Runs come in text order, so pieces of one span on a line are neighbours.
        const bool sameLine = !layout.runs.empty() && layout.runs.back().span == run.span &&
                              layout.runs.back().line == run.line && !rects.empty();
        if (sameLine) {
            ScreenRect& r = rects.back();
            const float x0 = std::min(r.x, placed.rect.x), y0 = std::min(r.y, placed.rect.y);
            const float x1 = std::max(r.xMax(), placed.rect.xMax()), y1 = std::max(r.yMax(), placed.rect.yMax());
            r = {x0, y0, x1 - x0, y1 - y0};
        } else {
            rects.push_back(placed.rect);
        }
        // The first run seeds the bounds; a union with the default rectangle could stretch them
        // beyond the text.
        if (!any) {
            layout.bounds = placed.rect;
            any = true;
        } else {
            ScreenRect& b = layout.bounds;
            const float x0 = std::min(b.x, placed.rect.x), y0 = std::min(b.y, placed.rect.y);
            const float x1 = std::max(b.xMax(), placed.rect.xMax()), y1 = std::max(b.yMax(), placed.rect.yMax());
            b = {x0, y0, x1 - x0, y1 - y0};
        }
        layout.runs.push_back(std::move(placed));
    }
    // Reached for empty text, but also for text of only spaces or line breaks, where lineCount can
    // still be above 0.
    if (!any) {
        float anchorX = box.x;
        if (style.horizontal == HorizontalAlign::Center) anchorX = box.x + box.width * 0.5f;
        else if (style.horizontal == HorizontalAlign::Right) anchorX = box.xMax();
        float anchorY = box.yMax();
        if (style.vertical == VerticalAlign::Middle) anchorY = box.y + box.height * 0.5f;
        else if (style.vertical == VerticalAlign::Bottom) anchorY = box.y;
        layout.bounds = {anchorX, anchorY, 0, 0};
    }
    return layout;
}

}  // namespace engine
