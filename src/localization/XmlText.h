#pragma once
// The three characters the dictionary hands back as XML entity references ('&', '<', '>'),
// and the way back to the text as its author wrote it.

#include <string>
#include <string_view>

namespace DTools {

class XmlText {
public:
    // "Rock & Roll" -> "Rock &amp; Roll"; '<' and '>' likewise.
    static std::string Escape(std::string_view text);
    // "Rock &amp; Roll" -> "Rock & Roll". Only &amp;, &lt; and &gt; are decoded (the ones Escape
    // writes); anything else that starts with '&' stays as it is.
    static std::string Unescape(std::string_view text);
};

}  // namespace DTools
