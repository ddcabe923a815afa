#pragma once
// Opens web addresses in the desktop's browser: only http and https addresses with a host, and
// without a shell: the launcher (xdg-open) is started through posix_spawn with the address as
// one argument of its list, so no character of the address can become a command.
//
// Every accepted request is recorded (the state dump lists them) and logged. Until launching is
// switched on (a window run does that) a request is only recorded: headless runs and tests
// never start a browser. Main thread only.

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class BrowserOpener {
public:
    // An address the opener accepts: "http://" or "https://" (any case), a non-empty host, and
    // no white space, control characters or characters that must be encoded (< > " \ ^ ` { | }).
    static bool IsOpenable(std::string_view url);

    // Records and opens `url`. False, with a warning in the log, for a refused address or a
    // launcher that could not be started.
    static bool Open(const std::string& url);

    // Every accepted request so far, in order (also those only recorded).
    static const std::vector<std::string>& Requests();
    static void ClearRequests();

    // Off (the default): requests are only recorded. On: the launcher is started as well.
    static void SetLaunchEnabled(bool enabled);
    // The program started with the address (default "xdg-open", looked up in PATH).
    static void SetLauncher(std::string program);

    // Collects launchers that have ended (also done by every Open).
    static void ReapFinished();
    // Waits until every launcher started so far has ended (tests).
    static void WaitForLaunchers();
};

}  // namespace engine
