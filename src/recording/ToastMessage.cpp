#include "recording/ToastMessage.h"

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/ToastOverlay.h"

engine::Ref<ToastMessage>& ToastMessage::cached() {
    static engine::Ref<ToastMessage> instance;
    return instance;
}

ToastMessage& ToastMessage::Instance() {
    engine::Ref<ToastMessage>& instance = cached();
    if (instance) return *instance;
    if (auto* found = engine::FindObjectOfType<ToastMessage>()) {
        instance = found;
        return *found;
    }
    auto& created = engine::GameObject::Create(AUTO_NAME).AddComponent<ToastMessage>();
    instance = &created;
    return created;
}

void ToastMessage::Show(const std::string& message) { Instance().ShowToastOnUiThread(message); }

void ToastMessage::ShowToastOnUiThread(const std::string& toastString) {
    toastString_ = toastString;
    ++requests_;
    // A copy per request: the overlay queues it, so a later request cannot change this one.
    engine::ToastOverlay::Show(toastString);
}

void ToastMessage::Describe(nlohmann::json& out) const {
    out["toastString"] = toastString_;
    out["requests"] = requests_;
    // What the person sees now: the system toast's own state.
    if (const auto* overlay = engine::ToastOverlay::Find()) {
        out["onScreen"] = overlay->showing() ? nlohmann::json(overlay->current()) : nlohmann::json(nullptr);
        out["queued"] = overlay->queued();
    }
}
