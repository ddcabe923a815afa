#pragma once
// Exact, case-sensitive replacement of every occurrence of a code in a text.

#include <string>
#include <string_view>

namespace DTools {

class TextReplace {
public:
    // `text` with every `code` replaced by `value`, left to right, never rescanning what was put
    // in. An empty code leaves the text as it is.
    static std::string All(std::string_view text, std::string_view code, std::string_view value);
};

}  // namespace DTools
