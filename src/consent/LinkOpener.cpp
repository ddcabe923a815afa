/*
 * Makes the links of a rich-text label respond to the pointer. A press marks the link under it, a
 * lift clears the mark, and a click looks the link up afresh at its own position and opens it only
 * if its id equals allowedLink. Without a RichText on hand the handlers do nothing.
 */
#include "consent/LinkOpener.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/BrowserOpener.h"
#include "platform/ui/RichText.h"

namespace PolicyPopup {

void LinkOpener::OnPointerDown(engine::PointerEventData& event) {
    if (auto* label = GetComponent<engine::RichText>()) label->pressedLink = label->FindLinkAt(event.position);
}

void LinkOpener::OnPointerUp(engine::PointerEventData&) {
    if (auto* label = GetComponent<engine::RichText>()) label->pressedLink = -1;
}

void LinkOpener::OnPointerClick(engine::PointerEventData& event) {
    auto* label = GetComponent<engine::RichText>();
    if (!label) return;
    const int index = label->FindLinkAt(event.position);
    if (index < 0) return;  // a click beside the link
    const std::string& id = label->markup().links[static_cast<size_t>(index)].id;
    // The whole string is compared, so a difference in letter case or a trailing slash is enough
    // to refuse the link.
    if (id != allowedLink) {
        engine::Log::Warning("LinkOpener: the link under the click is not the address this label opens; not opened");
        return;
    }
    engine::BrowserOpener::Open(id);
}

void LinkOpener::Describe(nlohmann::json& out) const {
    out["allowedLink"] = allowedLink;
    if (auto* label = GetComponent<engine::RichText>()) out["pressedLink"] = label->pressedLink;
    // Every link of the label with where it is on screen (what a finger has to hit).
    nlohmann::json links = nlohmann::json::array();
    if (auto* label = GetComponent<engine::RichText>()) {
        const auto& found = label->markup().links;
        for (size_t i = 0; i < found.size(); ++i) {
            // One link can cover several rectangles, so each gets its own array, which stays empty
            // if LinkRects finds none.
            nlohmann::json rects = nlohmann::json::array();
            for (const auto& r : label->LinkRects(static_cast<int>(i)))
                rects.push_back({{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}});
            links.push_back({{"id", found[i].id}, {"rects", rects}});
        }
    }
    out["links"] = links;
}

}  // namespace PolicyPopup
