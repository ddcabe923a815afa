/*
 * Creates tweens as closures that blend a captured start value into an end value, and hands them
 * to the UiSystem's TweenManager, which owns and steps them. The handle holds only a weak pointer
 * to the shared state, so setters write straight into a running tween and do nothing once it is
 * gone.
 */
#include "platform/ui/Tween.h"

#include "platform/core/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace engine {

namespace {

// a at p = 0 and b at p = 1 exactly.
float mix(float a, float b, float p) { return a * (1 - p) + b * p; }

}  // namespace

// Without a system the returned handle is empty: chained setters stay harmless, but an OnComplete
// action is never stored or run. `target` also guards the raw pointers the closures capture, since
// the manager stops calling `apply` once the target is no longer alive.
Tween Tween::make(const Object& target, float duration, std::function<void(float)> apply) {
    UiSystem* ui = UiSystem::Find();
    if (!ui) {
        Log::Error("Tween: no interface system is running; the tween is dropped");
        return Tween();
    }
    return Tween(ui->tweens().Add(target, duration, std::move(apply)));
}

Tween Tween::Fade(Graphic& graphic, float alpha, float duration) {
    const float from = graphic.color.a;
    Graphic* g = &graphic;
    return make(graphic, duration, [g, from, alpha](float p) { g->color.a = mix(from, alpha, p); });
}

Tween Tween::Fade(CanvasGroup& group, float alpha, float duration) {
    const float from = group.alpha;
    CanvasGroup* g = &group;
    return make(group, duration, [g, from, alpha](float p) { g->alpha = mix(from, alpha, p); });
}

// Writes alpha too, so with a Fade running on the same graphic, the one added later has the last
// word each frame.
Tween Tween::ColorTo(Graphic& graphic, Color color, float duration) {
    const Color from = graphic.color;
    Graphic* g = &graphic;
    return make(graphic, duration, [g, from, color](float p) {
        g->color = {mix(from.r, color.r, p), mix(from.g, color.g, p), mix(from.b, color.b, p),
                    mix(from.a, color.a, p)};
    });
}

Tween Tween::AnchorPos(RectTransform& rect, Vector2 position, float duration) {
    const Vector2 from = rect.anchoredPosition;
    RectTransform* r = &rect;
    return make(rect, duration, [r, from, position](float p) {
        r->anchoredPosition = {mix(from.x, position.x, p), mix(from.y, position.y, p)};
    });
}

// An empty `get` starts from 0; an empty `set` still lets the tween run its time and complete.
// Whatever `set` captures must live as long as `target`, the only object whose life is checked.
Tween Tween::Float(const Object& target, const std::function<float()>& get, std::function<void(float)> set,
                   float to, float duration) {
    const float from = get ? get() : 0.0f;
    return make(target, duration, [set = std::move(set), from, to](float p) {
        if (set) set(mix(from, to, p));
    });
}

int Tween::KillAll(const Object& target, bool complete) {
    UiSystem* ui = UiSystem::Find();
    return ui ? ui->tweens().KillAll(target, complete) : 0;
}

int Tween::ActiveCount(const Object& target) {
    UiSystem* ui = UiSystem::Find();
    return ui ? ui->tweens().activeCount(target) : 0;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto s = state_.lock()) s->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto s = state_.lock()) {
        // Any negative count becomes -1, the endless mark, and 0 becomes 1, because the manager
        // uses loops - 1 as the last loop's index. Duration is per loop: 2 loops of 4 s take 8 s.
        s->loops = count < 0 ? -1 : std::max(1, count);
        s->loopType = type;
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> action) {
    // Replaces an earlier action; a tween holds just one.
    if (auto s = state_.lock()) s->onComplete = std::move(action);
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    if (auto s = state_.lock()) s->unscaled = unscaled;
    return *this;
}

void Tween::Kill(bool complete) {
    UiSystem* ui = UiSystem::Find();
    if (auto s = state_.lock(); s && ui) ui->tweens().Kill(*s, complete);
}

// Reads only the flags, so a tween whose target has died counts as active until the manager's next
// step marks it killed.
bool Tween::IsActive() const {
    auto s = state_.lock();
    return s && !s->killed && !s->completed;
}

}  // namespace engine
