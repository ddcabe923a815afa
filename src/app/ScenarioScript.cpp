/*
 * Turns scenario text into a list of checked commands. Parse takes one line at a time: it cuts off
 * the comment, splits the rest into words, looks the name up in the command table, compares the
 * word count with the table and lets checkCommand test the values. The first bad line throws a
 * ScenarioError with its number, and no script is returned. The order matters: splitWords relies
 * on stripComment having refused open quotes, and checkCommand indexes arguments that only the
 * word count has shown to exist.
 */
#include "app/ScenarioScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/core/KeyNames.h"

namespace {

// '\r' counts as blank because getline leaves it at the end of a line with Windows line ends.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line without its comment; quotes protect a '#'.
std::string stripComment(const std::string& line, int number) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\' && i + 1 < line.size()) {
            // Steps over the escaped character, so \" does not close the quote. The quote rules
            // here must match those in splitWords.
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '#' && (i == 0 || isBlank(line[i - 1]))) {
            return line.substr(0, i);
        }
    }
    // A backslash as the last character cannot escape anything, so such a line ends up here with
    // its quote still open.
    if (quoted) throw ScenarioError(number, "unterminated quote");
    return line;
}

struct Word {
    std::string text;
    size_t begin = 0;  // offset of the word in the line
    bool quoted = false;
};

// Quotes may start in the middle of a word and only protect blanks: a"b c"d is the single word ab
// cd. A bare "" is a word too, with empty text, and counts as an argument.
std::vector<Word> splitWords(const std::string& line) {
    std::vector<Word> words;
    size_t i = 0;
    while (true) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i >= line.size()) break;
        Word w;
        // For a quoted word this is the opening quote, so text cut from here still has its quotes.
        w.begin = i;
        while (i < line.size() && !isBlank(line[i])) {
            if (line[i] == '"') {
                w.quoted = true;
                for (++i; i < line.size() && line[i] != '"'; ++i) {
                    if (line[i] == '\\' && i + 1 < line.size()) ++i;
                    w.text += line[i];
                }
                ++i;  // the closing quote
            } else {
                w.text += line[i++];
            }
        }
        words.push_back(std::move(w));
    }
    return words;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Argument counts per command: minimum and maximum words after the name (-1: any).
struct Arity {
    // Both limits are inclusive. Where max is -1 the command takes free text with blanks in it,
    // which Parse keeps whole in `rest`.
    int min;
    int max;
    const char* usage;
};

const std::map<std::string, Arity>& commandTable() {
    static const std::map<std::string, Arity> table{
        {"frames", {1, 1, "frames N"}},
        {"wait", {1, 1, "wait SECONDS"}},
        {"tap", {1, 1, "tap PATH"}},
        {"touch", {2, 4, "touch down|move ID X Y, touch up|cancel ID"}},
        {"drag", {3, 4, "drag PATH DX DY [FRAMES]"}},
        {"slider", {2, 2, "slider PATH VALUE"}},
        {"key", {1, 1, "key back|NAME"}},
        {"resize", {2, 2, "resize WIDTH HEIGHT"}},
        {"dump", {1, -1, "dump FILE"}},
        {"screenshot", {1, -1, "screenshot FILE"}},
        {"expect", {2, 2, "expect PATH active|inactive"}},
        {"expect-log", {1, -1, "expect-log TEXT"}},
        {"expect-no-log", {1, -1, "expect-no-log TEXT"}},
        {"expect-value", {3, -1, "expect-value PATH FIELD VALUE"}},
        {"expect-scene", {1, 1, "expect-scene NAME|INDEX"}},
        {"set-pref", {2, 2, "set-pref KEY VALUE"}},
        {"log", {1, -1, "log TEXT"}},
        {"quit", {0, 0, "quit"}},
    };
    return table;
}

// A command that would run longer than a script can sensibly wait for is refused up front.
void checkDuration(const ScenarioCommand& c, double frames, int fps) {
    // Computed in double, so a high frame rate cannot overflow. At 60 fps the limit is 216000
    // frames: "wait 3600" just passes, "wait 3601" gives 216060 and is refused.
    const double maxFrames = static_cast<double>(ScenarioScript::kMaxCommandSeconds) * fps;
    if (frames <= maxFrames) return;
    const std::string limit = c.name == "wait"
                                  ? std::to_string(ScenarioScript::kMaxCommandSeconds) + " s"
                                  : std::to_string(static_cast<long long>(maxFrames)) + " frames at " +
                                        std::to_string(fps) + " fps";
    throw ScenarioError(c.line, c.name + ": one command runs at most an hour (" + limit + "), got " + c.args.back());
}

// Tests the values of commands whose arguments have a fixed form; the others pass with the word
// count alone. Numbers are parsed for the exception only and the results are dropped, as the
// command keeps its words.
void checkCommand(const ScenarioCommand& c, int fps) {
    const auto& a = c.args;
    if (c.name == "frames") {
        const int frames = ScenarioScript::ParseInt(a[0], c.line, "frame count");
        if (frames < 0) throw ScenarioError(c.line, "frames: the count must not be negative");
        checkDuration(c, frames, fps);
    } else if (c.name == "wait") {
        const float seconds = ScenarioScript::ParseFloat(a[0], c.line, "seconds");
        if (seconds < 0) throw ScenarioError(c.line, "wait: the time must not be negative");
        checkDuration(c, static_cast<double>(seconds) * fps, fps);
    } else if (c.name == "touch") {
        const std::string& phase = a[0];
        const bool positioned = phase == "down" || phase == "move";
        if (!positioned && phase != "up" && phase != "cancel")
            throw ScenarioError(c.line, "touch: expected down, move, up or cancel, got '" + phase + "'");
        // The table can only say 2 to 4 words for touch. The phase decides the exact number: "down
        // 1 100 200" has four, "up 1" has two, and three is wrong for either.
        if (a.size() != (positioned ? 4u : 2u))
            throw ScenarioError(c.line, positioned ? "usage: touch " + phase + " ID X Y" : "usage: touch " + phase + " ID");
        if (ScenarioScript::ParseInt(a[1], c.line, "finger id") < 0)
            throw ScenarioError(c.line, "touch: the finger id must not be negative");
        if (positioned) {
            ScenarioScript::ParseFloat(a[2], c.line, "x");
            ScenarioScript::ParseFloat(a[3], c.line, "y");
        }
    } else if (c.name == "drag") {
        ScenarioScript::ParseFloat(a[1], c.line, "dx");
        ScenarioScript::ParseFloat(a[2], c.line, "dy");
        // Without a frame count there is no duration to check here.
        if (a.size() == 4) {
            const int frames = ScenarioScript::ParseInt(a[3], c.line, "frame count");
            if (frames < 1) throw ScenarioError(c.line, "drag: at least one frame of movement");
            checkDuration(c, frames, fps);
        }
    } else if (c.name == "slider") {
        ScenarioScript::ParseFloat(a[1], c.line, "slider value");
    } else if (c.name == "resize") {
        for (int i = 0; i < 2; ++i)
            if (const int side = ScenarioScript::ParseInt(a[i], c.line, "window size"); side < 1 || side > 16384)
                throw ScenarioError(c.line, "resize: each side from 1 to 16384 pixels, got " + a[i]);
    } else if (c.name == "key") {
        if (a[0] != "back" && !engine::IsKeyName(a[0]))
            throw ScenarioError(c.line, "key: 'back' or a key name (a, 1, f1, left, question, ...), got '" + a[0] + "'");
    } else if (c.name == "expect") {
        if (a[1] != "active" && a[1] != "inactive")
            throw ScenarioError(c.line, "expect: expected 'active' or 'inactive', got '" + a[1] + "'");
    }
}

}  // namespace

int ScenarioScript::ParseInt(const std::string& word, int line, const char* what) {
    char* end = nullptr;
    errno = 0;
    // strtol sets errno only on failure, hence the reset before it. `end` must reach the end of
    // the word, which refuses "12x". An empty word would pass that test, so it is checked
    // separately. The limit of one billion either way keeps the cast to int lossless.
    const long value = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || errno == ERANGE || value < -1000000000L || value > 1000000000L)
        throw ScenarioError(line, std::string("expected a whole number (") + what + "), got '" + word + "'");
    return static_cast<int>(value);
}

float ScenarioScript::ParseFloat(const std::string& word, int line, const char* what) {
    char* end = nullptr;
    // Too large a number comes back as infinity, so the isfinite test refuses "1e99" along with
    // "inf" and "nan".
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value))
        throw ScenarioError(line, std::string("expected a number (") + what + "), got '" + word + "'");
    return value;
}

ScenarioScript ScenarioScript::Parse(const std::string& source, int fps) {
    ScenarioScript script;
    std::istringstream in(source);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Lines are counted before blank and comment lines are skipped, so `number` matches what
        // an editor shows.
        const std::string line = stripComment(raw, number);
        std::vector<Word> words = splitWords(line);
        if (words.empty()) continue;

        ScenarioCommand command;
        command.line = number;
        command.name = words[0].text;
        const auto& table = commandTable();
        auto it = table.find(command.name);
        // A command name in quotes is refused even if it is spelled correctly.
        if (words[0].quoted || it == table.end()) throw ScenarioError(number, "unknown command '" + command.name + "'");
        for (size_t i = 1; i < words.size(); ++i) {
            command.args.push_back(words[i].text);
            command.quoted.push_back(words[i].quoted);
        }
        // Builds one tail per argument. For expect-value A text "b c" the last tail is b c without
        // quotes, while the one before it is text "b c" with them, because it covers more than one
        // word. trim removes the blanks left in front of a removed comment.
        for (size_t i = 1; i < words.size(); ++i)
            command.rest.push_back(i + 1 == words.size() && words[i].quoted ? words[i].text
                                                                             : trim(line.substr(words[i].begin)));
        // text() reads the first element, so a command without arguments, such as quit, needs an
        // empty one.
        if (command.rest.empty()) command.rest.emplace_back();

        const Arity& arity = it->second;
        const int count = static_cast<int>(command.args.size());
        if (count < arity.min || (arity.max >= 0 && count > arity.max))
            throw ScenarioError(number, std::string("usage: ") + arity.usage);
        checkCommand(command, fps);
        script.commands_.push_back(std::move(command));
    }
    return script;
}
