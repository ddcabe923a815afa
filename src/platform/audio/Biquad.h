#pragma once
// A stereo second-order section with Butterworth low- and high-pass designs: 12 dB per octave
// beyond the cut-off, -3 dB at it. Direct form I, which keeps only past inputs and outputs, so
// coefficients can change from one sample to the next without a transient. A moving cut-off
// ramps the coefficients frame by frame towards each new design (RampTo, then Step once a
// frame): coefficients that jumped every few dozen frames would put their stepping's
// sidebands beside every tone.

#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {

struct Biquad {
    // The feedback a1, a2 is kept as its distance from a double pole at z = 1 (a1 = c1 - 2,
    // a2 = c2 + 1): a low cut-off puts the poles close to 1, where a1 and a2 themselves would
    // have too few bits left to ramp or to hold the filter's gain at low frequencies.
    float b0 = 1, b1 = 0, b2 = 0, c1 = 2, c2 = -1;
    float x1[2] = {0, 0}, x2[2] = {0, 0};
    float y1[2] = {0, 0}, y2[2] = {0, 0};
    // Per-frame changes of the coefficients while they ramp (all 0 when steady).
    float db0 = 0, db1 = 0, db2 = 0, dc1 = 0, dc2 = 0;

    enum class Kind { LowPass, HighPass };

    void design(Kind kind, double cutoffHz, double sampleRate) {
        const double nyquistSafe = 0.49 * sampleRate;
        if (cutoffHz > nyquistSafe) cutoffHz = nyquistSafe;
        if (cutoffHz < 1.0) cutoffHz = 1.0;
        const double w0 = 2.0 * 3.14159265358979323846 * cutoffHz / sampleRate;
        const double cosw = std::cos(w0);
        const double alpha = std::sin(w0) / (2.0 * 0.70710678118654752);
        const double a0 = 1.0 + alpha;
        double nb0, nb1;
        if (kind == Kind::LowPass) {
            nb0 = (1.0 - cosw) / 2.0;
            nb1 = 1.0 - cosw;
        } else {
            nb0 = (1.0 + cosw) / 2.0;
            nb1 = -(1.0 + cosw);
        }
        b0 = static_cast<float>(nb0 / a0);
        b1 = static_cast<float>(nb1 / a0);
        b2 = b0;
        c1 = static_cast<float>(-2.0 * cosw / a0 + 2.0);
        c2 = static_cast<float>((1.0 - alpha) / a0 - 1.0);
    }

    // Ramps the coefficients from their present values to `target`'s over the next `frames`
    // frames: each Step moves them 1 / frames of the way, the last one lands on `target`
    // within rounding (EndRamp then takes its values exactly).
    void RampTo(const Biquad& target, int frames) {
        const float n = static_cast<float>(frames);
        db0 = (target.b0 - b0) / n;
        db1 = (target.b1 - b1) / n;
        db2 = (target.b2 - b2) / n;
        dc1 = (target.c1 - c1) / n;
        dc2 = (target.c2 - c2) / n;
    }
    bool ramping() const { return db0 != 0 || db1 != 0 || db2 != 0 || dc1 != 0 || dc2 != 0; }
    void Step() {
        b0 += db0;
        b1 += db1;
        b2 += db2;
        c1 += dc1;
        c2 += dc2;
    }
    void EndRamp(const Biquad& target) {
        b0 = target.b0, b1 = target.b1, b2 = target.b2, c1 = target.c1, c2 = target.c2;
        db0 = db1 = db2 = dc1 = dc2 = 0;
    }

    void reset() {
        for (int ch = 0; ch < 2; ++ch) x1[ch] = x2[ch] = y1[ch] = y2[ch] = 0;
    }

    // After a block: a state that is no longer finite (an input that was not, or one so large
    // that the sums overflowed) starts again from rest.
    void settle() {
        const float state[8] = {x1[0], x1[1], x2[0], x2[1], y1[0], y1[1], y2[0], y2[1]};
        if (!AllFinite(state, 8)) reset();
    }

    float process(float x, int channel) {
        // A decaying output is flushed to 0 before it reaches the denormal range.
        const float y =
            FlushTiny(b0 * x + b1 * x1[channel] + b2 * x2[channel] - c1 * y1[channel] - c2 * y2[channel] +
                      (2.0f * y1[channel] - y2[channel]));
        x2[channel] = x1[channel];
        x1[channel] = x;
        y2[channel] = y1[channel];
        y1[channel] = y;
        return y;
    }
};

}  // namespace engine
