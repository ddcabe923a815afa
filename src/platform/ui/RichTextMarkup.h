#pragma once
// The markup of rich-text labels: colour tags `<#rrggbb>` or `<color=#rrggbb>` (also 3, 4 and
// 8 hex digits, with or without quotes) closed by `</color>`, and link tags `<link=ID>` (or
// `<link="ID">`) closed by `</link>`. Tags nest. Anything else that looks like a tag, and a
// closing tag with nothing open, stays in the text as written. Between `<noparse>` and
// `</noparse>` (or the end) everything is text: Escape() uses it to show any text literally.

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderTypes.h"

namespace engine {

struct RichTextRun {
    std::string text;
    bool hasColor = false;  // false: the label's own colour
    Color color;
    int link = -1;  // index into links, -1: not in a link
};

struct RichTextLink {
    std::string id;    // between "<link=" and ">"
    std::string text;  // the visible text inside the link
};

struct RichTextMarkup {
    std::vector<RichTextRun> runs;  // consecutive text with the same colour and link
    std::vector<RichTextLink> links;
    std::string plainText;  // the text without tags

    static RichTextMarkup Parse(std::string_view markup);
    // Markup that shows `text` exactly as it is, whatever tags it seems to hold.
    static std::string Escape(std::string_view text);
    // "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (the '#' may be missing); false if malformed.
    static bool ParseHexColor(std::string_view hex, Color& out);
};

}  // namespace engine
