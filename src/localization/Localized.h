#pragma once
// The label-and-key pairs of a GUILocalizationTool: each writes the global source's text of its
// key into its label, as a person reads it (see DTextSource.h).

#include <string>

#include "platform/core/Ref.h"

namespace engine {
class RichText;
class Text;
}  // namespace engine

namespace DTools {

struct Localized {
    std::string key;

    virtual ~Localized() = default;
    virtual void Localize() = 0;
};

// A plain label.
struct LocalizedText : Localized {
    engine::Ref<engine::Text> text;
    void Localize() override;
};

// A rich-text label.
struct LocalizedTextMP : Localized {
    engine::Ref<engine::RichText> text;
    void Localize() override;
};

}  // namespace DTools
