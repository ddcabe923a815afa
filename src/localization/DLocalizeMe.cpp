/*
 * Computes a label's text and writes it to the text component beside it. Init either looks up
 * `code` as a key or runs it as a template through the substitutes, then hands the result to
 * SetLocalizedText. Lookups go to the given source or, without one, to the global manager; special
 * results are shared by all labels and bypass the lookup.
 */
#include "localization/DLocalizeMe.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "localization/DLocalizationManager.h"
#include "localization/LabelWriter.h"
#include "localization/TextReplace.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

namespace DTools {

namespace {

DTextSource* sourceOr(DTextSource* source) { return source ? source : DLocalizationManager::Instance(); }

std::string displayText(DTextSource* source, const std::string& key, std::string* language = nullptr) {
    DTextSource* s = sourceOr(source);
    if (!s) return std::string();
    std::string text = s->GetDisplayText(key);
    // Read after the lookup, because the first lookup may load the resource and settle the
    // language. Without a source `language` is left untouched.
    if (language) *language = s->language;
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Substitute

std::unique_ptr<std::map<std::string, std::function<std::string()>>> DLocalizeMe::Substitute::SpecialResults;

void DLocalizeMe::Substitute::RegisterSpecial(const std::string& match, std::function<std::string()> funcReplace) {
    if (!SpecialResults) SpecialResults = std::make_unique<std::map<std::string, std::function<std::string()>>>();
    auto it = SpecialResults->find(match);
    if (it == SpecialResults->end()) {
        if (funcReplace) SpecialResults->emplace(match, std::move(funcReplace));
    } else if (funcReplace) {
        it->second = std::move(funcReplace);
    } else {
        SpecialResults->erase(it);
    }
}

std::string DLocalizeMe::Substitute::Apply(DTextSource* source, const std::string& input) const {
    // True for an empty placeholder too, so TextReplace never gets one. The unsigned char matters:
    // isspace is undefined for negative values.
    const bool blank = std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isspace(c); });
    if (blank) return input;
    const std::function<std::string()>* special = nullptr;
    if (SpecialResults)
        if (auto it = SpecialResults->find(result); it != SpecialResults->end()) special = &it->second;
    // A registered name wins over a text key of the same name, and its function runs anew at each
    // Apply.
    const std::string replacement = special ? (*special)() : displayText(source, result);
    return TextReplace::All(input, code, replacement);
}

// ---------------------------------------------------------------------------------------------
// DLocalizeMe

void DLocalizeMe::Init() {
    if (!substitutes.empty()) {
        std::string text = code;  // the template itself is never looked up
        // Each substitute works on the output of the one before, so order counts: with A giving
        // "B" and then B giving "C", the template "A B" becomes "B B" and then "C C".
        for (const Substitute& substitute : substitutes) text = substitute.Apply(textSource.getOrNull(), text);
        if (DTextSource* source = sourceOr(textSource.getOrNull())) shownLanguage_ = source->language;
        SetLocalizedText(text);
    } else {
        SetLocalizedText(displayText(textSource.getOrNull(), code, &shownLanguage_));
    }
}

void DLocalizeMe::SetLocalizedText(const std::string& text) {
    // The search runs once and its failure is remembered too: a label component added after the
    // first call is not picked up.
    if (!testedForTextComponent) {
        localizedText = GetComponent<engine::Text>();
        localizedTextPro = GetComponent<engine::RichText>();
        hasTextComponent = localizedText || localizedTextPro;
        isTextPro = static_cast<bool>(localizedTextPro);
        testedForTextComponent = true;
    }
    if (!hasTextComponent) return;
    shownText_ = text;
    if (isTextPro) {
        if (localizedTextPro) LabelWriter::Write(*localizedTextPro, text);
    } else if (localizedText) {
        LabelWriter::Write(*localizedText, text);
    }
}

void DLocalizeMe::Describe(nlohmann::json& out) const {
    out["code"] = code;
    out["substitutes"] = static_cast<int>(substitutes.size());
    out["text"] = shownText_;
    out["language"] = shownLanguage_;
}

}  // namespace DTools
