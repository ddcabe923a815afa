/*
 * Reuses one span, comparing the text first to avoid needless copies.
 */
#include "platform/ui/Text.h"

namespace engine {

const std::vector<TextSpan>& Text::spansFor(Color base) {
    if (spans_[0].text != text) spans_[0].text = text;
    spans_[0].color = base;
    return spans_;
}

}  // namespace engine
