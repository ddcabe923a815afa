#pragma once
// Turns its element about its own z axis at a constant speed, whatever the frame rate.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Component.h"

class RotateByZ : public engine::Component {
    ENGINE_COMPONENT(RotateByZ)
public:
    float delta = 0;  // degrees per second (positive: counter-clockwise)

    void Describe(nlohmann::json& out) const override;

protected:
    void Update() override;
};
