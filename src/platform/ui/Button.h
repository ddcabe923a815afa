#pragma once
// A button: `onClick` fires when a pointer that pressed it is released over it, while it is
// interactable. A press that slides off and releases elsewhere does nothing. A handler that
// throws is logged as an error naming the button; the other handlers of that click are skipped.

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public PointerClickHandler {
    ENGINE_COMPONENT(Button)

public:
    Event<> onClick;

    void OnPointerClick(PointerEventData& event) override;
    // A click from code (tests, keyboard): fires onClick when the button would accept a tap.
    void Press();
};

}  // namespace engine
