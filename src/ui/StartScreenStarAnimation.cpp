/*
 * Gives a star a random duration and sprite, fades it in and out once, then destroys its object.
 */
#include "ui/StartScreenStarAnimation.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/ui/Image.h"
#include "platform/ui/Tween.h"

void StartScreenStarAnimation::Start() {
    auto* image = GetComponent<engine::Image>();
    if (!image) {
        engine::Log::Warning("StartScreenStarAnimation on '" + gameObject().path() + "' has no Image");
        return;
    }
    duration_ = engine::Random::Range(MIN_DURATION, MAX_DURATION);
    // The upper bound is exclusive, so the index stays within the list; an empty list leaves the
    // sprite unchanged.
    if (!spList.empty())
        image->sprite = spList[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(spList.size())))];
    image->color = {1, 1, 1, 0};
    engine::Ref<engine::GameObject> self = &gameObject();
    engine::Tween::ColorTo(*image, {1, 1, 1, 1}, duration_)
        .SetLoops(2, engine::LoopType::Yoyo)
        .OnComplete([self] {
            // The Ref is tested because the object may already be gone when the second loop, back
            // to alpha 0, ends.
            if (self) engine::Destroy(*self);
        });
}

void StartScreenStarAnimation::Describe(nlohmann::json& out) const { out["duration"] = duration_; }
