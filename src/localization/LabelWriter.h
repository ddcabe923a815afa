#pragma once
// Puts a text as its author wrote it on a label: as it stands on a plain label, and on a
// rich-text label escaped, so that nothing in the text is taken for a colour or link tag.

#include <string>

namespace engine {
class TextGraphic;
}

namespace DTools {

class LabelWriter {
public:
    static void Write(engine::TextGraphic& label, const std::string& text);
};

}  // namespace DTools
