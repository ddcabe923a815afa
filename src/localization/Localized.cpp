/*
 * Both label kinds go through one helper, which looks the key up in the global source and leaves
 * any escaping to LabelWriter.
 */
#include "localization/Localized.h"

#include "localization/DLocalizationManager.h"
#include "localization/LabelWriter.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace DTools {

namespace {

void localize(engine::TextGraphic* label, const std::string& key) {
    if (!label) return;
    DLocalizationManager* source = DLocalizationManager::Instance();
    // Without a source the label is emptied rather than left with its old text.
    LabelWriter::Write(*label, source ? source->GetDisplayText(key) : std::string());
}

}  // namespace

void LocalizedText::Localize() { localize(text.getOrNull(), key); }
void LocalizedTextMP::Localize() { localize(text.getOrNull(), key); }

}  // namespace DTools
