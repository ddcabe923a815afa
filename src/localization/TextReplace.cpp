/*
 * Copies the text in one pass, putting the value in place of each match; matches do not overlap,
 * so "aaa" with "aa" to "b" gives "ba".
 */
#include "localization/TextReplace.h"

namespace DTools {

std::string TextReplace::All(std::string_view text, std::string_view code, std::string_view value) {
    // An empty code would match at every position without moving `from`, and the loop would never
    // end.
    if (code.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(code); at != std::string_view::npos; at = text.find(code, from)) {
        out.append(text.substr(from, at - from));
        out.append(value);
        from = at + code.size();
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace DTools
