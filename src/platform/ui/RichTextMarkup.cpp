/*
 * Turns a tagged string into runs that each have one colour and one link, in a single pass from
 * left to right. Parse finds the tags and hands the text between them to Builder, which gives it
 * the innermost open colour and link. Text must be handed over before its following tag is
 * applied, since the tag changes the state for what comes next. Tags that Builder refuses stay in
 * the output as text.
 */
#include "platform/ui/RichTextMarkup.h"

namespace engine {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view unquote(std::string_view v) {
    // Quotes go only as a matching pair; a single quote character alone is kept.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

class Builder {
public:
    explicit Builder(RichTextMarkup& out) : out_(out) {}

    void Text(std::string_view text) {
        if (text.empty()) return;
        const bool hasColor = !colors_.empty();
        const Color color = hasColor ? colors_.back() : Color::White();
        const int link = links_.empty() ? -1 : links_.back();
        // Text in the same state joins the last run, so a refused tag or a literal section does
        // not split it. A change of colour or link starts a new run.
        if (out_.runs.empty() || out_.runs.back().hasColor != hasColor || out_.runs.back().link != link ||
            (hasColor && !(out_.runs.back().color == color))) {
            out_.runs.push_back(RichTextRun{{}, hasColor, color, link});
        }
        out_.runs.back().text.append(text);
        // Inside nested links, the text counts for the innermost one alone.
        if (link >= 0) out_.links[static_cast<size_t>(link)].text.append(text);
        out_.plainText.append(text);
    }

    // Applies a tag; false when it is not one of ours (it then stays as text).
    bool Tag(std::string_view tag) {
        Color color;
        if (!tag.empty() && tag.front() == '#') {
            if (!RichTextMarkup::ParseHexColor(tag, color)) return false;
            colors_.push_back(color);
            return true;
        }
        if (startsWith(tag, "color=")) {
            if (!RichTextMarkup::ParseHexColor(unquote(tag.substr(6)), color)) return false;
            colors_.push_back(color);
            return true;
        }
        if (tag == "/color") {
            // Closes either form of colour tag, as both share one stack. With nothing open, the
            // tag is refused and shows as text.
            if (colors_.empty()) return false;
            colors_.pop_back();
            return true;
        }
        if (startsWith(tag, "link=")) {
            // The size before the append is the new link's index: with two links present, it is 2.
            links_.push_back(static_cast<int>(out_.links.size()));
            out_.links.push_back(RichTextLink{std::string(unquote(tag.substr(5))), {}});
            return true;
        }
        if (tag == "/link") {
            if (links_.empty()) return false;
            links_.pop_back();
            return true;
        }
        return false;
    }

private:
    RichTextMarkup& out_;
    std::vector<Color> colors_;
    std::vector<int> links_;
};

}  // namespace

bool RichTextMarkup::ParseHexColor(std::string_view hex, Color& out) {
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    int d[8];
    // Reads at most eight digits to stay inside d; longer input is then rejected by its size in
    // the switch.
    for (size_t i = 0; i < hex.size() && i < 8; ++i)
        if ((d[i] = hexDigit(hex[i])) < 0) return false;
    // Alpha stays 1 when the input has three or six digits.
    float ch[4] = {1, 1, 1, 1};
    switch (hex.size()) {
    case 3:
    case 4:
        // One digit stands for a doubled one: 8 gives 8 × 17 = 136, the same as hex 88.
        for (size_t i = 0; i < hex.size(); ++i) ch[i] = static_cast<float>(d[i] * 17) / 255.0f;
        break;
    case 6:
    case 8:
        for (size_t i = 0; i < hex.size() / 2; ++i) ch[i] = static_cast<float>(d[2 * i] * 16 + d[2 * i + 1]) / 255.0f;
        break;
    default:
        return false;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

std::string RichTextMarkup::Escape(std::string_view text) {
    // Every '<' alone in a literal section: no text can close the section early.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "<noparse><</noparse>";
        else
            out += c;
    }
    return out;
}

RichTextMarkup RichTextMarkup::Parse(std::string_view markup) {
    RichTextMarkup out;
    Builder builder(out);
    size_t textStart = 0;
    size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] != '<') {
            ++i;
            continue;
        }
        const size_t close = markup.find('>', i + 1);
        if (close == std::string_view::npos) break;
        const size_t nextOpen = markup.find('<', i + 1);
        // Without another '<', nextOpen is npos, which is larger than close, so the tag stands.
        // Otherwise textStart stays put and the skipped characters go out with later text.
        if (nextOpen < close) {  // "a < b <#f00>": the first '<' is text
            i = nextOpen;
            continue;
        }
        std::string_view tag = markup.substr(i + 1, close - i - 1);
        // Text up to the tag belongs to the state before it; a tag that is not ours stays text.
        builder.Text(markup.substr(textStart, i - textStart));
        textStart = i;
        if (tag == "noparse") {
            constexpr std::string_view kEnd = "</noparse>";
            const size_t end = markup.find(kEnd, close + 1);
            // A section that is never closed runs to the end of the markup, and parsing stops
            // there.
            builder.Text(markup.substr(close + 1, end == std::string_view::npos ? end : end - close - 1));
            if (end == std::string_view::npos) return out;
            i = textStart = end + kEnd.size();
            continue;
        }
        if (builder.Tag(tag)) {
            textStart = close + 1;
            i = close + 1;
        } else {
            // textStart still points at the refused tag's '<', so the whole tag goes out with the
            // text after it.
            i = i + 1;
        }
    }
    // Hands over what is left, including an unclosed '<' that ended the loop.
    builder.Text(markup.substr(textStart));
    return out;
}

}  // namespace engine
