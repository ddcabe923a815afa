#pragma once
// Easing curves of tweens: progress 0..1 in, eased progress out (exactly 0 at 0 and 1 at 1).

namespace engine {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad };

inline float Evaluate(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return t * (2 - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    }
    return t;
}

}  // namespace engine
