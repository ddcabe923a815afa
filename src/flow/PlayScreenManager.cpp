/*
 * Sends the play screen back to scene 1 through the base class's MoveToScreen, which ignores the
 * request during a move.
 */
#include "flow/PlayScreenManager.h"

#include "ui/SceneInstance.h"

namespace {
constexpr int kStartScreenIndex = 1;
}

engine::Ref<PlayScreenManager> PlayScreenManager::instance_;

PlayScreenManager* PlayScreenManager::Instance() { return FindSceneInstance(instance_); }

void PlayScreenManager::BackToMenu() { MoveToScreen(kStartScreenIndex); }
