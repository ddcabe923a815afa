#pragma once
// The recorder's part of the play screen: the record and share buttons, the visualizer's
// sixteen bars in the top bar, and the conversion popup.

#include "platform/core/GameObject.h"

class RecordingUnit;

namespace playscreen {

RecordingUnit& BuildRecorderControls(engine::GameObject& canvas);

}  // namespace playscreen
