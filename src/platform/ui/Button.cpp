#include "platform/ui/Button.h"

#include <exception>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace engine {

void Button::OnPointerClick(PointerEventData& /*event*/) { Press(); }

void Button::Press() {
    if (!IsInteractable()) return;
    // A failing handler is an error of that click, not of the program: log it and go on.
    try {
        onClick.Invoke();
    } catch (const std::exception& e) {
        Log::Error("Button " + gameObject().path() + ": click handler failed: " + e.what());
    }
}

}  // namespace engine
