#pragma once
// What a deck shows beyond its record and controls: the genre's name, a ring while the record
// is held, two-sided slider fills with a centre mark, and each slider's value in words.

#include "platform/core/GameObject.h"

class DiscPanel;

namespace playscreen {

// `deck` is the deck's root (with its "Mixer" child); `side` −1 for the left deck, +1 for the right.
void DecorateDeck(engine::GameObject& deck, DiscPanel& panel, float side);

}  // namespace playscreen
