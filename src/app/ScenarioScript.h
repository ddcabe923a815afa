#pragma once
// A scenario file, read and checked before anything runs: one command a line, '#' starts a
// comment (at the start of a line or after a blank; quote a text that holds one), blank lines
// are ignored, words may be quoted with double quotes ("a b", \" and \\ inside).

#include <stdexcept>
#include <string>
#include <vector>

struct ScenarioCommand {
    int line = 0;
    std::string name;               // "frames", "tap", "touch", ...
    std::vector<std::string> args;  // the words after the name, unquoted
    std::vector<bool> quoted;       // per word: it was written in quotes
    // The rest of the line from argument i on, unquoted when it is a single quoted word.
    std::vector<std::string> rest;
    const std::string& text() const { return rest.front(); }  // everything after the name
};

// A malformed line: where and why.
class ScenarioError : public std::runtime_error {
public:
    ScenarioError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

class ScenarioScript {
public:
    // Throws ScenarioError for an unknown command or a line that doesn't fit its command.
    // `fps` is the headless frame rate the script will run at: no command may run more than
    // kMaxCommandSeconds of program time.
    static ScenarioScript Parse(const std::string& source, int fps = 60);
    static constexpr int kMaxCommandSeconds = 3600;

    const std::vector<ScenarioCommand>& commands() const { return commands_; }

    // Number parsing shared with the runner; throw ScenarioError on bad input.
    static int ParseInt(const std::string& word, int line, const char* what);
    static float ParseFloat(const std::string& word, int line, const char* what);

private:
    std::vector<ScenarioCommand> commands_;
};
