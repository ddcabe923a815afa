#pragma once
// Line breaking and placement of text spans: words wrap at spaces, Chinese and Japanese may
// break between any two characters (not before closing or after opening punctuation), '\n'
// always breaks. Layouts are cached by the spans' texts, the style and (when wrapping) the
// width, least recently used first out; colours are not part of the key, so a colour tween
// reuses the layout.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/FontLibrary.h"
#include "platform/render/RenderTypes.h"
#include "platform/render/TextLayout.h"

namespace engine {

// A layout before it is placed in a box. x is relative to the alignment anchor of its line (the
// box's left edge, centre or right edge), y runs down from the block's top.
struct LaidOutText {
    struct Run {
        int span = 0;
        int face = 0;
        int line = 0;
        std::string text;
        float x = 0;
        float top = 0;
        float width = 0;
        float height = 0;
        bool blank = false;
    };
    std::vector<Run> runs;
    float blockHeight = 0;
    float widest = 0;  // widest line
    int lineCount = 0;
    int pixelSize = 0;
};

class TextLayouter {
public:
    explicit TextLayouter(FontLibrary& fonts, std::size_t capacity = 512);

    // Screen-space layout of `spans` in `box`.
    TextLayout Layout(const std::vector<TextSpan>& spans, const ScreenRect& box, const TextStyle& style);

    // The cached unplaced layout (built on a miss); valid until the next call.
    const LaidOutText& Get(const std::vector<TextSpan>& spans, float boxWidth, const TextStyle& style);

    // Where a run of `text` goes inside `box`: placement of LaidOutText::Run.
    static ScreenRect Place(const LaidOutText& text, const LaidOutText::Run& run, const ScreenRect& box,
                            const TextStyle& style);

    struct Stats {
        std::uint64_t hits = 0;
        std::uint64_t misses = 0;
        std::uint64_t evictions = 0;
    };
    const Stats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }
    std::size_t size() const { return entries_.size(); }
    FontLibrary& fonts() { return fonts_; }

private:
    struct Entry {
        std::uint64_t hash = 0;
        std::vector<std::string> texts;
        TextStyle style;
        float wrapWidth = 0;
        LaidOutText layout;
    };
    LaidOutText build(const std::vector<TextSpan>& spans, float wrapWidth, const TextStyle& style);

    FontLibrary& fonts_;
    std::size_t capacity_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_multimap<std::uint64_t, std::list<Entry>::iterator> index_;
    Stats stats_;
};

}  // namespace engine
