#include "platform/audio/ClipReader.h"

#include <cmath>

namespace engine {
namespace {

inline float hermite(float xm1, float x0, float x1, float x2, float t) {
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

template <int Channels>
inline const float* frameAt(const float* data, int length, int index, bool loop, const float* silence) {
    if (index < 0 || index >= length) {
        if (!loop) return silence;
        index %= length;
        if (index < 0) index += length;
    }
    return data + static_cast<long>(index) * Channels;
}

template <int Channels>
bool renderFrames(ClipReader& r, bool loop, double step0, double step1, float gain0, float gain1, float* bus,
                  int frames) {
    static const float silence[2] = {0, 0};
    const float* data = r.clip->data();
    const int length = r.clip->samples();
    const double len = length;
    const double stepDelta = (step1 - step0) / frames;
    const float gainDelta = (gain1 - gain0) / frames;
    const bool holding = step0 == 0.0 && step1 == 0.0;
    const float motionTarget = holding ? 0.0f : 1.0f;
    const float motionStep = 1.0f / ClipReader::kHoldFadeFrames;
    double pos = r.position;
    for (int f = 0; f < frames; ++f) {
        if (r.motion != motionTarget)
            r.motion = holding ? std::fmax(0.0f, r.motion - motionStep) : std::fmin(1.0f, r.motion + motionStep);
        if (r.fadeStep != 0.0f) {
            r.fade += r.fadeStep;
            if (r.fade >= 1.0f) {
                r.fade = 1.0f;
                r.fadeStep = 0.0f;
            } else if (r.fade <= 0.0f) {
                r.position = pos;
                r.active = false;
                return false;
            }
        }
        const float amp = (gain0 + gainDelta * static_cast<float>(f + 1)) * r.fade * r.motion;
        const double floorPos = std::floor(pos);
        const int i = static_cast<int>(floorPos);
        const float t = static_cast<float>(pos - floorPos);
        float out[2];
        if (i >= 1 && i + 2 < length) {
            const float* p = data + static_cast<long>(i - 1) * Channels;
            for (int ch = 0; ch < Channels; ++ch)
                out[ch] = hermite(p[ch], p[Channels + ch], p[2 * Channels + ch], p[3 * Channels + ch], t);
        } else {
            const float* a = frameAt<Channels>(data, length, i - 1, loop, silence);
            const float* b = frameAt<Channels>(data, length, i, loop, silence);
            const float* c = frameAt<Channels>(data, length, i + 1, loop, silence);
            const float* d = frameAt<Channels>(data, length, i + 2, loop, silence);
            for (int ch = 0; ch < Channels; ++ch) out[ch] = hermite(a[ch], b[ch], c[ch], d[ch], t);
        }
        if (Channels == 1) out[1] = out[0];
        bus[2 * f] += out[0] * amp;
        bus[2 * f + 1] += out[1] * amp;

        pos += step0 + stepDelta * (f + 1);
        if (pos >= len || pos < 0.0) {
            if (!loop) {
                r.position = 0;
                r.active = false;
                return false;
            }
            pos = std::fmod(pos, len);
            if (pos < 0.0) pos += len;
            if (pos >= len) pos = 0.0;  // -tiny + len rounds to len
        }
    }
    r.position = pos;
    return true;
}

}  // namespace

bool ClipReader::Render(bool loop, double step0, double step1, float gain0, float gain1, float* bus, int frames) {
    if (!active || !clip || frames <= 0) return active;
    if (step0 == 0.0 && step1 == 0.0 && motion == 0.0f) {
        // Held and already faded out: nothing to hear, nothing moves. A fading tail ends here.
        if (fadeStep < 0.0f) active = false;
        return active;
    }
    return clip->channels() == 1 ? renderFrames<1>(*this, loop, step0, step1, gain0, gain1, bus, frames)
                                 : renderFrames<2>(*this, loop, step0, step1, gain0, gain1, bus, frames);
}

}  // namespace engine
