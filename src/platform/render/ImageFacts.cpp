#include "platform/render/ImageFacts.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One attribute of a tag: name and value (without the quotes).
struct Attribute {
    std::string_view name;
    std::string_view value;
};

// Reads the attributes of the tag whose name ends at `at`, up to its '>'. Calls fn for each;
// returns the index after the tag, or npos when the tag never closes.
template <class Fn>
std::size_t readAttributes(std::string_view text, std::size_t at, Fn&& fn) {
    const std::size_t n = text.size();
    while (at < n) {
        while (at < n && isSpace(text[at])) ++at;
        if (at >= n) break;
        if (text[at] == '>') return at + 1;
        if (text[at] == '/') {
            ++at;
            continue;
        }
        const std::size_t nameStart = at;
        while (at < n && !isSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
        const std::string_view name = text.substr(nameStart, at - nameStart);
        while (at < n && isSpace(text[at])) ++at;
        if (at >= n || text[at] != '=') continue;  // a name without a value
        ++at;
        while (at < n && isSpace(text[at])) ++at;
        if (at >= n || (text[at] != '"' && text[at] != '\'')) continue;
        const char quote = text[at++];
        const std::size_t close = text.find(quote, at);
        if (close == std::string_view::npos) return std::string_view::npos;
        fn(Attribute{name, text.substr(at, close - at)});
        at = close + 1;
    }
    return std::string_view::npos;
}

// The number at the start of `s` (after spaces), and the rest after it; false if none.
bool leadingNumber(std::string_view s, double& value, std::string_view& rest) {
    std::size_t i = 0;
    while (i < s.size() && (isSpace(s[i]) || s[i] == ',')) ++i;
    char buffer[64];
    std::size_t len = 0;
    while (i + len < s.size() && len + 1 < sizeof buffer &&
           (isDigit(s[i + len]) || std::strchr("+-.eE", s[i + len]) != nullptr))
        ++len;
    if (len == 0) return false;
    std::memcpy(buffer, s.data() + i, len);
    buffer[len] = '\0';
    char* end = nullptr;
    value = std::strtod(buffer, &end);
    if (end == buffer) return false;
    rest = s.substr(i + static_cast<std::size_t>(end - buffer));
    return true;
}

// A root length in pixels as the rasteriser converts it (96 dots per inch); 0 for a
// percentage or nothing usable (the rasteriser then takes the view box's), -1 for a unit not
// converted here (the file is decoded to learn its size).
double rootLength(std::string_view value) {
    double number = 0;
    std::string_view unit;
    if (!leadingNumber(value, number, unit) || !std::isfinite(number) || number <= 0) return 0;
    while (!unit.empty() && isSpace(unit.back())) unit.remove_suffix(1);
    if (unit == "%") return 0;
    if (unit.empty() || unit == "px") return number;
    if (unit == "pt") return number / 72.0 * 96.0;
    if (unit == "pc") return number / 6.0 * 96.0;
    if (unit == "mm") return number / 25.4 * 96.0;
    if (unit == "cm") return number / 2.54 * 96.0;
    if (unit == "in") return number * 96.0;
    return -1;
}

// Attributes whose values are names, not numbers.
bool isNameAttribute(std::string_view name) {
    return name == "id" || name == "class" || name == "href" || name == "xlink:href";
}

// The first number in an attribute value that is not finite or lies beyond the limit, as
// written; empty when every number is fine. Colours (#rrggbb) are not numbers.
std::string_view outOfRange(std::string_view value) {
    const std::size_t n = value.size();
    for (std::size_t i = 0; i < n;) {
        const char c = value[i];
        if (c == '#') {
            ++i;
            while (i < n && std::isxdigit(static_cast<unsigned char>(value[i]))) ++i;
            continue;
        }
        const bool starts = isDigit(c) || (c == '.' && i + 1 < n && isDigit(value[i + 1]));
        if (!starts) {
            ++i;
            continue;
        }
        std::size_t begin = i;
        if (begin > 0 && (value[begin - 1] == '-' || value[begin - 1] == '+')) --begin;
        double number = 0;
        std::string_view rest;
        if (!leadingNumber(value.substr(begin), number, rest)) {
            ++i;
            continue;
        }
        const std::size_t end = n - rest.size();
        if (!std::isfinite(number) || std::fabs(number) > ImageFacts::kMaxSvgNumber) {
            std::size_t shown = end;
            while (shown < n && (std::isalpha(static_cast<unsigned char>(value[shown])) || value[shown] == '%')) ++shown;
            return value.substr(begin, shown - begin);
        }
        i = std::max(end, i + 1);
    }
    return {};
}

}  // namespace

ImageFacts ImageFacts::OfSvg(std::string_view text) {
    ImageFacts facts;
    double width = 0, height = 0, viewWidth = 0, viewHeight = 0;
    bool sawRoot = false;
    const std::size_t n = text.size();
    std::size_t at = 0;
    while (facts.fault.empty() && (at = text.find('<', at)) != std::string_view::npos) {
        ++at;
        if (text.substr(at, 3) == "!--") {  // a comment
            const std::size_t end = text.find("-->", at + 3);
            if (end == std::string_view::npos) break;
            at = end + 3;
            continue;
        }
        if (at < n && (text[at] == '!' || text[at] == '?' || text[at] == '/')) continue;  // declarations, ends
        const std::size_t nameStart = at;
        while (at < n && !isSpace(text[at]) && text[at] != '>' && text[at] != '/') ++at;
        const bool root = !sawRoot && text.substr(nameStart, at - nameStart) == "svg";
        sawRoot = sawRoot || root;
        at = readAttributes(text, at, [&](const Attribute& a) {
            if (!facts.fault.empty()) return;
            if (!isNameAttribute(a.name)) {
                const std::string_view bad = outOfRange(a.value);
                if (!bad.empty()) {
                    facts.fault = "it holds a number out of range: " + std::string(a.name) + "=\"" +
                                  std::string(a.value.substr(0, 48)) + "\"";
                    return;
                }
            }
            if (!root) return;
            if (a.name == "width") width = rootLength(a.value);
            if (a.name == "height") height = rootLength(a.value);
            if (a.name == "viewBox") {
                double v[4];
                std::string_view rest = a.value;
                int count = 0;
                while (count < 4 && leadingNumber(rest, v[count], rest)) ++count;
                if (count == 4 && v[2] > 0 && v[3] > 0) {
                    viewWidth = v[2];
                    viewHeight = v[3];
                }
            }
        });
        if (at == std::string_view::npos) break;
    }
    if (!facts.fault.empty()) return facts;
    if (!sawRoot) {
        facts.fault = "it is not an SVG drawing (no <svg> element)";
        return facts;
    }
    // The rasteriser's own rule: a declared length, else the view box's.
    const double w = width > 0 ? width : viewWidth;
    const double h = height > 0 ? height : viewHeight;
    if (width >= 0 && height >= 0 && w >= 1 && h >= 1 && w <= kMaxSvgNumber && h <= kMaxSvgNumber) {
        facts.width = static_cast<int>(static_cast<float>(w));
        facts.height = static_cast<int>(static_cast<float>(h));
    }
    return facts;
}

ImageFacts ImageFacts::OfPng(std::string_view bytes) {
    ImageFacts facts;
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (bytes.size() < 24 || bytes.substr(0, 8) != std::string_view(kSignature, 8) || bytes.substr(12, 4) != "IHDR") {
        facts.fault = "it is not a PNG image";
        return facts;
    }
    auto big = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const std::uint32_t w = big(16), h = big(20);
    if (w > 0 && h > 0 && w <= 1u << 16 && h <= 1u << 16) {
        facts.width = static_cast<int>(w);
        facts.height = static_cast<int>(h);
    }
    return facts;
}

}  // namespace engine
