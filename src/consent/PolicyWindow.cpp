#include "consent/PolicyWindow.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"

namespace PolicyPopup {

void PolicyWindow::SetStyle(const PolicyViewStyle& style) {
    if (windowImage) windowImage->sprite = style.windowImageSprite;
    if (headerText) headerText->color = style.headerTextColor;
    if (mainText) mainText->color = style.mainTextColor;
    if (okText) okText->color = style.okTextColor;
    if (okButton) {
        // The button's own picture, or else the first one below it (inactive ones too).
        std::vector<engine::Image*> images;
        okButton->gameObject().GetComponentsInChildren(images, true);
        if (!images.empty()) images.front()->sprite = style.okButtonSprite;
    }
}

void PolicyWindow::Describe(nlohmann::json& out) const {
    if (windowImage) out["windowSprite"] = windowImage->sprite;
    // Whether each text lies wholly inside its box (nothing cut off or spilling over).
    nlohmann::json fit = nlohmann::json::object();
    for (auto [name, label] : {std::pair{"header", headerText}, {"main", mainText}, {"ok", okText}})
        if (label) fit[name] = label->CurrentPlacement().fits;
    out["textsFit"] = fit;
}

}  // namespace PolicyPopup
