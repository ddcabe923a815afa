#pragma once
// The play screen on an upright window: the decks stacked, each deck's mixer and the
// crossfader between them, the pads in two rows below, every control a fingertip wide.

#include "platform/core/GameObject.h"

namespace playscreen {

// Gives the built screen's elements their portrait placements (canvas units of 1080×1920).
void LayOutPortrait(engine::GameObject& canvas);

// The portrait placement of a collection row, built when the popup opens.
void LayOutPortraitRow(engine::GameObject& row, int index);

}  // namespace playscreen
