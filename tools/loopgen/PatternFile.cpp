/*
 * Parses a line-based text file into an ordered list of sections and hands out typed values from
 * them. Loading keeps values as plain text in one map per section; conversion to numbers or words
 * waits until a caller asks, so a malformed number surfaces only at that read. Lookups mark their
 * key as read, and the check for unread keys therefore has to run after the last read. Errors are
 * thrown as std::runtime_error, with the file and, once it is open, the line in front.
 */
#include "PatternFile.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace loopgen {

namespace {

std::string trim(const std::string& s)
{
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// A comment is a "#" that starts a line or stands alone after white space; "F#" and "#4" stay.
std::string stripComment(const std::string& raw)
{
    // In "key = F# # minor" the first "#" follows a letter and stays, the second stands alone and
    // cuts the line there. A "#" that comes first on its line starts a comment even when glued to
    // a word, so a continuation line beginning with "#4" is dropped while "1 #4" is kept.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '#')
            continue;
        const bool startsWord = i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t';
        const bool endsWord = i + 1 == raw.size() || raw[i + 1] == ' ' || raw[i + 1] == '\t';
        if (startsWord && (endsWord || raw.find_first_not_of(" \t") == i))
            return raw.substr(0, i);
    }
    return raw;
}

std::string location(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

}  // namespace

Section::Section(std::string file, int line, std::string kind, std::string name)
    : file_(std::move(file)), line_(line), kind_(std::move(kind)), name_(std::move(name))
{
}

// Marks the key as read for checkAllUsed(); `used` is mutable so that the const getters can do
// this. Even has() counts as a read.
const Section::Setting* Section::find(const std::string& key) const
{
    const auto it = settings_.find(key);
    if (it == settings_.end())
        return nullptr;
    it->second.used = true;
    return &it->second;
}

bool Section::has(const std::string& key) const { return find(key) != nullptr; }

std::string Section::text(const std::string& key, const std::string& fallback) const
{
    const Setting* s = find(key);
    return s ? s->value : fallback;
}

std::string Section::required(const std::string& key) const
{
    const Setting* s = find(key);
    if (!s)
        failSection("missing setting '" + key + "'");
    return s->value;
}

double Section::number(const std::string& key, double fallback) const
{
    const Setting* s = find(key);
    if (!s)
        return fallback;
    std::istringstream in(s->value);
    double value = 0.0;
    std::string rest;
    // The second extraction has to fail: "120 bpm" leaves "bpm" in `rest` and is rejected. An
    // empty value already fails the first one.
    if (!(in >> value) || (in >> rest))
        fail(key, "expected one number, got '" + s->value + "'");
    return value;
}

// A key that is present with an empty value gives an empty vector, not the fallback.
std::vector<double> Section::numbers(const std::string& key, const std::vector<double>& fallback) const
{
    const Setting* s = find(key);
    if (!s)
        return fallback;
    std::istringstream in(s->value);
    std::vector<double> values;
    std::string word;
    while (in >> word) {
        try {
            std::size_t used = 0;
            values.push_back(std::stod(word, &used));
            // stod stops quietly at the first character it cannot use: "3x" gives used = 1 against
            // a size of 2. This throw lands in the same catch as stod's own errors.
            if (used != word.size())
                throw std::invalid_argument(word);
        } catch (const std::exception&) {
            fail(key, "expected numbers, got '" + word + "'");
        }
    }
    return values;
}

std::vector<std::string> Section::words(const std::string& key) const
{
    std::istringstream in(text(key, ""));
    std::vector<std::string> result;
    std::string word;
    while (in >> word)
        result.push_back(word);
    return result;
}

void Section::set(const std::string& key, const std::string& value, int line)
{
    if (settings_.count(key))
        throw std::runtime_error(location(file_, line) + "'" + key + "' is set twice in [" + kind_ +
                                 " " + name_ + "]");
    settings_[key] = Setting{value, line, false};
    lastKey_ = key;
}

void Section::append(const std::string& value)
{
    // The space keeps the last word of one line apart from the first of the next. Needs an earlier
    // set(): with lastKey_ still empty, the lookup would create a setting under an empty key.
    // load() guards this with canContinue.
    settings_[lastKey_].value += " " + value;
}

void Section::checkAllUsed() const
{
    // The map runs in key order, so of several unread keys the alphabetically first is reported,
    // not the first in the file.
    for (const auto& [key, setting] : settings_) {
        if (!setting.used)
            throw std::runtime_error(location(file_, setting.line) + "'" + key +
                                     "' does not apply to [" + kind_ + " " + name_ + "]");
    }
}

void Section::fail(const std::string& key, const std::string& message) const
{
    // A continued value is reported at the line where its key stands; an absent key falls back to
    // the section header's line.
    const auto it = settings_.find(key);
    const int line = it == settings_.end() ? line_ : it->second.line;
    throw std::runtime_error(location(file_, line) + key + ": " + message);
}

void Section::failSection(const std::string& message) const
{
    throw std::runtime_error(location(file_, line_) + "[" + kind_ + " " + name_ + "]: " + message);
}

PatternFile PatternFile::load(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(path + ": cannot open the pattern file");
    PatternFile file;
    file.path_ = path;
    std::string raw;
    int lineNumber = 0;
    bool canContinue = false;
    while (std::getline(in, raw)) {
        ++lineNumber;
        const std::string line = trim(stripComment(raw));
        // Blank and comment lines leave canContinue as it is, so a continued value may run on
        // after them.
        if (line.empty())
            continue;
        const bool indented = raw[0] == ' ' || raw[0] == '\t';
        // Tested before continuation, so an indented line that starts with "[" opens a section
        // too.
        if (line.front() == '[') {
            if (line.back() != ']')
                throw std::runtime_error(location(path, lineNumber) + "a section header ends with ']'");
            std::istringstream header(line.substr(1, line.size() - 2));
            std::string kind, name, extra;
            header >> kind >> name;
            if (kind.empty() || (header >> extra))
                throw std::runtime_error(location(path, lineNumber) + "expected [kind] or [kind name]");
            file.sections_.emplace_back(path, lineNumber, kind, name);
            canContinue = false;
            continue;
        }
        if (file.sections_.empty())
            throw std::runtime_error(location(path, lineNumber) + "a setting before the first section");
        if (indented && canContinue) {
            file.sections_.back().append(line);
            continue;
        }
        // Splits at the first "=" only: "a = b=c" gives key "a" and value "b=c". An indented line
        // directly after a header also ends up here, as an ordinary setting.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error(location(path, lineNumber) + "expected 'key = value'");
        const std::string key = trim(line.substr(0, eq));
        if (key.empty())
            throw std::runtime_error(location(path, lineNumber) + "a setting without a key");
        file.sections_.back().set(key, trim(line.substr(eq + 1)), lineNumber);
        canContinue = true;
    }
    return file;
}

}  // namespace loopgen
