#pragma once
// The play screen's two mute switches in the top bar, SoundButton and MusicButton, and the
// trigger that stops other music (the start screen's) when the screen opens.

#include "platform/core/GameObject.h"

namespace playscreen {

void BuildAudioSwitches(engine::GameObject& canvas);

}  // namespace playscreen
