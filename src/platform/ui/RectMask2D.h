#pragma once
// Clips everything below it to its own rectangle (its axis-aligned box on screen): nothing is
// drawn outside, and pointers outside hit nothing below it. A scroll view's viewport carries one.

#include "platform/core/Component.h"

namespace engine {

class RectMask2D : public Component {
    ENGINE_COMPONENT(RectMask2D)
};

}  // namespace engine
