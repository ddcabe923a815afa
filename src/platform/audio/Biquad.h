#pragma once
// A stereo second-order section with Butterworth low- and high-pass designs: 12 dB per octave
// beyond the cut-off, -3 dB at it. Direct form I, which keeps only past inputs and outputs, so
// coefficients can change from one sample to the next without a transient.

#include <cmath>

#include "platform/audio/DspMath.h"

namespace engine {

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1[2] = {0, 0}, x2[2] = {0, 0};
    float y1[2] = {0, 0}, y2[2] = {0, 0};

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
        a1 = static_cast<float>(-2.0 * cosw / a0);
        a2 = static_cast<float>((1.0 - alpha) / a0);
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
            FlushTiny(b0 * x + b1 * x1[channel] + b2 * x2[channel] - a1 * y1[channel] - a2 * y2[channel]);
        x2[channel] = x1[channel];
        x1[channel] = x;
        y2[channel] = y1[channel];
        y1[channel] = y;
        return y;
    }
};

}  // namespace engine
