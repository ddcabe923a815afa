#include "platform/services/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#ifndef QDJ_SOURCE_ASSETS
#define QDJ_SOURCE_ASSETS ""
#endif

namespace fs = std::filesystem;

namespace engine {

namespace {
std::mutex g_mutex;
std::string g_dataFolder;
bool g_rootsSet = false;
std::vector<std::string> g_roots;

std::string defaultDataFolder() {
#ifdef __EMSCRIPTEN__
    return "/data";  // the page mounts it on IndexedDB before the program starts
#endif
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/quorvix-dj";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/quorvix-dj";
    return (fs::temp_directory_path() / "quorvix-dj").string();
}
}  // namespace

std::string Paths::DataFolder() {
    std::lock_guard lock(g_mutex);
    // Empty means not chosen yet, so setting an empty folder brings the default back.
    if (g_dataFolder.empty()) g_dataFolder = defaultDataFolder();
    std::error_code ec;
    // Done on every call, so a folder deleted during the run is made again; one that exists is no
    // error.
    fs::create_directories(g_dataFolder, ec);
    if (ec) throw std::runtime_error("cannot create the data folder " + g_dataFolder + ": " + ec.message());
    return g_dataFolder;
}

void Paths::SetDataFolder(const std::string& folder) {
    std::lock_guard lock(g_mutex);
    g_dataFolder = folder;
}

std::string Paths::ExecutableFolder() {
#ifdef __EMSCRIPTEN__
    return "/bin";  // the page's file system has no /proc; the assets are preloaded at /assets
#endif
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

const std::vector<std::string>& Paths::AssetRoots() {
    std::lock_guard lock(g_mutex);
    // A flag rather than a test for an empty list, so an empty list given to SetAssetRoots stays
    // in force.
    if (!g_rootsSet) {
        // Installed (<prefix>/bin/quorvix-dj): everything is in <prefix>/share/quorvix-dj.
        // In the build tree: the generated assets beside the program, then the source tree's.
        const fs::path exe(ExecutableFolder());
        // A program in /usr/bin gives /usr/share/quorvix-dj.
        const fs::path installed = (exe / ".." / "share" / "quorvix-dj").lexically_normal();
        std::error_code ec;
        if (fs::is_directory(installed, ec)) {
            g_roots = {installed.string()};
        } else {
            g_roots = {(exe / ".." / "assets").lexically_normal().string()};
            if (std::string(QDJ_SOURCE_ASSETS).size()) g_roots.push_back(QDJ_SOURCE_ASSETS);
        }
        g_rootsSet = true;
    }
    return g_roots;
}

void Paths::SetAssetRoots(std::vector<std::string> roots) {
    std::lock_guard lock(g_mutex);
    g_roots = std::move(roots);
    g_rootsSet = true;
}

std::optional<std::string> Paths::FindAsset(const std::string& name, const std::vector<std::string>& extensions) {
    // Asset names are plain relative names; nothing may climb out of the roots.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) return std::nullopt;
    // Roots come before extensions: the last extension in the first root beats the first extension
    // in the second root.
    for (const std::string& root : AssetRoots())
        for (const std::string& ext : extensions) {
            fs::path candidate = fs::path(root) / (name + ext);
            std::error_code ec;
            if (fs::is_regular_file(candidate, ec)) return candidate.string();
        }
    return std::nullopt;
}

}  // namespace engine
