#pragma once
// One twinkling star of the start screen: before its first frame it takes a random shape and a
// random duration d of 3..5 s, fades in from transparent to opaque white over d, back out over
// d, and then destroys its object. Needs an Image on the same object.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/Component.h"

class StartScreenStarAnimation : public engine::Component {
    ENGINE_COMPONENT(StartScreenStarAnimation)
public:
    static constexpr float MIN_DURATION = 3.0f;
    static constexpr float MAX_DURATION = 5.0f;

    std::vector<std::string> spList;  // sprite names to choose from

    // The drawn fade duration (0 before the first frame).
    float duration() const { return duration_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    float duration_ = 0;
};
