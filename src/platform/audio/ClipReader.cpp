#include "platform/audio/ClipReader.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/audio/SincKernel.h"
#include "platform/audio/StretchedKernelBank.h"

namespace engine {
namespace {

// How loud a play head is at a speed (clip frames per output frame), as a stylus on a record:
// silent below kRestStep, full from kFullStep on, linear between.
constexpr float kRestStep = 0.05f;
constexpr float kFullStep = 0.25f;

inline float motionFor(float step) {
    const float speed = std::fabs(step);
    if (speed >= kFullStep) return 1.0f;
    if (speed <= kRestStep) return 0.0f;
    return (speed - kRestStep) / (kFullStep - kRestStep);
}

// The clip frame at `index` (any integer), or silence outside a clip that does not loop.
template <int Channels>
inline const float* frameAt(const float* data, int length, long index, bool loop, const float* silence) {
    if (index < 0 || index >= length) {
        if (!loop) return silence;
        index %= length;
        if (index < 0) index += length;
    }
    return data + index * Channels;
}

// The weights laid out as the frames are (each one repeated for every channel), so that the
// products run lane by lane.
template <int Channels>
inline void widen(const float* weights, int taps, float* wide) {
    for (int j = 0; j < taps; ++j)
        for (int ch = 0; ch < Channels; ++ch) wide[j * Channels + ch] = weights[j];
}

// Sum of the widened weights x frames first .. first + taps - 1, per channel. Eight separate
// partial sums (taps is a multiple of 8), which the compiler keeps in vector registers.
template <int Channels>
inline void convolve(const float* data, int length, long first, int taps, const float* wide, bool loop,
                     float* out) {
    static const float silence[2] = {0, 0};
    float gathered[SincKernel::kMaxTaps * Channels];
    const float* p = data + first * Channels;
    if (first < 0 || first + taps > length) {
        for (int j = 0; j < taps; ++j) {
            const float* frame = frameAt<Channels>(data, length, first + j, loop, silence);
            for (int ch = 0; ch < Channels; ++ch) gathered[j * Channels + ch] = frame[ch];
        }
        p = gathered;
    }
    float acc[8] = {};
    const int n = taps * Channels;
    for (int i = 0; i < n; i += 8)
        for (int k = 0; k < 8; ++k) acc[k] += wide[i + k] * p[i + k];
    if (Channels == 2) {
        out[0] = (acc[0] + acc[2]) + (acc[4] + acc[6]);
        out[1] = (acc[1] + acc[3]) + (acc[5] + acc[7]);
    } else {
        out[0] = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    }
}

// Moves a position on by `distance` clip frames, wrapping in a loop. Returns false when a clip
// that does not loop ran out.
inline bool coast(double& pos, double distance, double len, bool loop) {
    pos += distance;
    if (pos >= len || pos < 0.0) {
        if (!loop) return false;
        pos = std::fmod(pos, len);
        if (pos < 0.0) pos += len;
        if (pos >= len) pos = 0.0;  // -tiny + len rounds to len
    }
    return true;
}

std::atomic<bool> gFastPaths{true};

// A head moving one clip frame per output frame (forwards or backwards) at full level, with
// nothing fading: the samples come out as they are (a whole-sample position: a scaled add, in
// runs between the loop's ends) or through one set of weights for the whole block (a fixed
// fraction). The same samples as the general loop below, which the tests hold it to.
template <int Channels>
bool renderUnitStep(ClipReader& r, bool loop, int direction, float gain0, float gainDelta, float* bus, int frames) {
    const float* data = r.clip->data();
    const long length = r.clip->samples();
    double pos = r.position;
    const long whole = static_cast<long>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(whole));
    if (t == 0.0f) {
        long i = whole;
        int f = 0;
        while (f < frames) {
            // A run up to the clip's end (forwards) or its start (backwards).
            const long room = direction > 0 ? length - i : i + 1;
            const int n = static_cast<int>(std::min<long>(frames - f, room));
            const float* p = data + i * Channels;
            float* out = bus + 2 * f;
            for (int k = 0; k < n; ++k) {
                const float amp = gain0 + gainDelta * static_cast<float>(f + k + 1);
                const float* frame = p + static_cast<long>(direction) * k * Channels;
                out[2 * k] += frame[0] * amp;
                out[2 * k + 1] += frame[Channels - 1] * amp;
            }
            f += n;
            i += static_cast<long>(direction) * n;
            if (i >= length || i < 0) {
                if (!loop) {
                    r.position = 0;
                    r.active = false;
                    return false;
                }
                i = direction > 0 ? 0 : length - 1;
            }
        }
        r.position = static_cast<double>(i);
        return true;
    }
    float weights[SincKernel::kTaps];
    float wide[SincKernel::kTaps * Channels];
    SincKernel::Weights(t, weights);
    widen<Channels>(weights, SincKernel::kTaps, wide);
    const double len = static_cast<double>(length);
    for (int f = 0; f < frames; ++f) {
        const float amp = gain0 + gainDelta * static_cast<float>(f + 1);
        float out[2];
        convolve<Channels>(data, static_cast<int>(length), static_cast<long>(pos) - (SincKernel::kHalfWidth - 1),
                           SincKernel::kTaps, wide, loop, out);
        if (Channels == 1) out[1] = out[0];
        bus[2 * f] += out[0] * amp;
        bus[2 * f + 1] += out[1] * amp;
        if (!coast(pos, direction, len, loop)) {
            r.position = 0;
            r.active = false;
            return false;
        }
    }
    r.position = pos;
    return true;
}

template <int Channels>
bool renderFrames(ClipReader& r, bool loop, double step0, double step1, float gain0, float gain1, float* bus,
                  int frames, StretchedKernelBank* kernels) {
    static const float silence[2] = {0, 0};
    const float* data = r.clip->data();
    const int length = r.clip->samples();
    const double len = length;
    const double stepDelta = (step1 - step0) / frames;
    const float gainDelta = (gain1 - gain0) / frames;
    const float motionStep = 1.0f / ClipReader::kHoldFadeFrames;
    // The stylus level follows the block's faster end: a direction flip inside a block keeps
    // its level, a head that stays slow for a whole block fades.
    const float motionTarget = motionFor(static_cast<float>(std::max(std::fabs(step0), std::fabs(step1))));
    if (step0 == step1 && std::fabs(step0) == 1.0 && r.fadeStep == 0.0f && r.motion == 1.0f && motionTarget == 1.0f &&
        gFastPaths.load(std::memory_order_relaxed))
        return renderUnitStep<Channels>(r, loop, step0 > 0 ? 1 : -1, gain0, gainDelta, bus, frames);
    float weights[SincKernel::kMaxTaps];
    float wide[SincKernel::kMaxTaps * Channels];
    float weightsFor = -1.0f;  // the fraction the unstretched weights hold
    // A steady step above 1 reads its stretched weights from the shared bank.
    StretchedKernelBank::Bank steady;
    if (kernels && step0 == step1 && std::fabs(step0) > 1.0) steady = kernels->For(static_cast<float>(step0));
    double pos = r.position;
    for (int f = 0; f < frames; ++f) {
        const double step = step0 + stepDelta * f;
        if (r.motion != motionTarget)
            r.motion = r.motion > motionTarget ? std::max(motionTarget, r.motion - motionStep)
                                               : std::min(motionTarget, r.motion + motionStep);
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
        if (amp != 0.0f) {
            const long i = static_cast<long>(pos);  // pos >= 0
            const float t = static_cast<float>(pos - static_cast<double>(i));
            float out[2];
            if (std::fabs(step) <= 1.0) {
                if (t == 0.0f) {
                    // A whole-sample position reads the sample itself.
                    const float* p = frameAt<Channels>(data, length, i, loop, silence);
                    for (int ch = 0; ch < Channels; ++ch) out[ch] = p[ch];
                } else {
                    if (t != weightsFor) {
                        SincKernel::Weights(t, weights);
                        widen<Channels>(weights, SincKernel::kTaps, wide);
                        weightsFor = t;
                    }
                    convolve<Channels>(data, length, i - (SincKernel::kHalfWidth - 1), SincKernel::kTaps, wide, loop,
                                       out);
                }
            } else if (steady.rows) {
                StretchedKernelBank::Weights(steady, t, weights);
                widen<Channels>(weights, steady.taps, wide);
                weightsFor = -1.0f;
                convolve<Channels>(data, length, i - (steady.taps / 2 - 1), steady.taps, wide, loop, out);
            } else {
                const int taps = SincKernel::GridWeights(t, static_cast<float>(step), weights);
                widen<Channels>(weights, taps, wide);
                weightsFor = -1.0f;
                convolve<Channels>(data, length, i - (taps / 2 - 1), taps, wide, loop, out);
            }
            if (Channels == 1) out[1] = out[0];
            bus[2 * f] += out[0] * amp;
            bus[2 * f + 1] += out[1] * amp;
        }
        if (!coast(pos, step0 + stepDelta * (f + 1), len, loop)) {
            r.position = 0;
            r.active = false;
            return false;
        }
    }
    r.position = pos;
    return true;
}

}  // namespace

void ClipReader::SetFastPaths(bool enabled) { gFastPaths.store(enabled, std::memory_order_relaxed); }

bool ClipReader::Render(bool loop, double step0, double step1, float gain0, float gain1, float* bus, int frames,
                        StretchedKernelBank* kernels) {
    if (!active || !clip || frames <= 0) return active;
    if (motion == 0.0f && std::fabs(step0) <= kRestStep && std::fabs(step1) <= kRestStep) {
        // At rest and already faded out: nothing to hear; a slow drift still moves the head.
        // A fading tail ends here.
        if (fadeStep < 0.0f) {
            active = false;
            return false;
        }
        if (!coast(position, 0.5 * (step0 + step1) * frames, clip->samples(), loop)) {
            position = 0;
            active = false;
        }
        return active;
    }
    return clip->channels() == 1 ? renderFrames<1>(*this, loop, step0, step1, gain0, gain1, bus, frames, kernels)
                                 : renderFrames<2>(*this, loop, step0, step1, gain0, gain1, bus, frames, kernels);
}

}  // namespace engine
