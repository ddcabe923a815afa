/*
 * Converts text to its escaped form and back, each in a single left-to-right pass, so Unescape
 * restores exactly what Escape was given.
 */
#include "localization/XmlText.h"

namespace DTools {

std::string XmlText::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // An '&' that already starts a reference is escaped as well: "&lt;" becomes "&amp;lt;".
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string XmlText::Unescape(std::string_view text) {
    struct Entity {
        std::string_view name;
        char c;
    };
    static constexpr Entity kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool decoded = false;
        if (text[i] == '&')
            for (const Entity& e : kEntities)
                if (text.substr(i, e.name.size()) == e.name) {
                    out += e.c;
                    // Skipping the whole reference keeps its result from being decoded again:
                    // "&amp;lt;" gives "&lt;", not '<'.
                    i += e.name.size();
                    decoded = true;
                    break;
                }
        if (!decoded) out += text[i++];
    }
    return out;
}

}  // namespace DTools
