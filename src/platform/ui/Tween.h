#pragma once
// Tweens of interface values, in the manner of the common tween library:
//
//   Tween::Fade(canvasGroup, 1.0f, 0.167f).SetEase(Ease::Linear).OnComplete([&] { ... });
//   Tween::ColorTo(image, {1, 1, 1, 1}, 4.0f).SetLoops(2, LoopType::Yoyo).OnComplete(...);
//   Tween::AnchorPos(panel, {0, 50}, 0.167f).SetEase(Ease::Linear);
//   Tween::KillAll(image);  // stops where it is, no completion
//
// A tween starts from the target's value when it is made, runs on scaled time with quadratic
// ease-out unless told otherwise, and completes in the frame in which it ends (see
// TweenManager.h). The handle may be dropped: the tween runs on by itself. Tweens need a
// UiSystem on the current engine; without one they log an error and do nothing.

#include <functional>
#include <memory>

#include "platform/core/Object.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/Ease.h"
#include "platform/ui/TweenManager.h"
#include "platform/ui/UiMath.h"

namespace engine {

class CanvasGroup;
class Graphic;
class RectTransform;

class Tween {
public:
    Tween() = default;

    // Alpha of an image or a label (its colour's alpha only).
    static Tween Fade(Graphic& graphic, float alpha, float duration);
    static Tween Fade(CanvasGroup& group, float alpha, float duration);
    // The whole colour of an image or a label.
    static Tween ColorTo(Graphic& graphic, Color color, float duration);
    static Tween AnchorPos(RectTransform& rect, Vector2 position, float duration);
    // Any float: `get` is read once now for the start, `set` receives every step.
    static Tween Float(const Object& target, const std::function<float()>& get, std::function<void(float)> set,
                       float to, float duration);

    // Stops every tween of the target; returns how many. With `complete` they end at their end
    // values and run their completions instead.
    static int KillAll(const Object& target, bool complete = false);
    static int ActiveCount(const Object& target);

    Tween& SetEase(Ease ease);
    // `count` loops (-1: for ever); Yoyo runs every second loop backwards.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    Tween& OnComplete(std::function<void()> action);
    // Runs on real time, unaffected by the time scale.
    Tween& SetUnscaled(bool unscaled = true);

    void Kill(bool complete = false);
    bool IsActive() const;

private:
    explicit Tween(std::shared_ptr<TweenState> state) : state_(std::move(state)) {}
    static Tween make(const Object& target, float duration, std::function<void(float)> apply);

    std::weak_ptr<TweenState> state_;
};

}  // namespace engine
