#include "platform/ui/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace engine {

namespace {

// Frame times summed in floating point may fall a hair short of a duration made of whole
// frames; that hair must not cost a frame.
constexpr double kTimeEpsilon = 1e-6;

// The object a tween moves, as the log names it. Called only while the target lives.
std::string describe(const Object* target) {
    if (const auto* component = dynamic_cast<const Component*>(target))
        return std::string(component->typeName()) + " on '" + component->gameObject().path() + "'";
    if (const auto* object = dynamic_cast<const GameObject*>(target)) return "'" + object->path() + "'";
    return "an object";
}

// Logs the exception in flight, as a component hook's is logged.
void reportException(const TweenState& s, const char* what) {
    std::string reason = "an unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
    }
    const std::string target = s.targetLife->alive ? describe(s.target) : std::string("a destroyed object");
    Log::Error(std::string("Exception in ") + what + " of a tween of " + target + ": " + reason);
}

void runCompletion(const TweenState& s) {
    if (!s.onComplete) return;
    try {
        s.onComplete();
    } catch (...) {
        reportException(s, "the completion");
    }
}

}  // namespace

std::shared_ptr<TweenState> TweenManager::Add(const Object& target, double duration,
                                              std::function<void(float)> apply) {
    auto state = std::make_shared<TweenState>();
    state->id = ++nextId_;
    state->target = &target;
    state->targetLife = target.life();
    state->apply = std::move(apply);
    state->duration = std::max(0.0, duration);
    tweens_.push_back(state);
    return state;
}

float TweenManager::progressAt(const TweenState& s, double elapsed) {
    double local = elapsed;
    long long loop = 0;
    if (s.duration > 0) {
        loop = static_cast<long long>(std::floor(elapsed / s.duration));
        if (s.loops >= 0) loop = std::min<long long>(loop, s.loops - 1);
        local = elapsed - static_cast<double>(loop) * s.duration;
    }
    const float t = s.duration > 0 ? static_cast<float>(std::clamp(local / s.duration, 0.0, 1.0)) : 1.0f;
    const bool backwards = s.loopType == LoopType::Yoyo && loop % 2 == 1;
    return Evaluate(s.ease, backwards ? 1.0f - t : t);
}

void TweenManager::finish(TweenState& s) {
    // The exact end of the last loop: 1, or 0 when a back-and-forth ends on a backward loop.
    const bool endsBackwards = s.loopType == LoopType::Yoyo && s.loops % 2 == 0;
    s.apply(endsBackwards ? 0.0f : 1.0f);
    s.completed = true;
    runCompletion(s);
}

void TweenManager::Update(double deltaTime, double unscaledDeltaTime) {
    // Tweens made during this step (in completions) wait for the next frame.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        std::shared_ptr<TweenState> s = tweens_[i];  // kept alive through its callbacks
        if (s->killed || s->completed) continue;
        if (!s->targetLife->alive) {
            s->killed = true;
            continue;
        }
        s->elapsed += s->unscaled ? unscaledDeltaTime : deltaTime;
        const bool finite = s->loops >= 0;
        const double total = s->duration * std::max(1, s->loops);
        // One tween that throws stops there, logged; the others run on, as components' hooks do.
        try {
            if (finite && s->elapsed >= total - kTimeEpsilon)
                finish(*s);
            else
                s->apply(progressAt(*s, s->elapsed));
        } catch (...) {
            reportException(*s, "the step");
            s->killed = true;
        }
    }
    std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& s) { return s->killed || s->completed; });
}

void TweenManager::Kill(TweenState& s, bool complete) {
    if (s.killed || s.completed) return;
    if (complete && s.targetLife->alive) {
        if (s.loops < 0) s.loops = 1;  // an endless tween completes at the end of its loop
        finish(s);
        return;
    }
    s.killed = true;
}

int TweenManager::KillAll(const Object& target, bool complete) {
    int n = 0;
    // Index loop: completions may add tweens.
    for (size_t i = 0; i < tweens_.size(); ++i) {
        std::shared_ptr<TweenState> s = tweens_[i];
        if (s->target != &target || !s->targetLife->alive || s->killed || s->completed) continue;
        Kill(*s, complete);
        ++n;
    }
    return n;
}

void TweenManager::KillEverything() {
    for (auto& s : tweens_) s->killed = true;  // dropped at the next step
}

int TweenManager::activeCount() const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                          [](const auto& s) { return !s->killed && !s->completed; }));
}

int TweenManager::activeCount(const Object& target) const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const auto& s) {
        return s->target == &target && !s->killed && !s->completed;
    }));
}

}  // namespace engine
