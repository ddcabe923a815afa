#pragma once
// The play screen's way back to the menu.

#include "flow/ScreenManager.h"

class PlayScreenManager : public ScreenManager {
    ENGINE_COMPONENT(PlayScreenManager)
public:
    static PlayScreenManager* Instance();

    void BackToMenu();  // to the start screen

private:
    static engine::Ref<PlayScreenManager> instance_;
};
