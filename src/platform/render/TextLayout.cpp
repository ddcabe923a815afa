/*
 * Hit-tests a finished layout: the first span in order with a rectangle holding the point wins.
 */
#include "platform/render/TextLayout.h"

namespace engine {

int TextLayout::SpanAt(Vector2 p) const {
    for (std::size_t span = 0; span < spanRects.size(); ++span) {
        for (const ScreenRect& rect : spanRects[span]) {
            if (rect.Contains(p)) return static_cast<int>(span);
        }
    }
    return -1;
}

}  // namespace engine
