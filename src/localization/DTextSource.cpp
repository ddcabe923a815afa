/*
 * Reads an XML resource into a dictionary for one language and answers lookups from it. The text
 * getters first call Init, which builds on first use; Build keeps the texts in document order in
 * one list and maps each key to its position there. Texts and extra key parts are stored with "&",
 * "<" and ">" escaped, which GetDisplayText undoes and GetLocalText leaves in. A change of
 * language discards the dictionary and builds it again from the resource.
 */
#include "localization/DTextSource.h"

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "localization/XmlText.h"
#include "platform/core/Log.h"
#include "platform/services/Resources.h"

namespace DTools {

using engine::Log;
using engine::SystemLanguage;

// ---------------------------------------------------------------------------------------------
// Key

std::string DTextSource::Key::ToString() const {
    if (_allKeys.empty()) return "";
    std::string out = "[" + _allKeys.front() + "]";
    for (size_t i = 1; i < _allKeys.size(); ++i) out += ", " + _allKeys[i];
    return out;
}

bool DTextSource::Key::EqualityComparer::Equals(const Key& a, const Key& b) { return a._allKeys == b._allKeys; }

// Mixes the parts in order, so keys that Equals calls equal get the same hash; the unsigned 32-bit
// arithmetic wraps by definition.
uint32_t DTextSource::Key::EqualityComparer::GetHashCode(const Key& key) {
    uint32_t hash = 19;
    for (const std::string& part : key._allKeys)
        hash = hash * 31u + static_cast<uint32_t>(std::hash<std::string>{}(part));
    return hash;
}

// ---------------------------------------------------------------------------------------------
// Building

DTextSource::DTextSource()
    : _SystemLanguagesToCodes{{SystemLanguage::English, "EN"},           {SystemLanguage::Russian, "RU"},
                              {SystemLanguage::ChineseSimplified, "CN"}, {SystemLanguage::Japanese, "JP"},
                              {SystemLanguage::German, "DE"},            {SystemLanguage::Portuguese, "PT"}} {}

std::optional<std::string> DTextSource::CodeOf(SystemLanguage systemLanguage) const {
    for (const auto& [lang, code] : _SystemLanguagesToCodes)
        if (lang == systemLanguage) return code;
    return std::nullopt;
}

bool DTextSource::IsLanguageCode(const std::string& name) const {
    return std::any_of(_SystemLanguagesToCodes.begin(), _SystemLanguagesToCodes.end(),
                       [&](const auto& entry) { return entry.second == name; });
}

void DTextSource::Init(bool forced) {
    if (inited && !forced) return;
    // While the flag is set, the system language replaces whatever `language` held at each build;
    // a system language without a code gives the default.
    if (runtimeLanguageDefinition)
        language = CodeOf(engine::SystemLanguages::Current()).value_or(DEFAULT_LANGUAGE_CODE);
    Build();
    // Set whatever the resource held: a broken one is reported once, not parsed at every lookup.
    inited = true;
}

namespace {

// An attribute's inner XML: its decoded value with '&', '<' and '>' escaped again.
std::string innerXml(const pugi::xml_attribute& attribute) { return XmlText::Escape(attribute.value()); }

pugi::xml_node firstElement(const pugi::xml_node& parent) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return child;
    return {};
}

}  // namespace

// Builds from scratch. The dictionary exists, empty, before anything can fail, so after an early
// return lookups find no key instead of no dictionary.
void DTextSource::Build() {
    dictionary.emplace();
    extraKeys.clear();
    languageCodes.clear();

    const std::optional<std::string> text = engine::Resources::LoadText(resource);
    if (!text) {
        Log::Error("Ресурс локализации не найден: " + resource);
        if (language.empty()) language = DEFAULT_LANGUAGE_CODE;
        return;
    }
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text->data(), text->size());
    if (!parsed) {
        // Where: the file and the line and column of the fault, not a byte offset alone.
        size_t line = 1, column = 1;
        for (ptrdiff_t i = 0; i < parsed.offset && static_cast<size_t>(i) < text->size(); ++i) {
            if ((*text)[static_cast<size_t>(i)] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        const std::string file = engine::Resources::FindText(resource).value_or(resource);
        Log::Error("Ресурс локализации " + file + " не разобран: " + parsed.description() + " (строка " +
                   std::to_string(line) + ", столбец " + std::to_string(column) + "); тексты будут пустыми");
        if (language.empty()) language = DEFAULT_LANGUAGE_CODE;
        return;
    }
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node first = firstElement(root);
    if (!first) {
        Log::Error("В ресурсе локализации " + resource + " нет ни одной записи");
        if (language.empty()) language = DEFAULT_LANGUAGE_CODE;
        return;
    }

    // The first entry sets the layout for the whole resource: attributes named after a language
    // code are languages, the others become further key parts in their written order. An entry
    // play with screen="menu" and EN="Play" gets the key play, menu, so GetLocalText needs "menu"
    // in moreKeys to find it.
    for (const pugi::xml_attribute& attribute : first.attributes())
        (IsLanguageCode(attribute.name()) ? languageCodes : extraKeys).push_back(attribute.name());
    // A known code falls back to the default too when the first entry has no attribute for it.
    if (std::find(languageCodes.begin(), languageCodes.end(), language) == languageCodes.end())
        language = DEFAULT_LANGUAGE_CODE;

    // The entries that carry the selected language (what the query "*[@<language>]" selects;
    // `language` is one of the six codes here, and the test needs no query text).
    std::vector<pugi::xml_node> entries;
    for (pugi::xml_node entry = root.first_child(); entry; entry = entry.next_sibling())
        if (entry.type() == pugi::node_element && entry.attribute(language.c_str())) entries.push_back(entry);
    dictionary->texts.reserve(entries.size());
    dictionary->index.reserve(entries.size());

    for (const pugi::xml_node& entry : entries) {
        std::vector<std::string> parts{entry.name()};
        bool complete = true;
        for (const std::string& extra : extraKeys) {
            const pugi::xml_attribute attribute = entry.attribute(extra.c_str());
            // A key short of one part could not equal a full one in a lookup, so the whole entry
            // is dropped.
            if (!attribute) {
                Log::Error("В записи локализации " + std::string(entry.name()) + " нет атрибута " + extra +
                           ", запись пропущена");
                complete = false;
                break;
            }
            // Escaped like the texts: a part that holds "&" is stored as "&amp;", and a lookup has
            // to pass it in that form.
            parts.push_back(innerXml(attribute));
        }
        if (!complete) continue;

        std::string value = innerXml(entry.attribute(language.c_str()));
        // The fallback serves an attribute that is present but empty; an entry without the
        // attribute was already left out above.
        if (value.empty()) {
            const pugi::xml_attribute fallback = entry.attribute(DEFAULT_LANGUAGE_CODE);
            if (fallback)
                value = innerXml(fallback);
            else
                Log::Error("В записи локализации " + std::string(entry.name()) + " пустой текст и нет " +
                           DEFAULT_LANGUAGE_CODE + ", текст будет пустым");
        }

        Key key(std::move(parts));
        // The first entry with a key wins. Skipping before either container is touched keeps index
        // and texts in step.
        if (dictionary->index.count(key)) {
            Log::Debug("В словаре локализации есть дубликаты! Они будут пропущены.");
            continue;
        }
        // The list's size before the append is the new text's position, so the index entry has to
        // come first; it also copies the key before the next line moves it away.
        dictionary->index.emplace(key, dictionary->texts.size());
        dictionary->texts.emplace_back(std::move(key), std::move(value));
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups

const std::string* DTextSource::Find(const Key& key) const {
    // Null until the first build. The pointer returned below leads into the texts list and holds
    // only until the next Build.
    if (!dictionary) return nullptr;
    auto it = dictionary->index.find(key);
    return it == dictionary->index.end() ? nullptr : &dictionary->texts[it->second].second;
}

std::string DTextSource::GetLocalText(const std::string& key, const std::vector<std::string>& moreKeys) {
    Init(false);
    std::vector<std::string> parts{key};
    parts.insert(parts.end(), moreKeys.begin(), moreKeys.end());
    const Key full(std::move(parts));
    if (const std::string* text = Find(full)) return *text;
    Log::Error("Не найден ключ локализации: " + full.ToString());
    return "";
}

std::string DTextSource::GetLocalText(int index) {
    Init(false);
    // Positions follow the document order of the entries kept, with skipped ones not counted.
    if (index < 0 || index >= KeysTotal()) return "";
    return dictionary->texts[static_cast<size_t>(index)].second;
}

std::string DTextSource::GetDisplayText(const std::string& key, const std::vector<std::string>& moreKeys) {
    return XmlText::Unescape(GetLocalText(key, moreKeys));
}

void DTextSource::ChangeLanguage(const std::string& other) {
    // The codes come from the resource: read it first if nothing has been read yet.
    Init(false);
    // An unknown code is only logged here; Build then finds it missing from languageCodes and
    // takes the default.
    if (std::find(languageCodes.begin(), languageCodes.end(), other) == languageCodes.end())
        Log::Debug("Язык сменён на неизвестый, будет использован язык по умолчанию.");
    // An explicit choice: the system language must not take over again at the rebuild.
    runtimeLanguageDefinition = false;
    inited = false;
    language = other;
    Init(false);
}

// Reports the state as it stands and does not call Init, so asking for it never triggers a build
// by itself.
void DTextSource::Describe(nlohmann::json& out) const {
    out["resource"] = resource;
    out["language"] = language;
    out["runtimeLanguageDefinition"] = runtimeLanguageDefinition;
    out["inited"] = inited;
    out["keysTotal"] = KeysTotal();
    out["languageCodes"] = languageCodes;
    out["extraKeys"] = extraKeys;
}

}  // namespace DTools
