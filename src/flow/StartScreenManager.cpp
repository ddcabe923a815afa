#include "flow/StartScreenManager.h"

#include <nlohmann/json.hpp>

#include "audio/AudioManager.h"
#include "platform/services/BrowserOpener.h"
#include "ui/SceneInstance.h"

namespace {
constexpr int kPlayScreenIndex = 2;
}

engine::Ref<StartScreenManager> StartScreenManager::instance_;

StartScreenManager* StartScreenManager::Instance() { return FindSceneInstance(instance_); }

void StartScreenManager::Start() {
    // The desktop keeps the screen awake while the program runs (SDL's default); a sound left
    // over from the screen before is cut off.
    AudioManager::Instance().StopSounds();
}

void StartScreenManager::Play() { MoveToScreen(kPlayScreenIndex); }

void StartScreenManager::MoreGames() { engine::BrowserOpener::Open(moreGamesGoogle); }

void StartScreenManager::PrivacyPolicy() { engine::BrowserOpener::Open(privacyPolicy); }

void StartScreenManager::Describe(nlohmann::json& out) const {
    ScreenManager::Describe(out);
    out["privacyPolicy"] = privacyPolicy;
    out["moreGamesGoogle"] = moreGamesGoogle;
}
