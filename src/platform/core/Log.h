#pragma once
// Debug, warning and error lines: to stderr, to the log file, and to an in-memory record that
// tests and the scenario runner read. Thread-safe (never used on the audio thread).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Warning, Error };

class Log {
public:
    static void Debug(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    // Appends to this file from now on (empty: no file). Returns false if it cannot be opened.
    // A file that reaches the size limit (at opening or while writing) is renamed to
    // "<path>.1", replacing the previous one, and a fresh file starts.
    static bool OpenFile(const std::string& path);
    static constexpr size_t kDefaultFileLimit = size_t{4} << 20;
    static void SetFileLimit(size_t bytes);
    static void CloseFile();
    // Why the last line did not reach the log file ("" while it did), e.g. a full disk.
    static std::string FileProblem();
    static void SetStderr(bool enabled);

    // Lines written so far (message text only), and their count.
    static std::vector<std::string> Lines();
    // The same lines as printed, with their level: "error: ...", "warning: ...", "debug: ...".
    static std::vector<std::string> PrintedLines();
    static int LineCount();
    static bool Contains(const std::string& text);
};

// Collects the lines written while it lives (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;

private:
    int start_;
};

}  // namespace engine
