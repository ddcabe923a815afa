#include "platform/services/BrowserOpener.h"

#include <sys/types.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/Log.h"

extern char** environ;

namespace engine {

namespace {

struct OpenerState {
    std::vector<std::string> requests;
    std::vector<pid_t> running;  // launchers not yet collected
    std::string launcher = "xdg-open";
    bool launch = false;
};

OpenerState& state() {
    static OpenerState s;
    return s;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != prefix[i]) return false;
    }
    return true;
}

// For log lines: a refused address may hold anything, so control characters are masked and
// the length is capped.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 200)) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    if (text.size() > 200) out += "...";
    return out;
}

}  // namespace

bool BrowserOpener::IsOpenable(std::string_view url) {
    size_t schemeEnd = 0;
    if (startsWithNoCase(url, "https://"))
        schemeEnd = 8;
    else if (startsWithNoCase(url, "http://"))
        schemeEnd = 7;
    else
        return false;
    // No white space or control characters, and none of the characters that an address never
    // holds unencoded (they would also end a tag or an attribute where the address is written).
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || std::strchr("<>\"\\^`{|}", c)) return false;
    // The host: up to the first '/', '?' or '#', without user info or port.
    std::string_view authority = url.substr(schemeEnd);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    if (authority.empty() || authority.front() == ':') return false;
    return true;
}

bool BrowserOpener::Open(const std::string& url) {
    ReapFinished();
    if (!IsOpenable(url)) {
        Log::Warning("Browser: refused to open '" + printable(url) + "': only http and https addresses with a host open");
        return false;
    }
    OpenerState& s = state();
    s.requests.push_back(url);
    if (!s.launch) {
        Log::Debug("Browser: open " + url + " (recorded, no browser started)");
        return true;
    }
#ifdef __EMSCRIPTEN__
    // A new tab that cannot reach back into the page.
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
    Log::Debug("Browser: open " + url + " (new tab)");
    return true;
#else
    // The argument list as the launcher receives it: its name, then the address, nothing else.
    std::vector<char> program(s.launcher.begin(), s.launcher.end());
    program.push_back('\0');
    std::vector<char> address(url.begin(), url.end());
    address.push_back('\0');
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.data(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Warning("Browser: cannot start " + s.launcher + " to open " + url + ": " + std::strerror(error));
        return false;
    }
    s.running.push_back(pid);
    Log::Debug("Browser: open " + url + " (" + s.launcher + ", process " + std::to_string(pid) + ")");
    return true;
#endif
}

const std::vector<std::string>& BrowserOpener::Requests() { return state().requests; }

void BrowserOpener::ClearRequests() { state().requests.clear(); }

void BrowserOpener::SetLaunchEnabled(bool enabled) { state().launch = enabled; }

void BrowserOpener::SetLauncher(std::string program) { state().launcher = std::move(program); }

void BrowserOpener::ReapFinished() {
#ifndef __EMSCRIPTEN__
    auto& running = state().running;
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](pid_t pid) {
                                     int status = 0;
                                     const pid_t r = waitpid(pid, &status, WNOHANG);
                                     return r == pid || (r < 0 && errno == ECHILD);
                                 }),
                  running.end());
#endif
}

void BrowserOpener::WaitForLaunchers() {
#ifndef __EMSCRIPTEN__
    for (pid_t pid : state().running) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
#endif
    state().running.clear();
}

}  // namespace engine
