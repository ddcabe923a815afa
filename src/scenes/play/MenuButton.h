#pragma once
// The play screen's way back: Canvas/MenuButton at the left end of the top bar, and the
// screen's PlayScreenManager on it, which moves to the start screen behind the fader (the
// button, and the back key).

#include "platform/core/GameObject.h"

class PlayScreenManager;

PlayScreenManager& BuildMenuButton(engine::GameObject& canvas);
