#include "platform/ui/Button.h"

namespace engine {

void Button::OnPointerClick(PointerEventData& /*event*/) { Press(); }

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace engine
