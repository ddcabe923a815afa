#pragma once
// A popup with a localized message: Show puts the text of `localeKeyMsg` on `msgText`, with
// "\n" (backslash, n) turned into line breaks and each of `replaceCodes` replaced by the value
// at the same position, then opens the popup through `animation`.
//
// Show with a different number of values than codes throws std::out_of_range("Wrong substring
// replacement settings!") before it changes anything. Empty codes are skipped.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace DTools {
class DTextSource;
}
namespace engine {
class TextGraphic;
}
class PopupAnimation;

class PopupView : public engine::Component {
    ENGINE_COMPONENT(PopupView)

public:
    engine::Ref<PopupAnimation> animation;
    engine::Ref<engine::TextGraphic> msgText;  // a plain or a rich-text label
    std::string localeKeyMsg;
    std::vector<std::string> replaceCodes;
    engine::Ref<DTools::DTextSource> localizationSource;  // empty: the global DLocalizationManager

    void Show(const std::vector<std::string>& replacementValues = {});
    void Hide();

    void Describe(nlohmann::json& out) const override;
};
