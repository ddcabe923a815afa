/*
 * Init does the work in one pass: it picks the window, styles it, fetches the texts, settles the
 * language, fills the labels, wires OK and only then activates the window. The language decides
 * how ComposeMainText orders sentence and link. Update runs the fade separately, by raising the
 * canvas group's alpha each frame until it reaches 1.
 */
#include "consent/PolicyView.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "consent/LinkOpener.h"
#include "consent/PolicyWindow.h"
#include "localization/DTextSource.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RichText.h"
#include "platform/ui/RichTextMarkup.h"

namespace PolicyPopup {

using engine::SystemLanguage;

const std::map<SystemLanguage, std::string> PolicyView::_SystemLanguagesToCodes = {
    {SystemLanguage::English, "EN"}, {SystemLanguage::Russian, "RU"},    {SystemLanguage::Japanese, "JP"},
    {SystemLanguage::German, "DE"},  {SystemLanguage::Portuguese, "PT"}, {SystemLanguage::Korean, "KO"},
};

std::string PolicyView::ComposeMainText(const std::string& language, const std::string& mainText,
                                        const std::string& policyText, const std::string& urlLink) {
    // Escaped so that markup characters in a translation show as text and can't form tags of their
    // own.
    const std::string M = engine::RichTextMarkup::Escape(mainText);
    // The colour tag sits inside the link, so the link's id is the bare urlLink, the value
    // LinkOpener compares.
    const std::string link = "<link=" + urlLink + "><" + LINK_COLOR + ">" + engine::RichTextMarkup::Escape(policyText) +
                             "</color></link>";
    if (language == "KO") return link + " " + M;
    if (language == "JP") return link + M;
    return M + " " + link;
}

void PolicyView::Init(PolicyViewOrientation orientation, const PolicyViewStyle& viewStyle, const std::string& urlLink,
                      DTools::DTextSource* textSource) {
    if (orientation == PolicyViewOrientation::Landscape)
        window_ = windowLandscape;
    else if (orientation == PolicyViewOrientation::Portrait)
        window_ = windowPortrait;
    // Without a window for this orientation nothing further is set, neither the language nor the
    // OK handler.
    PolicyWindow* shown = window_.getOrNull();
    if (!shown) return;
    shown->SetStyle(viewStyle);

    // Without a source every text is empty, but the window still appears with its link markup and
    // OK button.
    auto text = [textSource](const char* key) { return textSource ? textSource->GetDisplayText(key) : std::string(); };
    const std::string header = text("header_text");
    const std::string main = text("main_text");
    const std::string policy = text("main_text_policy");
    const std::string ok = text("button_ok");

    // The order goes with the language the texts are in (known once the source has looked up).
    language_ = textSource ? textSource->language : std::string();
    if (language_.empty()) {
        // On a Korean system this gives "KO"; a system language outside the map gives "EN". The
        // codes must match those ComposeMainText tests for.
        const auto it = _SystemLanguagesToCodes.find(engine::SystemLanguages::Current());
        language_ = it != _SystemLanguagesToCodes.end() ? it->second : DEFAULT_LANGUAGE_CODE;
    }

    if (shown->headerText) shown->headerText->text = engine::RichTextMarkup::Escape(header);
    if (shown->mainText) {
        shown->mainText->text = ComposeMainText(language_, main, policy, urlLink);
        // Must be the same string as in the markup above, or the opener would refuse the click.
        if (auto* opener = shown->mainText->GetComponent<LinkOpener>()) opener->allowedLink = urlLink;
    }
    if (shown->okText) shown->okText->text = engine::RichTextMarkup::Escape(ok);
    if (shown->okButton) {
        // Init may run again; without this, one tap would call the handler once per Init.
        shown->okButton->onClick.RemoveAll();
        shown->okButton->onClick.Add(gameObject(), [this] {
            // Looked up at the click, not now: PolicyManager assigns the callback only after Init
            // returns.
            if (OnUserAcceptsPolicy) OnUserAcceptsPolicy();
        });
    }
    shown->gameObject().SetActive(true);
}

void PolicyView::Update() {
    if (!transitionCanvas || transitionCanvas->alpha >= 1) return;
    // With a duration of 0.5 s and a frame of 0.1 s the step is 0.2, so a fade from 0 takes five
    // frames. A duration of 0 or less finishes in one frame.
    const float step = transitionsDuration > 0 ? engine::Time::deltaTime() / transitionsDuration : 1.0f;
    transitionCanvas->alpha = std::clamp(transitionCanvas->alpha + step, 0.0f, 1.0f);
}

void PolicyView::Describe(nlohmann::json& out) const {
    out["language"] = language_;
    if (auto* w = window_.getOrNull()) out["window"] = w->gameObject().name();
}

}  // namespace PolicyPopup
