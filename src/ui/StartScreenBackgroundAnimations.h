#pragma once
// The start screen's living background: the circle turns by 0.2 degrees every rendered frame
// (so faster at higher frame rates), and stars pop up in bursts at random places on the
// canvas, at most one per frame, with a random pause between bursts.
//
// A burst draws a number from minStarCount (inclusive) to maxStarCount (exclusive) before each
// star and ends at the first draw that does not exceed the stars made so far; with
// minStarCount >= maxStarCount every draw is minStarCount.

#include <nlohmann/json_fwd.hpp>

#include "platform/core/Prefab.h"
#include "platform/core/Ref.h"
#include "ui/SizeByCanvas.h"

namespace engine {
class RectTransform;
}

class StartScreenBackgroundAnimations : public SizeByCanvas {
    ENGINE_COMPONENT(StartScreenBackgroundAnimations)
public:
    static constexpr float DEGREES_PER_FRAME = 0.2f;

    engine::Ref<engine::RectTransform> rotatingCircle;
    engine::Prefab prefabStar;  // one star: a StartScreenStarAnimation and an Image
    engine::Ref<engine::RectTransform> starsParent;
    float minWaitTime = 1;
    float maxWaitTime = 3;
    int minStarCount = 2;
    int maxStarCount = 5;

    // Stars made so far and bursts begun (for the dump and tests).
    int starsMade() const { return starsMade_; }
    int burstsBegun() const { return burstsBegun_; }

    void Describe(nlohmann::json& out) const override;

protected:
    void Start() override;

private:
    engine::Coroutine RotateRoutine();
    engine::Coroutine StarsRoutine();
    int drawStarCount() const;
    void makeStar();

    int starsMade_ = 0;
    int burstsBegun_ = 0;
};
