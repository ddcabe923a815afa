/*
 * Collects a share request, turns it into a record and, once a clipboard writer is installed, also
 * saves the attachments and passes the text to that writer. Share() drops missing attachments
 * first, then sends each remaining one through MusicFolder() and CopyIntoFolder(), and appends the
 * finished record to a list kept until ClearRequests(). The list and the writer are static state
 * without a lock. The presence of a writer is the switch between recording and acting, so
 * SetWindowMode() must run before a Share() that should act.
 */
#include "platform/services/ShareSheet.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::vector<ShareRecord>& requests() {
    static std::vector<ShareRecord> list;
    return list;
}

// An empty function means recording only. Calling it would throw std::bad_function_call, so
// Share() asks windowMode() first.
std::function<bool(const std::string&)>& clipboardWriter() {
    static std::function<bool(const std::string&)> writer;
    return writer;
}

// Fields are zero-padded from year down to second, so names with the same stem sort by local time.
std::string dateStamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d_%H-%M-%S", &local);
    return buffer;
}

// Moves `from` to `to` unless `to` exists; false with errno EEXIST when it does.
bool moveIfFree(const std::string& from, const std::string& to) {
    // A hard link fails when the name is taken, with no window between test and move.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // Only a taken name ends the attempt here; other link errors go on to the rename path.
    if (errno == EEXIST) return false;
    // Folders without hard links (FAT on a stick): test, then rename.
    std::error_code ec;
    if (fs::exists(to, ec)) {
        // fs::exists reports through ec, so errno is set by hand: CopyIntoFolder() reads it to
        // tell a taken name from a real failure.
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// "$HOME/Music" from a user-dirs.dirs line's value ("$HOME/Music" or "/abs/path").
std::string expandUserDir(std::string value, const std::string& home) {
    // The size test keeps a single quote character from being taken for an opening and closing
    // pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // "$HOME" is five characters: with home "/home/user", "$HOME/Music" becomes "/home/user" +
    // "/Music".
    if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
    // Relative values are refused; MusicFolder() treats the empty result as no entry and reads on.
    return "";
}

}  // namespace

ShareSheet::Request& ShareSheet::Request::SetText(std::string text) {
    text_ = std::move(text);
    return *this;
}

ShareSheet::Request& ShareSheet::Request::AddFile(std::string path) {
    files_.push_back(std::move(path));
    return *this;
}

// The request itself stays unchanged, so sharing it twice gives two records.
ShareRecord ShareSheet::Request::Share() const {
    ShareRecord record;
    record.text = text_;
    // Without a running engine there is no clock to ask, so time and frame stay 0.
    record.time = Engine::HasCurrent() ? Time::realtimeSinceStartup() : 0.0;
    record.frame = Engine::HasCurrent() ? Time::frameCount() : 0;
    for (const std::string& file : files_) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) {
            // As the phone's sheet does: drop the attachment, share the text alone.
            Log::Error("Share: no file " + file + "; sharing the text alone");
            continue;
        }
        record.files.push_back(file);
    }
    if (windowMode()) {
        const std::string folder = MusicFolder();
        // One failed file does not stop the others. `savedTo` can therefore be shorter than
        // `files`, so their indices need not match, and `error` keeps the last failure.
        for (const std::string& file : record.files) {
            std::string error;
            const std::string saved =
                folder.empty() ? "" : CopyIntoFolder(file, folder, WallClock::Now(), "quorvix-dj", error);
            if (folder.empty()) error = "no home folder to save into";
            if (saved.empty()) {
                record.error = error;
                Log::Error("Share: " + error);
            } else {
                record.savedTo.push_back(saved);
                Log::Debug("Share: saved " + saved);
            }
        }
        // The text is passed on even when a file could not be saved.
        record.clipboard = clipboardWriter()(text_);
    }
    requests().push_back(record);
    return record;
}

// This is the live list, not a snapshot: a later Share() may reallocate it, so references to its
// elements must not be kept across calls.
const std::vector<ShareRecord>& ShareSheet::Requests() { return requests(); }
void ShareSheet::ClearRequests() { requests().clear(); }

void ShareSheet::SetWindowMode(std::function<bool(const std::string&)> clipboard) {
    clipboardWriter() = std::move(clipboard);
}

bool ShareSheet::windowMode() { return static_cast<bool>(clipboardWriter()); }

std::string ShareSheet::MusicFolder() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv ? homeEnv : "";
    const char* configEnv = std::getenv("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset.
    const std::string config = configEnv && *configEnv ? configEnv : (home.empty() ? "" : home + "/.config");
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            const std::string key = "XDG_MUSIC_DIR=";
            // Only lines that begin with the key count, which also skips "#" comments.
            if (line.rfind(key, 0) != 0) continue;
            const std::string folder = expandUserDir(line.substr(key.size()), home);
            // User-dirs files mark a folder as disabled by pointing it at the home folder itself,
            // so such an entry is passed over.
            if (!folder.empty() && folder != home && folder != home + "/") return folder;
        }
    }
    return home.empty() ? "" : home + "/Music";
}

std::string ShareSheet::CopyIntoFolder(const std::string& file, const std::string& folder,
                                       std::chrono::system_clock::time_point when, const std::string& stem,
                                       std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The test is whether the folder is there now, so one that already existed is fine.
    if (!fs::is_directory(folder, ec)) {
        error = "cannot make the folder " + folder;
        return "";
    }
    // The copy, under a temporary name nobody else uses.
    std::string temp = (fs::path(folder) / ".quorvix-dj-share-XXXXXX").string();
    // mkstemp fills in the X's in place and creates the file, so the copy below needs
    // overwrite_existing. Being in the target folder lets the later move be a link or rename
    // instead of a second copy.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write into " + folder + ": " + std::strerror(errno);
        return "";
    }
    ::close(fd);
    fs::copy_file(file, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        ::unlink(temp.c_str());
        error = "cannot copy " + file + " into " + folder + ": " + ec.message();
        return "";
    }
    // Only the last suffix is kept, with its dot: "set.tar.gz" gives ".gz".
    const std::string extension = fs::path(file).extension().string();
    const std::string base = stem + "-" + dateStamp(when);
    // Two files shared within the same second get the plain name and then "-2".
    for (int n = 1; n <= 9999; ++n) {
        const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
        const std::string target = (fs::path(folder) / name).string();
        if (moveIfFree(temp, target)) return target;
        // Only a taken name is worth another number; any other error ends the search.
        if (errno != EEXIST) {
            error = "cannot move the copy to " + target + ": " + std::strerror(errno);
            break;
        }
    }
    // The text is set only if `error` is still empty, so callers pass in an empty string, as
    // Share() does for each file.
    if (error.empty()) error = "no free name for " + base + extension + " in " + folder;
    ::unlink(temp.c_str());
    return "";
}

}  // namespace engine
