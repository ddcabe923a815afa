#include "platform/audio/SincKernel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr int kW = SincKernel::kHalfWidth;
constexpr int kL = SincKernel::kPhases;
// The stretched kernel reads the prototype at any point: a finer table keeps the lerp's error
// (and so the position error on a ramp) down.
constexpr int kFine = 4 * kL;
constexpr int kN = SincKernel::kTaps;
// Kaiser window shape for about 65 dB of stop-band attenuation.
constexpr double kBeta = 6.2;

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-17 * sum) break;
    }
    return sum;
}

double prototypeAt(double x) {
    x = std::fabs(x);
    if (x >= kW) return 0;
    if (x == 0) return 1;
    const double pi = 3.14159265358979323846;
    // Exact zeros at the other whole samples: a whole-sample position reads the sample itself.
    if (x == std::floor(x)) return 0;
    const double r = x / kW;
    const double window = besselI0(kBeta * std::sqrt(1 - r * r)) / besselI0(kBeta);
    return std::sin(pi * x) / (pi * x) * window;
}

struct Tables {
    // h(x) for x = 0 ... kW at kFine points per unit, with a spare zero at the end.
    std::array<float, kW * kFine + 2> prototype{};
    // Unstretched weights, phase-major: row k for t = k / kL (kL + 1 rows).
    std::array<float, (kL + 1) * kN> phases{};

    Tables() {
        for (int i = 0; i <= kW * kFine; ++i)
            prototype[static_cast<size_t>(i)] = static_cast<float>(prototypeAt(static_cast<double>(i) / kFine));
        for (int k = 0; k <= kL; ++k) {
            // Each row sums to 1: a constant reads as itself at every fraction.
            const double t = static_cast<double>(k) / kL;
            double row[kN], sum = 0;
            for (int j = 0; j < kN; ++j) sum += row[j] = prototypeAt(j - (kW - 1) - t);
            for (int j = 0; j < kN; ++j) phases[static_cast<size_t>(k * kN + j)] = static_cast<float>(row[j] / sum);
        }
    }
};

// Built before main: the audio thread only reads it.
const Tables kTables;

}  // namespace

void SincKernel::Weights(float t, float* weights) {
    const float scaled = t * kL;
    int row = static_cast<int>(scaled);
    row = std::min(row, kL - 1);
    const float f = scaled - static_cast<float>(row);
    const float* a = &kTables.phases[static_cast<size_t>(row * kN)];
    const float* b = a + kN;
    for (int j = 0; j < kN; ++j) weights[j] = a[j] + f * (b[j] - a[j]);
}

int SincKernel::StretchedTaps(float step) {
    const float stretch = std::clamp(std::fabs(step), 1.0f, static_cast<float>(kMaxStretch));
    const int half = static_cast<int>(std::ceil(kW * stretch));
    return 2 * ((half + 3) / 4 * 4);  // a multiple of 8 (the extra taps weigh 0)
}

void SincKernel::StretchedWeights(float t, float step, int taps, float* weights) {
    const float stretch = std::clamp(std::fabs(step), 1.0f, static_cast<float>(kMaxStretch));
    const float scale = 1.0f / stretch;
    const int half = taps / 2;
    const float* table = kTables.prototype.data();
    const float limit = static_cast<float>(kW * kFine);
    float sum = 0;
    for (int j = 0; j < taps; ++j) {
        const float x = std::fabs(static_cast<float>(j - (half - 1)) - t) * scale * kFine;
        float w = 0;
        if (x < limit) {
            const int i = static_cast<int>(x);
            const float f = x - static_cast<float>(i);
            w = table[i] + f * (table[i + 1] - table[i]);
        }
        weights[j] = w;
        sum += w;
    }
    // Normalised to a sum of 1, as the unstretched rows are.
    const float norm = 1.0f / sum;
    for (int j = 0; j < taps; ++j) weights[j] *= norm;
}

}  // namespace engine
