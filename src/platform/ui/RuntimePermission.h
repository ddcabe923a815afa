#pragma once
// The phone's runtime permissions, as the desktop stands in for them. Whether a permission is
// held, and a request that answers later on the main thread: at once by the settings
// (--permission grant|deny), or by the person through the in-app PermissionDialog (ask).
// A grant is remembered for the rest of the run; a denial is not, so the next request asks
// again. One question at a time: a request while one is open is refused (returns false) and
// changes nothing. Main thread only.

#include <functional>
#include <string>

namespace engine {

// What the in-app question says, in the person's language (the caller's own words). Empty
// parts fall back to plain English ones.
struct PermissionWording {
    std::string question;
    std::string allow;
    std::string deny;
};

class RuntimePermission {
public:
    static constexpr const char* WRITE_EXTERNAL_STORAGE = "android.permission.WRITE_EXTERNAL_STORAGE";

    static bool HasUserAuthorizedPermission(const std::string& permission);
    // False when a question is already open (nothing else happens then). Otherwise one of the
    // two callbacks runs later on the main thread (either may be empty). `wording` is what the
    // dialog says.
    static bool RequestUserPermission(const std::string& permission, std::function<void()> onGranted,
                                      std::function<void()> onDenied, const PermissionWording& wording = {});
    // The dialog's answer (PermissionDialog calls it).
    static void Answer(bool granted);
    // Forgets remembered grants and an open question (tests, a new engine).
    static void Reset();
};

}  // namespace engine
