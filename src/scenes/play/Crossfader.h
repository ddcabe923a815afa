#pragma once
// The crossfader between the decks: −1 plays only the left deck, 1 only the right, centred both.

#include "platform/core/GameObject.h"

namespace engine {
class Slider;
}

namespace playscreen {

engine::Slider& BuildCrossfader(engine::GameObject& canvas);

}  // namespace playscreen
