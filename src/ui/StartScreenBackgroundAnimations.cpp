#include "ui/StartScreenBackgroundAnimations.h"

#include <nlohmann/json.hpp>

#include "platform/core/Random.h"
#include "platform/ui/RectTransform.h"

void StartScreenBackgroundAnimations::Start() {
    SizeByCanvas::Start();
    StartCoroutine(RotateRoutine());
    StartCoroutine(StarsRoutine());
}

// Both routines do their work at the end of a frame: a wait for the end of the frame that
// starts elsewhere (in Start, after the pause between bursts) ends in that same frame, and
// working only there is what keeps it at one step and at most one star per frame.
engine::Coroutine StartScreenBackgroundAnimations::RotateRoutine() {
    while (true) {
        co_await engine::WaitForEndOfFrame{};
        if (rotatingCircle) rotatingCircle->localRotation += DEGREES_PER_FRAME;
    }
}

int StartScreenBackgroundAnimations::drawStarCount() const {
    // An empty range has no uniform draw: it stands for its lower bound.
    if (maxStarCount <= minStarCount) return minStarCount;
    return engine::Random::Range(minStarCount, maxStarCount);
}

void StartScreenBackgroundAnimations::makeStar() {
    if (!prefabStar || !starsParent) return;
    engine::GameObject& star = prefabStar.Instantiate(starsParent->gameObject());
    if (auto* rect = star.GetComponent<engine::RectTransform>())
        rect->anchoredPosition = {engine::Random::Range(0.0f, CanvasX()), engine::Random::Range(0.0f, CanvasY())};
    ++starsMade_;
}

engine::Coroutine StartScreenBackgroundAnimations::StarsRoutine() {
    while (true) {
        ++burstsBegun_;
        co_await engine::WaitForEndOfFrame{};
        for (int count = 0; count < drawStarCount(); ++count) {
            makeStar();
            co_await engine::WaitForEndOfFrame{};
        }
        co_await engine::WaitForSeconds{engine::Random::Range(minWaitTime, maxWaitTime)};
    }
}

void StartScreenBackgroundAnimations::Describe(nlohmann::json& out) const {
    SizeByCanvas::Describe(out);
    out["starsMade"] = starsMade_;
    out["bursts"] = burstsBegun_;
}
