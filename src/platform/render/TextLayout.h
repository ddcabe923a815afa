#pragma once
// The result of setting a list of spans into a box: lines of runs (each run one span in one
// face) and, per span, the rectangles it covers. All rectangles are in screen space.

#include <string>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace engine {

struct TextRun {
    int span = 0;      // index into the spans given
    int face = 0;      // font face of the chain
    int line = 0;
    std::string text;  // UTF-8, never empty
    ScreenRect rect;   // where the run's rendered glyph box goes
    bool blank = false;  // only spaces: occupies room, draws nothing
};

struct TextLayout {
    std::vector<TextRun> runs;
    // For each span given, the rectangles of its runs, one per line it reaches (empty for an
    // empty span). A link's hit area.
    std::vector<std::vector<ScreenRect>> spanRects;
    ScreenRect bounds;  // all runs together (zero size at the aligned anchor when empty)
    int lineCount = 0;

    // The span whose rectangles contain `p`, or -1.
    int SpanAt(Vector2 p) const;
};

}  // namespace engine
