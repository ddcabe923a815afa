#include "consent/LinkOpener.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/BrowserOpener.h"
#include "platform/ui/RichText.h"

namespace PolicyPopup {

void LinkOpener::OnPointerClick(engine::PointerEventData& event) {
    auto* label = GetComponent<engine::RichText>();
    if (!label) return;
    const int index = label->FindLinkAt(event.position);
    if (index < 0) return;  // a click beside the link
    const std::string& id = label->markup().links[static_cast<size_t>(index)].id;
    if (id != allowedLink) {
        engine::Log::Warning("LinkOpener: the link under the click is not the address this label opens; not opened");
        return;
    }
    engine::BrowserOpener::Open(id);
}

void LinkOpener::Describe(nlohmann::json& out) const { out["allowedLink"] = allowedLink; }

}  // namespace PolicyPopup
