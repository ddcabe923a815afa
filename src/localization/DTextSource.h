#pragma once
// A dictionary of interface texts in one language, read from an XML text resource:
//
//   <Localization>
//     <button_yes EN="Yes" RU="Да" CN="好的" JP="はい" DE="Ja" PT="Sim"/>
//     ...
//   </Localization>
//
// Each child of the root is an entry: its element name is the key, its language attributes
// (EN RU CN JP DE PT) the texts. The first entry's attributes set the layout: language codes
// in their order, and any other attribute names as extra key parts that every entry carries.
//
// Two kinds of lookup:
// - GetLocalText returns a text as the resource's inner XML, with '&', '<' and '>' escaped as
//   entity references. Callers that compare or store texts rely on that form.
// - GetDisplayText returns the text as its author wrote it ("Rock & Roll"). Whatever a person
//   reads (a label, a toast, the share text) takes this one; a rich-text label takes it through
//   engine::RichTextMarkup::Escape, so no translation can add colour or link tags.
//
// The dictionary is built on the first lookup and then reused. A resource that is missing,
// malformed or without entries, an entry without an extra-key attribute and an empty text
// without "EN" are each logged once while building; the source still counts as built, and what
// could not be read looks up as the empty string. Main thread only.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/services/SystemLanguage.h"

namespace DTools {

class DTextSource : public engine::Component {
    ENGINE_COMPONENT(DTextSource)

public:
    static constexpr const char* DEFAULT_LANGUAGE_CODE = "EN";

    // A composite text key: the entry's name, then the values of its extra-key attributes.
    class Key {
    public:
        Key() = default;
        Key(std::string part) : _allKeys{std::move(part)} {}
        Key(const char* part) : _allKeys{std::string(part)} {}
        Key(std::vector<std::string> parts) : _allKeys(std::move(parts)) {}

        operator const std::vector<std::string>&() const { return _allKeys; }
        const std::vector<std::string>& parts() const { return _allKeys; }
        // "[a], b, c"; a key without parts reads as "".
        std::string ToString() const;

        // Equal part lists (ordinal comparison); the hash 19, then ×31 + each part's hash,
        // wrapping in unsigned 32-bit arithmetic. Serves as both hash and equality of a map.
        struct EqualityComparer {
            bool operator()(const Key& a, const Key& b) const { return Equals(a, b); }
            size_t operator()(const Key& key) const { return GetHashCode(key); }
            static bool Equals(const Key& a, const Key& b);
            static uint32_t GetHashCode(const Key& key);
        };

    private:
        std::vector<std::string> _allKeys;
    };

    DTextSource();

    // Name of the text resource that holds the XML ("Localization" for the global source).
    std::string resource;
    // Names of the first entry's attributes that are not language codes, in attribute order.
    std::vector<std::string> extraKeys;
    // Names of the first entry's attributes that are language codes, in attribute order.
    std::vector<std::string> languageCodes;
    // The selected language code.
    std::string language;
    // Take the language from the system language at every build.
    bool runtimeLanguageDefinition = true;
    bool inited = false;

    // Builds the dictionary unless it is built already and `forced` is false.
    void Init(bool forced = false);
    // The text of `key` followed by `moreKeys`, escaped; "" (and an error line) when missing.
    std::string GetLocalText(const std::string& key, const std::vector<std::string>& moreKeys = {});
    // The text of the entry at that position (document order, duplicates skipped), or "".
    std::string GetLocalText(int index);
    // As GetLocalText, but the text as its author wrote it (entity references decoded).
    std::string GetDisplayText(const std::string& key, const std::vector<std::string>& moreKeys = {});
    int KeysTotal() const { return dictionary ? static_cast<int>(dictionary->texts.size()) : 0; }
    // Selects another language and rebuilds; the system language no longer decides afterwards.
    void ChangeLanguage(const std::string& other);

    // The code the system language maps to, if it has one ("RU" for Russian).
    std::optional<std::string> CodeOf(engine::SystemLanguage systemLanguage) const;

    void Describe(nlohmann::json& out) const override;

protected:
    const std::vector<std::pair<engine::SystemLanguage, std::string>> _SystemLanguagesToCodes;

    // The texts of the selected language in insertion order, with an index by key.
    struct Dictionary {
        std::vector<std::pair<Key, std::string>> texts;
        std::unordered_map<Key, size_t, Key::EqualityComparer, Key::EqualityComparer> index;
    };
    std::optional<Dictionary> dictionary;

private:
    const std::string* Find(const Key& key) const;
    bool IsLanguageCode(const std::string& name) const;
    void Build();
};

}  // namespace DTools
