/*
 * Turns blocks of samples into a 16-bit PCM WAV file through one process-wide descriptor.
 * CreateFile reserves the header bytes, each block is then appended behind them whole or cut back,
 * and the header is filled in over the reserved bytes, either in passing (RefreshHeader) or
 * finally (WriteHeader, which also closes). Float and 16-bit input share one write path that
 * differs only in the per-sample conversion. A mutex guards the descriptor, the file and the
 * conversion buffer; the atomics beside them let status be read without waiting for a write in
 * progress.
 */
#include "recording/SaveToWav.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/services/Paths.h"

namespace {

// ---- state (guarded by g_mutex; the atomics are also read without it) ----
std::mutex g_mutex;
int g_fd = -1;
std::atomic<bool> g_open{false};
std::atomic<int64_t> g_position{0};  // write position: 44 + the bytes appended
std::string g_openPath;  // set on the main thread only
// The conversion buffer, made once at start-up and reused by every block.
std::array<uint8_t, 2 * SaveToWav::KB_8> g_bytesData{};
// Emptied by each ReportFailures call, whereas the next counter keeps its total until CreateFile
// succeeds again.
std::atomic<int> g_unreportedFailures{0};
std::atomic<int> g_failedBlocks{0};  // in the current recording, for the dump

// A sample of 1.0 becomes 16055, so input saturates only from about 2.04 upwards.
constexpr float kScale = 32767.0f * SaveToWav::ERROR_FIX;  // 16055.83

// Takes the error as an argument because a later call such as close may overwrite errno.
std::runtime_error fileError(const std::string& what, const std::string& path, int error) {
    return std::runtime_error(what + " '" + path + "': " + std::strerror(error));
}

// Writes all bytes at the current position; false on any error or a short write.
bool writeAll(int fd, const uint8_t* bytes, size_t size) {
    // A partial write continues with the remaining bytes and an interrupted one is retried. A
    // result of 0 counts as failure, otherwise the loop could spin forever.
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int64_t fileLength(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// Shifts give little-endian bytes, as WAV needs, on any host: 44100 (0xAC44) is stored by put32 as
// 44 AC 00 00.
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The caller holds g_mutex. Writes no header, and does nothing harmful when no file is open.
void closeFile() {
    if (g_fd >= 0) ::close(g_fd);
    g_fd = -1;
    g_open.store(false);
}

}  // namespace

std::string SaveToWav::FilePath() {
    // Not cached: tests and tools may point the data folder elsewhere between recordings.
    return (std::filesystem::path(engine::Paths::DataFolder()) / FILE_NAME).string();
}

void SaveToWav::Reset() {
    const std::string path = FilePath();
    std::lock_guard lock(g_mutex);
    // A descriptor left open on this path would keep its old write offset, and its next block
    // would land beyond the emptied start.
    if (g_fd >= 0 && g_openPath == path) closeFile();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) throw fileError("cannot open", path, errno);
    const int rc = ::ftruncate(fd, 0);
    const int error = errno;
    ::close(fd);
    if (rc != 0) throw fileError("cannot empty", path, error);
}

void SaveToWav::CreateFile() {
    const std::string path = FilePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create the folder of '" + path + "': " + ec.message());
    std::lock_guard lock(g_mutex);
    closeFile();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw fileError("cannot open", path, errno);
    std::array<uint8_t, HEADER_SIZE> empty{};
    empty.fill(EMPTY_BYTE);
    if (!writeAll(fd, empty.data(), empty.size())) {
        // A write that returns 0 sets no errno, so a full disk is assumed when there is none.
        const int error = errno != 0 ? errno : ENOSPC;
        ::close(fd);
        throw fileError("cannot write", path, error);
    }
    // Published only once the header bytes are reserved, so a failure above leaves no file open.
    g_fd = fd;
    g_open.store(true);
    g_position.store(HEADER_SIZE);
    g_openPath = path;
    g_failedBlocks.store(0);
}

std::mutex& SaveToWav::Mutex() { return g_mutex; }

int16_t SaveToWav::ToPcm16(float sample) {
    const float scaled = sample * kScale;
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(scaled)) return 0;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    return static_cast<int16_t>(scaled);  // truncation toward zero, in range
}

int SaveToWav::ConvertAndWrite(const float* samples, int count) {
    std::lock_guard lock(g_mutex);
    return ConvertAndWriteLocked(samples, count);
}

// The mutex is not recursive: a caller that already holds Mutex() must use this form, not
// ConvertAndWrite.
int SaveToWav::ConvertAndWriteLocked(const float* samples, int count) {
    return writeBlockLocked(samples, count, [](const float* s, int i) { return ToPcm16(s[i]); });
}

int SaveToWav::WritePcm16(const int16_t* samples, int count) {
    std::lock_guard lock(g_mutex);
    return WritePcm16Locked(samples, count);
}

int SaveToWav::WritePcm16Locked(const int16_t* samples, int count) {
    return writeBlockLocked(samples, count, [](const int16_t* s, int i) { return s[i]; });
}

template <class Sample, class ToPcm>
int SaveToWav::writeBlockLocked(const Sample* samples, int count, ToPcm toPcm) {
    // An empty block also returns 0 but is not counted as a failure, so callers that read 0 as an
    // error must not pass one.
    if (count <= 0) return 0;
    if (g_fd < 0 || !samples) {
        g_unreportedFailures.fetch_add(1, std::memory_order_relaxed);
        g_failedBlocks.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    const int64_t blockStart = g_position.load();
    // Blocks longer than the buffers go out in chunks of KB_8 samples: the same bytes on disk.
    for (int done = 0; done < count;) {
        // 20000 samples go out as 8192, 8192 and 3616.
        const int n = std::min(KB_8, count - done);
        for (int i = 0; i < n; ++i) {
            // The unsigned cast keeps the two's complement bits: -2 becomes 0xFFFE, stored as FE
            // FF.
            const auto u = static_cast<uint16_t>(toPcm(samples, done + i));
            g_bytesData[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(u & 0xff);
            g_bytesData[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(u >> 8);
        }
        if (!writeAll(g_fd, g_bytesData.data(), static_cast<size_t>(2 * n))) {
            // A full disk or an I/O error: drop the whole block so the header stays true.
            if (::ftruncate(g_fd, blockStart) != 0) {
                // Keep the position at the block's start all the same; the header then counts
                // only the blocks that were written.
            }
            ::lseek(g_fd, blockStart, SEEK_SET);
            // Chunks of this block that did succeed have already advanced the position, so it is
            // set back rather than left alone.
            g_position.store(blockStart);
            g_unreportedFailures.fetch_add(1, std::memory_order_relaxed);
            g_failedBlocks.fetch_add(1, std::memory_order_relaxed);
            return 0;
        }
        g_position.fetch_add(2 * n);
        done += n;
    }
    return count;
}

// The RIFF size comes from the file length, the data size from the declared frames; they agree
// only if the caller counts exactly what was written. One second of 48000 Hz stereo has 192000
// data bytes, a length of 192044 and a RIFF size of 192036.
void SaveToWav::FormatHeader(uint8_t out[HEADER_SIZE], int hz, int channels, int frames, int64_t length) {
    // 32-bit arithmetic as the format has it (unsigned, so an absurd product wraps, never UB).
    const auto ch = static_cast<uint32_t>(channels);
    const auto rate = static_cast<uint32_t>(hz);
    std::memcpy(out + 0, "RIFF", 4);
    put32(out + 4, static_cast<uint32_t>(length - 8));
    std::memcpy(out + 8, "WAVE", 4);
    std::memcpy(out + 12, "fmt ", 4);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, ch & 0xffff);
    put32(out + 24, rate);
    put32(out + 28, rate * ch * 2u);
    put16(out + 32, (ch * 2u) & 0xffff);
    put16(out + 34, 16);
    std::memcpy(out + 36, "data", 4);
    put32(out + 40, ch * 2u * static_cast<uint32_t>(frames));
}

void SaveToWav::WriteHeader(int hz, int channels, int frames) {
    std::lock_guard lock(g_mutex);
    WriteHeaderLocked(hz, channels, frames);
}

bool SaveToWav::RefreshHeader(int hz, int channels, int frames) {
    std::lock_guard lock(g_mutex);
    if (g_fd < 0) return false;
    const int64_t length = fileLength(g_fd);
    if (length < 0) return false;
    uint8_t header[HEADER_SIZE];
    FormatHeader(header, hz, channels, frames, length < HEADER_SIZE ? HEADER_SIZE : length);
    // pwrite leaves the file offset alone, so the next block still appends at the end.
    return ::pwrite(g_fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
}

void SaveToWav::WriteHeaderLocked(int hz, int channels, int frames) {
    if (g_fd < 0) return;
    const std::string path = g_openPath;
    const int64_t length = fileLength(g_fd);
    uint8_t header[HEADER_SIZE];
    FormatHeader(header, hz, channels, frames, length < HEADER_SIZE ? HEADER_SIZE : length);
    // Seeking to the start gives up the append position, which is fine only because the file is
    // closed right after.
    bool ok = length >= 0 && ::lseek(g_fd, 0, SEEK_SET) == 0 && writeAll(g_fd, header, sizeof header);
    int error = ok ? 0 : (errno != 0 ? errno : EIO);
    // Closed whether or not the header went out, so the descriptor never leaks. A close error is
    // reported only when no earlier error exists.
    if (::close(g_fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    g_fd = -1;
    g_open.store(false);
    if (!ok) throw fileError("cannot write the header of", path, error);
}

void SaveToWav::ReportFailures() {
    // The exchange takes the count in one step, so a failure arriving while these lines are logged
    // is kept for the next call.
    for (int n = g_unreportedFailures.exchange(0); n > 0; --n) engine::Log::Debug("Stream overflow");
}

bool SaveToWav::IsOpen() { return g_open.load(); }

int SaveToWav::FailedBlocks() { return g_failedBlocks.load(); }

void SaveToWav::Describe(nlohmann::json& out) {
    // Read once so that "open" and "bytes" agree within one dump. After closing, the path stays
    // and the bytes read 0.
    const bool open = g_open.load();
    out["path"] = g_openPath;
    out["open"] = open;
    out["bytes"] = open ? g_position.load() : 0;
    out["failedBlocks"] = g_failedBlocks.load();
}
