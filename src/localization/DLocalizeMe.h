#pragma once
// Localizes the label on its own scene object once, before the first frame (and again at each
// Init call): the text of the key `code`, or, with substitutes, the template `code` with each
// substitute applied in turn. A rich-text label wins over a plain one when the object has both.
// Labels show texts as their authors wrote them (see DTextSource.h).

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class RichText;
class Text;
}  // namespace engine

namespace DTools {

class DTextSource;

class DLocalizeMe : public engine::Component {
    ENGINE_COMPONENT(DLocalizeMe)

public:
    // One placeholder of a template and what replaces it.
    struct Substitute {
        std::string code;    // the placeholder; empty or blank: no replacement
        std::string result;  // a special result's name, or else the key of the replacing text

        // Special results by name, shared by every substitute; absent until the first registration.
        static std::unique_ptr<std::map<std::string, std::function<std::string()>>> SpecialResults;

        // Registers or replaces a special result; with no function, removes `match` (a new name
        // without a function is ignored: there would be nothing to call).
        static void RegisterSpecial(const std::string& match, std::function<std::string()> funcReplace);
        // `input` with every `code` replaced by the special result, or by the text of `result`
        // (from `textSource`, else the global source).
        std::string Apply(DTextSource* textSource, const std::string& input) const;
    };

    engine::Ref<DTextSource> textSource;  // empty: the global DLocalizationManager
    std::string code;
    std::vector<Substitute> substitutes;

    // Computes the text and writes it into the label.
    void Init();
    // The text last written, as a person reads it.
    const std::string& shownText() const { return shownText_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override { Init(); }

private:
    void SetLocalizedText(const std::string& text);

    bool testedForTextComponent = false;
    bool hasTextComponent = false;
    bool isTextPro = false;
    engine::Ref<engine::Text> localizedText;
    engine::Ref<engine::RichText> localizedTextPro;
    std::string shownText_;
    std::string shownLanguage_;  // the language of the source at the last Init
};

}  // namespace DTools
