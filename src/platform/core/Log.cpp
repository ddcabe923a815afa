#include "platform/core/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace engine {

namespace {

struct LogState {
    std::mutex mutex;
    std::FILE* file = nullptr;
    bool toStderr = true;
    std::vector<std::string> lines;  // the in-memory record
    std::vector<LogLevel> levels;    // the level of each recorded line
    int dropped = 0;                 // lines that fell off the front of the record
};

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
        std::fprintf(s.file, "%s %s: %s\n", timestamp().c_str(), levelName(level), message.c_str());
        std::fflush(s.file);  // a crash must not lose the lines before it
    }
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
    s.file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    return path.empty() || s.file != nullptr;
}

void Log::CloseFile() { OpenFile(""); }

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

void Log::ClearRecord() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
    s.levels.clear();
    s.dropped = 0;
}

LogCapture::LogCapture() : start_(Log::LineCount()) {}
LogCapture::~LogCapture() = default;

std::vector<std::string> LogCapture::lines() const {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out;
    const int first = start_ - s.dropped;
    for (int i = first < 0 ? 0 : first; i < static_cast<int>(s.lines.size()); ++i)
        out.push_back(s.lines[static_cast<size_t>(i)]);
    return out;
}

bool LogCapture::contains(const std::string& text) const {
    for (auto& line : lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
