/*
 * Runs one channel through two integrators whose memory, ic1_ and ic2_, lasts between calls, while
 * set() replaces only the coefficients, so the cutoff can move in mid-sound. Call set() before the
 * first process(): with the initial zero coefficients a low-pass puts out silence.
 */
#pragma once
// State-variable filter (trapezoidal, stable under fast modulation) for low, band and high pass.
#include <algorithm>
#include <cmath>

#include "Audio.h"

namespace loopgen {

class Svf {
public:
    enum class Mode { Low, Band, High };

    explicit Svf(Mode mode = Mode::Low) : mode_(mode) {}

    void set(double cutoffHz, double q)
    {
        // The tangent shoots up towards half the sample rate; stopping at 0.45 of the rate keeps g
        // below about 6.4.
        const double f = std::clamp(cutoffHz, 10.0, SAMPLE_RATE * 0.45);
        const double g = std::tan(PI * f / SAMPLE_RATE);
        k_ = 1.0 / std::max(q, 0.05);
        a1_ = 1.0 / (1.0 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }

    float process(float input)
    {
        const double v3 = input - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        switch (mode_) {
        case Mode::Low: return static_cast<float>(v2);
        case Mode::Band: return static_cast<float>(v1);
        case Mode::High: break;
        }
        return static_cast<float>(input - k_ * v1 - v2);
    }

    void reset() { ic1_ = ic2_ = 0.0; }

private:
    Mode mode_;
    double k_ = 1.4, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
    double ic1_ = 0.0, ic2_ = 0.0;
};

}  // namespace loopgen
