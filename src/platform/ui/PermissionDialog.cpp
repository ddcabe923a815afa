/*
 * Builds a modal question on its own canvas and passes the answer to RuntimePermission. Open
 * creates the objects, takes an input overlay and wires both buttons to Choose; Update turns the
 * back key into a denial through the same method. Choose answers and then destroys the root
 * object, and OnDestroy gives the overlay back. The answered_ flag, shared by Choose and
 * OnDestroy, keeps one dialog from answering twice.
 */
#include "platform/ui/PermissionDialog.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/RuntimePermission.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFactory.h"

namespace engine {

namespace {

// A short wording of the permission for the question.
std::string plainName(const std::string& permission) {
    // Only this permission has a wording; another one appears in the question under its raw
    // identifier.
    if (permission == RuntimePermission::WRITE_EXTERNAL_STORAGE) return "save files to your storage";
    return permission;
}

}  // namespace

PermissionDialog* PermissionDialog::Find() { return FindObjectOfType<PermissionDialog>(); }

PermissionDialog& PermissionDialog::Open(const std::string& permission, const PermissionWording& wording) {
    // The open dialog is returned untouched, so the permission and wording of this second call are
    // dropped.
    if (PermissionDialog* open = Find()) return *open;
    Canvas& canvas = UiFactory::CreateCanvas("PermissionDialog");
    canvas.sortingOrder = kSortingOrder;
    GameObject& root = canvas.gameObject();
    // A dimmed backdrop that takes every pointer, so nothing behind reacts meanwhile.
    UiFactory::CreateStretched(root, "Blocker").gameObject().AddComponent<Image>().color = {0, 0, 0, 0.6f};
    Image& panel = UiFactory::CreatePanel(root, "Panel", {0.12f, 0.13f, 0.18f, 1}, {0, 0}, {760, 360});
    const std::string text =
        wording.question.empty() ? "Allow Quorvix DJ to " + plainName(permission) + "?" : wording.question;
    UiFactory::CreateText(panel.gameObject(), "Question", text, 30, {0, 70}, {680, 140});
    auto& dialog = root.AddComponent<PermissionDialog>();
    dialog.permission_ = permission;
    // The handle is kept because Update asks for the back key by it and OnDestroy must close the
    // same overlay.
    dialog.overlay_ = Engine::Current().input().OpenOverlay();
    Button& allow = UiFactory::CreateButton(root, "Allow", "", {150, -90}, {240, 90});
    allow.GetComponent<Image>()->color = {0.15f, 0.65f, 0.35f, 1};
    UiFactory::CreateText(allow.gameObject(), "Label", wording.allow.empty() ? "Allow" : wording.allow, 32, {0, 0}, {240, 90});
    Button& deny = UiFactory::CreateButton(root, "Deny", "", {-150, -90}, {240, 90});
    deny.GetComponent<Image>()->color = {0.45f, 0.2f, 0.2f, 1};
    UiFactory::CreateText(deny.gameObject(), "Label", wording.deny.empty() ? "Deny" : wording.deny, 32, {0, 0}, {240, 90});
    // The handlers hold a checked reference instead of a bare pointer, so a click that comes after
    // the dialog is gone does nothing.
    Ref<PermissionDialog> self = &dialog;
    allow.onClick.Add(dialog, [self] {
        if (self) self->Choose(true);
    });
    deny.onClick.Add(dialog, [self] {
        if (self) self->Choose(false);
    });
    return dialog;
}

void PermissionDialog::Choose(bool allow) {
    if (answered_) return;
    // Set before answering and destroying: OnDestroy would otherwise send a denial too, which
    // could land on a new question opened in the meantime.
    answered_ = true;
    RuntimePermission::Answer(allow);
    Destroy(gameObject());
}

void PermissionDialog::Update() {
    if (Engine::Current().input().backKeyReleasedFor(overlay_)) Choose(false);
}

void PermissionDialog::OnDestroy() {
    // The dialog can be torn down when there is no current engine, and then there is no input to
    // give the overlay back to.
    if (Engine::HasCurrent()) Engine::Current().input().CloseOverlay(overlay_);
    // Closed without an answer (its scene went): the question is over, as a denial.
    if (!answered_) RuntimePermission::Answer(false);
}

void PermissionDialog::Describe(nlohmann::json& out) const { out["permission"] = permission_; }

}  // namespace engine
