/*
 * Keeps the granted permissions and at most one pending request in file-level state.
 * RequestUserPermission stores the request, then either answers it at once from the settings or
 * opens the dialog, which answers later. Both ways end in Answer, which clears the request,
 * records a grant and hands one callback to deliver.
 */
#include "platform/ui/RuntimePermission.h"

#include <set>

#include "platform/core/Engine.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/PermissionDialog.h"

namespace engine {

namespace {

std::set<std::string> g_granted;
bool g_pending = false;
std::string g_pendingPermission;
std::function<void()> g_onGranted, g_onDenied;

// The answer reaches the caller on a later main-thread turn, as a real permission prompt does.
void deliver(std::function<void()> callback) {
    if (!callback) return;
    // Without an engine there is no task queue, so the callback runs inside the call that
    // answered.
    if (Engine::HasCurrent()) Engine::Current().tasks().PostToMainThread(std::move(callback));
    else callback();
}

}  // namespace

bool RuntimePermission::HasUserAuthorizedPermission(const std::string& permission) {
    return g_granted.count(permission) > 0;
}

bool RuntimePermission::RequestUserPermission(const std::string& permission, std::function<void()> onGranted,
                                              std::function<void()> onDenied, const PermissionWording& wording) {
    if (g_pending) return false;
    g_pending = true;
    g_pendingPermission = permission;
    g_onGranted = std::move(onGranted);
    g_onDenied = std::move(onDenied);
    // The request must be fully stored before this point, because two of the cases call Answer
    // straight away and it reads that state.
    switch (ServiceSettings::Current().permissionAnswer) {
    case PermissionAnswer::Grant: Answer(true); break;
    case PermissionAnswer::Deny: Answer(false); break;
    case PermissionAnswer::Ask: PermissionDialog::Open(permission, wording); break;
    }
    return true;
}

void RuntimePermission::Answer(bool granted) {
    if (!g_pending) return;
    // Cleared before the callback is delivered, so a callback that runs at once can already make a
    // new request.
    g_pending = false;
    if (granted) g_granted.insert(g_pendingPermission);
    // Both callbacks leave the globals, so what the unused one captured is released when this call
    // ends.
    auto onGranted = std::move(g_onGranted), onDenied = std::move(g_onDenied);
    g_onGranted = nullptr;
    g_onDenied = nullptr;
    deliver(granted ? std::move(onGranted) : std::move(onDenied));
}

// Drops a pending request without running either callback; an Answer that arrives afterwards finds
// nothing pending and returns.
void RuntimePermission::Reset() {
    g_granted.clear();
    g_pending = false;
    g_onGranted = nullptr;
    g_onDenied = nullptr;
}

}  // namespace engine
