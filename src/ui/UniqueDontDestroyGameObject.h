#pragma once
// Keeps its scene object across scene loads, one per name: the copy that a second load of its
// scene brings removes itself at once.

#include "platform/core/Component.h"

class UniqueDontDestroyGameObject : public engine::Component {
    ENGINE_COMPONENT(UniqueDontDestroyGameObject)

protected:
    void Awake() override;
};
