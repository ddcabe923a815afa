/*
 * Builds the message as one string, writes it to the label and only then opens the popup, so it
 * never opens with the previous text. With no text source at all the message is empty, but the
 * popup still opens.
 */
#include "ui/PopupView.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "localization/DLocalizationManager.h"
#include "localization/LabelWriter.h"
#include "localization/TextReplace.h"
#include "platform/ui/TextGraphic.h"
#include "ui/PopupAnimation.h"

using DTools::TextReplace;

void PopupView::Show(const std::vector<std::string>& replacementValues) {
    if (replacementValues.size() != replaceCodes.size())
        throw std::out_of_range("Wrong substring replacement settings!");
    DTools::DTextSource* source = localizationSource.getOrNull();
    if (!source) source = DTools::DLocalizationManager::Instance();
    std::string text = source ? source->GetDisplayText(localeKeyMsg) : std::string();
    // Done before the codes, so a backslash and n inside a replacement value stay as they are.
    text = TextReplace::All(text, "\\n", "\n");
    // Codes apply in order to the growing result: with codes A, B and values B, x, the text "A"
    // becomes "B", then "x".
    for (size_t i = 0; i < replaceCodes.size(); ++i)
        text = TextReplace::All(text, replaceCodes[i], replacementValues[i]);  // an empty code: unchanged
    if (engine::TextGraphic* label = msgText.getOrNull()) DTools::LabelWriter::Write(*label, text);
    if (PopupAnimation* popup = animation.getOrNull()) popup->Show();
}

void PopupView::Hide() {
    if (PopupAnimation* popup = animation.getOrNull()) popup->Hide();
}

void PopupView::Describe(nlohmann::json& out) const {
    out["localeKeyMsg"] = localeKeyMsg;
    out["replaceCodes"] = replaceCodes;
    out["shown"] = animation && animation->gameObject().activeInHierarchy();
}
