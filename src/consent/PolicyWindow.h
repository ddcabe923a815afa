#pragma once
// One laid-out consent window (there is one for landscape and one for portrait): its picture,
// header, main text with the policy link, and the OK button with its label.

#include <nlohmann/json_fwd.hpp>

#include "consent/PolicyViewStyle.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Button;
class Image;
class RichText;
}  // namespace engine

namespace PolicyPopup {

class PolicyWindow : public engine::Component {
    ENGINE_COMPONENT(PolicyWindow)
public:
    engine::Ref<engine::Image> windowImage;
    engine::Ref<engine::RichText> headerText;
    engine::Ref<engine::RichText> mainText;  // carries a LinkOpener
    engine::Ref<engine::Button> okButton;
    engine::Ref<engine::RichText> okText;

    // Applies a style; each part only where the window has it.
    void SetStyle(const PolicyViewStyle& style);

    void Describe(nlohmann::json& out) const override;
};

}  // namespace PolicyPopup
