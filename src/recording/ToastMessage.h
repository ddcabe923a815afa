#pragma once
// Short system toasts for the recorder and the rewarded unlocks: `ToastMessage::Show(text)`.
// The component is found in the loaded scenes or made on demand ("Auto_ToastMessage", in the
// current scene, so it goes with it). On the desktop the system toast is the engine's
// ToastOverlay; each request hands it its own copy of the text.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

class ToastMessage : public engine::Component {
    ENGINE_COMPONENT(ToastMessage)

public:
    static constexpr const char* AUTO_NAME = "Auto_ToastMessage";

    // The live toast component: the cached one, else one found in the loaded scenes, else a new
    // "Auto_ToastMessage".
    static ToastMessage& Instance();
    // Shows `message` as a short toast (main thread).
    static void Show(const std::string& message);

    // The text of the latest request.
    const std::string& toastString() const { return toastString_; }

    // Hands the request to the system's toast with its own copy of the text.
    void ShowToastOnUiThread(const std::string& toastString);

    void Describe(nlohmann::json& out) const override;

private:
    static engine::Ref<ToastMessage>& cached();
    std::string toastString_;
    int requests_ = 0;
};
