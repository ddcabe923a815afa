/*
 * Chooses between raw and escaped text by the label's runtime type, so callers need not know which
 * kind they hold.
 */
#include "localization/LabelWriter.h"

#include "platform/ui/RichText.h"
#include "platform/ui/RichTextMarkup.h"
#include "platform/ui/TextGraphic.h"

namespace DTools {

void LabelWriter::Write(engine::TextGraphic& label, const std::string& text) {
    // Classes derived from RichText match too and get escaped text.
    if (dynamic_cast<engine::RichText*>(&label))
        label.text = engine::RichTextMarkup::Escape(text);
    else
        label.text = text;
}

}  // namespace DTools
