#pragma once
// The in-app question for a runtime permission: a panel over everything with the question and
// two buttons, `Allow` and `Deny`, on its own canvas in the active scene (a root object
// "PermissionDialog"). A tap answers RuntimePermission and closes the dialog. Like the phone's
// own dialog it holds the keys while it is up: the back key answers Deny. Main thread.

#include <string>

#include "platform/core/Component.h"
#include "platform/ui/RuntimePermission.h"

namespace engine {

class PermissionDialog : public Component {
    ENGINE_COMPONENT(PermissionDialog)

public:
    static constexpr int kSortingOrder = 31000;  // above the scenes, below the toasts

    // Opens the dialog for a permission (one at a time; a second call shows the same one),
    // with the given words or, where they are empty, plain English ones of its own.
    static PermissionDialog& Open(const std::string& permission, const PermissionWording& wording = {});
    static PermissionDialog* Find();

    const std::string& permission() const { return permission_; }
    void Choose(bool allow);
    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    std::string permission_;
    bool answered_ = false;
    int overlay_ = 0;  // the input overlay that gives this dialog the keys
};

}  // namespace engine
