#pragma once
// The recorder's part of the play screen: the record and share buttons, the visualizer's
// sixteen bars in the top bar (all under the screen canvas), and the conversion popup
// "ConvertPopup" on a canvas of its own above it.

#include "platform/core/GameObject.h"

class RecordingUnit;

namespace playscreen {

RecordingUnit& BuildRecorderControls(engine::GameObject& canvas);

}  // namespace playscreen
