#pragma once
// Fills a list of labels from the global source once, before the first frame: the plain labels
// in their order, then the rich-text ones.

#include <vector>

#include "localization/Localized.h"
#include "platform/core/Component.h"

namespace DTools {

class GUILocalizationTool : public engine::Component {
    ENGINE_COMPONENT(GUILocalizationTool)

public:
    std::vector<LocalizedText> localizedTexts;
    std::vector<LocalizedTextMP> localizedTextMPs;

protected:
    void Start() override;
};

}  // namespace DTools
