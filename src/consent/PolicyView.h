#pragma once
// Composes the consent window: picks the layout for the orientation, applies the style, fills
// the header, the main text with its policy link and the OK label from a text source, wires OK,
// and shows the window while its group fades in.
//
// The main text puts the link before or after the sentence as the shown language reads it:
// Korean "link M", Japanese "linkM", every other language "M link". The order follows the
// language the text source actually shows, so a language the resource lacks (shown in
// English) reads in English order.

#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "consent/PolicyViewStyle.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/services/SystemLanguage.h"

namespace engine {
class CanvasGroup;
}
namespace DTools {
class DTextSource;
}

namespace PolicyPopup {

class PolicyWindow;

class PolicyView : public engine::Component {
    ENGINE_COMPONENT(PolicyView)
public:
    static constexpr const char* DEFAULT_LANGUAGE_CODE = "EN";
    static constexpr const char* LINK_COLOR = "#0099ff";

    engine::Ref<PolicyWindow> windowLandscape;
    engine::Ref<PolicyWindow> windowPortrait;
    std::function<void()> OnUserAcceptsPolicy;
    engine::Ref<engine::CanvasGroup> transitionCanvas;
    float transitionsDuration = 0.5f;

    void Init(PolicyViewOrientation orientation, const PolicyViewStyle& viewStyle, const std::string& urlLink,
              DTools::DTextSource* textSource);

    // The main text's markup for a language code (M, P and U as the text source and the
    // settings give them; M and P are shown literally, whatever they contain).
    static std::string ComposeMainText(const std::string& language, const std::string& mainText,
                                       const std::string& policyText, const std::string& urlLink);

    PolicyWindow* window() const { return window_.getOrNull(); }
    const std::string& language() const { return language_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;

private:
    // The codes of the system languages whose order this view knows (the fallback when the
    // text source names no language).
    static const std::map<engine::SystemLanguage, std::string> _SystemLanguagesToCodes;

    engine::Ref<PolicyWindow> window_;
    std::string language_;
};

}  // namespace PolicyPopup
