/*
 * Hands each listed label its text when the component starts, plain ones first; later language
 * changes are not followed here.
 */
#include "localization/GUILocalizationTool.h"

namespace DTools {

void GUILocalizationTool::Start() {
    for (LocalizedText& entry : localizedTexts) entry.Localize();
    for (LocalizedTextMP& entry : localizedTextMPs) entry.Localize();
}

}  // namespace DTools
