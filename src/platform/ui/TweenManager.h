#pragma once
// Runs the tweens of one engine, once a frame in its tween phase, on scaled time (or unscaled
// for tweens that ask). A tween moves from the value its target had when the tween was made to
// an end value; in the frame in which its time is up its value is exactly the end value (the
// start value after an even number of back-and-forth loops) and its completion runs in that
// same frame. A tween made before the tween phase of a frame (in an Update, say) takes its
// first step in that frame; one made later (in a completion, a LateUpdate) in the next.
//
// Killing a target's tweens stops them where they are: no jump to the end, no completion.
// A tween whose target was destroyed stops the same way.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Object.h"
#include "platform/ui/Ease.h"

namespace engine {

enum class LoopType { Restart, Yoyo };

struct TweenState {
    std::uint64_t id = 0;
    const Object* target = nullptr;
    std::shared_ptr<LifeState> targetLife;
    std::function<void(float)> apply;  // eased progress 0..1 → the target's value
    double duration = 0;
    double elapsed = 0;
    Ease ease = Ease::OutQuad;
    int loops = 1;  // -1: for ever
    LoopType loopType = LoopType::Restart;
    bool unscaled = false;
    std::function<void()> onComplete;
    bool killed = false;
    bool completed = false;
};

class TweenManager {
public:
    std::shared_ptr<TweenState> Add(const Object& target, double duration, std::function<void(float)> apply);
    // Returns how many were stopped. With `complete`, each jumps to its end and completes.
    int KillAll(const Object& target, bool complete = false);
    void Kill(TweenState& state, bool complete);
    void KillEverything();

    void Update(double deltaTime, double unscaledDeltaTime);

    int activeCount() const;
    int activeCount(const Object& target) const;

private:
    void finish(TweenState& state);
    static float progressAt(const TweenState& state, double elapsed);

    std::vector<std::shared_ptr<TweenState>> tweens_;
    std::uint64_t nextId_ = 0;
};

}  // namespace engine
