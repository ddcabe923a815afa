/*
 * Sends each message, under one mutex, to stderr, to an optional size-limited file and to a
 * bounded in-memory record. Write does the work behind the level methods, and OpenFile chooses the
 * file that rotate later swaps out. LogCapture remembers a position in the record and reads the
 * lines from there on.
 */
#include "platform/core/Log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string filePath;
    size_t fileBytes = 0;                        // size of the open file
    size_t fileLimit = Log::kDefaultFileLimit;   // rotate when a line would pass it
    bool toStderr = true;
    std::vector<std::string> lines;  // the in-memory record
    // Parallel to lines: both are appended and trimmed together, so an index means the same line
    // in each.
    std::vector<LogLevel> levels;    // the level of each recorded line
    int dropped = 0;                 // lines that fell off the front of the record
    int fileError = 0;               // errno of the last failed write to the file, else 0
};

// Built on the first call, so code that logs during static initialization elsewhere still finds a
// ready state.
LogState& state() {
    static LogState s;
    return s;
}

constexpr size_t kRecordLimit = 20000;

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "";
}

// The file grows to the limit, then becomes "<path>.1" (replacing an older one) and a new one
// starts: at most about twice the limit on disk. Called with the mutex held.
void rotate(LogState& s) {
    // Closing first flushes buffered bytes into the old file. If the reopening below fails, file
    // stays null and later lines skip it.
    if (s.file) std::fclose(s.file);
    std::error_code ec;
    std::filesystem::rename(s.filePath, s.filePath + ".1", ec);
    // Where the old file cannot be renamed it is started over: the cap holds either way.
    s.file = std::fopen(s.filePath.c_str(), "w");
    s.fileBytes = 0;
}

std::string timestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

void Log::Debug(const std::string& message) { Write(LogLevel::Debug, message); }
void Log::Warning(const std::string& message) { Write(LogLevel::Warning, message); }
void Log::Error(const std::string& message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, const std::string& message) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.toStderr) std::fprintf(stderr, "%s: %s\n", levelName(level), message.c_str());
    if (s.file) {
        const std::string line = timestamp() + " " + levelName(level) + ": " + message + "\n";
        // A line that lands exactly on the limit still fits: with a limit of 100, 80 bytes plus 20
        // stay, 81 plus 20 rotate. An empty file is not rotated, so an overlong line is written
        // whole.
        if (s.fileBytes > 0 && s.fileBytes + line.size() > s.fileLimit) rotate(s);
        if (s.file) {
            errno = 0;
            const bool written = std::fwrite(line.data(), 1, line.size(), s.file) == line.size() &&
                                 std::fflush(s.file) == 0;  // a crash must not lose the lines before it
            // errno was zeroed first because a successful call need not reset it; EIO stands in
            // when a failure sets none. A later successful write clears the error again.
            s.fileError = written ? 0 : (errno ? errno : EIO);
            if (!written) std::clearerr(s.file);
            s.fileBytes += line.size();
        }
    }
    // Dropping half at once keeps the costly front erase rare: at 20000 lines the oldest 10000 go,
    // and dropped grows by 10000 so that LineCount does not fall.
    if (s.lines.size() >= kRecordLimit) {
        s.lines.erase(s.lines.begin(), s.lines.begin() + kRecordLimit / 2);
        s.levels.erase(s.levels.begin(), s.levels.begin() + kRecordLimit / 2);
        s.dropped += static_cast<int>(kRecordLimit / 2);
    }
    s.lines.push_back(message);
    s.levels.push_back(level);
}

bool Log::OpenFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.filePath = path;
    s.fileBytes = 0;
    s.fileError = 0;
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    if (!s.file) return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    s.fileBytes = ec ? 0 : static_cast<size_t>(size);
    // Append mode keeps earlier content, so the file may already be full. rotate can leave file
    // null, hence the check after it.
    if (s.fileBytes >= s.fileLimit) rotate(s);
    return s.file != nullptr;
}

void Log::SetFileLimit(size_t bytes) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.fileLimit = bytes;
}

void Log::CloseFile() { OpenFile(""); }

std::string Log::FileProblem() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.fileError ? std::strerror(s.fileError) : "";
}

void Log::SetStderr(bool enabled) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.toStderr = enabled;
}

std::vector<std::string> Log::Lines() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.lines;
}

std::vector<std::string> Log::PrintedLines() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out;
    out.reserve(s.lines.size());
    for (size_t i = 0; i < s.lines.size(); ++i) out.push_back(std::string(levelName(s.levels[i])) + ": " + s.lines[i]);
    return out;
}

int Log::LineCount() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.dropped + static_cast<int>(s.lines.size());
}

bool Log::Contains(const std::string& text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    for (auto& line : s.lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

LogCapture::LogCapture() : start_(Log::LineCount()) {}
LogCapture::~LogCapture() = default;

std::vector<std::string> LogCapture::lines() const {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out;
    // start_ also counts lines that have since been dropped, so they are subtracted to get an
    // index: a start of 15000 with 10000 dropped reads from 5000. A negative result means the
    // first captured lines are gone.
    const int first = start_ - s.dropped;
    for (int i = first < 0 ? 0 : first; i < static_cast<int>(s.lines.size()); ++i)
        out.push_back(s.lines[static_cast<size_t>(i)]);
    return out;
}

bool LogCapture::contains(const std::string& text) const {
    // lines() locks the mutex itself and returns a copy; holding the non-recursive mutex here as
    // well would deadlock.
    for (auto& line : lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
