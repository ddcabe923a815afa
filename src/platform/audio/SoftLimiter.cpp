#include "platform/audio/SoftLimiter.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {
namespace {
constexpr float kThreshold = 0.891f;  // -1 dBFS
constexpr float kReleaseSeconds = 0.08f;

float softKnee(float x) {
    const float a = std::fabs(x);
    if (a <= kThreshold) return x;
    const float room = 1.0f - kThreshold;
    const float y = kThreshold + room * std::tanh((a - kThreshold) / room);
    return x < 0 ? -y : y;
}
}  // namespace

void SoftLimiter::Prepare(int sampleRate) {
    release_ = 1.0f - std::exp(-1.0f / (kReleaseSeconds * sampleRate));
    gain_ = 1;
}

void SoftLimiter::Process(float* io, int frames) {
    // The last stage before the device: whatever a tap wrote, nothing but numbers leave here.
    ReplaceNonFinite(io, 2 * frames);
    // The common case, a block below the threshold with the gain at rest, leaves it untouched.
    if (gain_ == 1.0f && !AnyAbove(io, 2 * frames, kThreshold)) return;
    float gain = gain_;
    for (int f = 0; f < frames; ++f) {
        float* frame = io + 2 * f;
        const float peak = std::max(std::fabs(frame[0]), std::fabs(frame[1]));
        if (gain < 1.0f) {
            gain += (1.0f - gain) * release_;
            if (gain > 0.99999f) gain = 1.0f;
        }
        if (peak * gain > kThreshold) gain = kThreshold / peak;
        if (gain == 1.0f) continue;  // the common case: untouched
        frame[0] = softKnee(frame[0] * gain);
        frame[1] = softKnee(frame[1] * gain);
    }
    gain_ = gain;
}

}  // namespace engine
