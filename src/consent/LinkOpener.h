#pragma once
// Opens the link of its rich-text label that lies under a click. Only the address it is
// allowed to open does open (an http or https address): a translated text cannot make the
// label open anything else, whatever link it may carry.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/PointerHandlers.h"

namespace PolicyPopup {

class LinkOpener : public engine::Component,
                   public engine::PointerDownHandler,
                   public engine::PointerUpHandler,
                   public engine::PointerClickHandler {
    ENGINE_COMPONENT(LinkOpener)
public:
    // The one address this label may open; set by whoever composes the label's text.
    std::string allowedLink;

    // The link under a finger shows pressed until the finger lifts.
    void OnPointerDown(engine::PointerEventData& event) override;
    void OnPointerUp(engine::PointerEventData& event) override;
    void OnPointerClick(engine::PointerEventData& event) override;

    void Describe(nlohmann::json& out) const override;
};

}  // namespace PolicyPopup
