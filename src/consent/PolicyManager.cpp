/*
 * Decides between asking for consent and moving straight on. Awake requests the next scene when
 * acceptance is already stored, and Start then returns early; otherwise Start checks for a font, a
 * view and a style, fills the view and hooks AcceptPolicy to its callback. AcceptPolicy must store
 * the answer before it calls TryLoadNextScene, which does nothing until acceptance is recorded.
 */
#include "consent/PolicyManager.h"

#include <nlohmann/json.hpp>

#include "catalogue/PlayerPrefsUtility.h"
#include "consent/PolicyView.h"
#include "localization/DTextSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/TextLayouter.h"
#include "platform/ui/UiSystem.h"

namespace PolicyPopup {

bool PolicyManager::IsPolicyAccepted() {
    // The store is read once and the answer cached; SetPolicyAccepted updates both. A missing key
    // counts as not accepted.
    if (!m_isPolicyAccepted) m_isPolicyAccepted = PlayerPrefsUtility::Get<bool>(PREFS_KEY, false);
    return *m_isPolicyAccepted;
}

void PolicyManager::SetPolicyAccepted(bool accepted) {
    PlayerPrefsUtility::Set<bool>(PREFS_KEY, accepted);
    m_isPolicyAccepted = accepted;
}

void PolicyManager::Awake() { TryLoadNextScene(); }

void PolicyManager::Start() {
    if (nextSceneRequested_) return;  // accepted before: the window never shows
    // A window whose text cannot be drawn would have a person accept what they cannot read.
    if (engine::UiSystem* ui = engine::UiSystem::Find(); ui && ui->textLayouter().fonts().faceCount() == 0) {
        engine::Log::Error("PolicyManager: no usable font, so the privacy policy cannot be shown; quitting without "
                           "it (install the DejaVu Sans font, Debian package fonts-dejavu-core)");
        engine::Engine::Current().RequestQuit();
        return;
    }
    const PolicyViewStyle* style = ChosenStyle();
    if (!view || !style) {
        engine::Log::Error("PolicyManager: no view or no style to show the consent window with");
        return;
    }
    view->Init(viewOrientation, *style, urlLink, textSource.getOrNull());
    // The callback captures a bare this, so it must not be called once this component is gone.
    view->OnUserAcceptsPolicy = [this] { AcceptPolicy(); };
}

void PolicyManager::Update() {
    if (engine::Input::BackKeyReleased()) engine::Engine::Current().RequestQuit();
}

const PolicyViewStyle* PolicyManager::ChosenStyle() const {
    for (const auto& style : styles)
        if (style.typeStyle == typeStyle) return &style;
    return styles.empty() ? nullptr : &styles.front();
}

void PolicyManager::AcceptPolicy() {
    SetPolicyAccepted(true);
    TryLoadNextScene();
}

void PolicyManager::TryLoadNextScene() {
    if (!IsPolicyAccepted() || nextSceneRequested_) return;
    // Set before the coroutine starts, so a second tap in the same frame stops at the guard above.
    // From build index 0 the scene requested is 1.
    nextSceneRequested_ = true;
    StartCoroutine(LoadAtEndOfFrame(engine::Engine::Current().scenes().activeSceneBuildIndex() + 1));
}

engine::Coroutine PolicyManager::LoadAtEndOfFrame(int buildIndex) {
    co_await engine::WaitForEndOfFrame{};
    engine::Engine::Current().scenes().LoadScene(buildIndex);
}

void PolicyManager::Describe(nlohmann::json& out) const {
    // Null means the stored answer has not been asked for yet, which is different from false.
    out["accepted"] = m_isPolicyAccepted ? nlohmann::json(*m_isPolicyAccepted) : nlohmann::json();
    out["nextSceneRequested"] = nextSceneRequested_;
    out["typeStyle"] = typeStyle == PolicyTypeStyleEnum::Dark ? "Dark" : "Light";
    out["viewOrientation"] = viewOrientation == PolicyViewOrientation::Landscape ? "Landscape" : "Portrait";
    out["urlLink"] = urlLink;
}

}  // namespace PolicyPopup
