#pragma once
// The play screen's row of twelve effect pads, Canvas/Effects/Pad0 … Pad11, and the two mixer
// groups their loops play through ("EffectsLeft", "EffectsRight": each deck's sliders move
// its side of the pads too). Build it after the decks.

#include <vector>

#include "platform/core/GameObject.h"

class EffectView;

namespace playscreen {

constexpr int kEffectPadCount = 12;

std::vector<EffectView*> BuildEffectsRow(engine::GameObject& canvas);

}  // namespace playscreen
