#pragma once
// A genre's pattern file: "[kind name]" sections of "key = value" lines. A line that starts
// with white space continues the previous value; "# " starts a comment.
#include <map>
#include <string>
#include <vector>

namespace loopgen {

class Section {
public:
    Section(std::string file, int line, std::string kind, std::string name);

    const std::string& kind() const { return kind_; }
    const std::string& name() const { return name_; }

    bool has(const std::string& key) const;
    std::string text(const std::string& key, const std::string& fallback) const;
    std::string required(const std::string& key) const;
    double number(const std::string& key, double fallback) const;
    // White-space separated numbers; `fallback` when the key is absent.
    std::vector<double> numbers(const std::string& key, const std::vector<double>& fallback) const;
    // The value's first word and the rest, e.g. "drum kick909" for source.
    std::vector<std::string> words(const std::string& key) const;

    void set(const std::string& key, const std::string& value, int line);
    void append(const std::string& value);

    // Every key must have been read by the renderer: an unread one is a typo or a setting that
    // does not apply to this section.
    void checkAllUsed() const;

    [[noreturn]] void fail(const std::string& key, const std::string& message) const;
    [[noreturn]] void failSection(const std::string& message) const;

private:
    struct Setting {
        std::string value;
        int line = 0;
        mutable bool used = false;
    };
    const Setting* find(const std::string& key) const;

    std::string file_;
    int line_;
    std::string kind_;
    std::string name_;
    std::map<std::string, Setting> settings_;
    std::string lastKey_;
};

class PatternFile {
public:
    static PatternFile load(const std::string& path);

    const std::string& path() const { return path_; }
    const std::vector<Section>& sections() const { return sections_; }

private:
    std::string path_;
    std::vector<Section> sections_;
};

}  // namespace loopgen
