#pragma once
// Sets the event system's drag threshold for the screen's density when it starts: a finger has
// to move `baseThreshold` pixels at `referenceDpi`, proportionally more on denser screens, before
// a scroll view takes it from a button.

#include "platform/core/Component.h"

namespace engine {

class DragThresholdScaler : public Component {
    ENGINE_COMPONENT(DragThresholdScaler)

public:
    float baseThreshold = 5;
    float referenceDpi = 160;

    // The threshold it sets (after Start); also what it would set now.
    int threshold() const;

protected:
    void Start() override;
};

}  // namespace engine
