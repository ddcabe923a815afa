#include "platform/audio/SincKernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace engine {
namespace {

constexpr int kW = SincKernel::kHalfWidth;
constexpr int kL = SincKernel::kPhases;
constexpr int kN = SincKernel::kTaps;
// The stretched kernel reads the prototype at any point: a finer table keeps the lerp's error
// (and so the position error on a ramp) down.
constexpr int kFine = 4 * kL;
// Kaiser window shape for about 95 dB of stop-band attenuation.
constexpr double kBeta = 9.5;
// The cut-off (-6 dB) as a share of the clip's Nyquist frequency: 20.9 kHz at 48 kHz, the
// transition from 18 kHz to 24 kHz.
constexpr double kCutoff = 0.87;
// Grid points 1, r, r^2, ... up to the widest stretch.
const int kGrid = static_cast<int>(std::ceil(std::log(SincKernel::kMaxStretch) / std::log(SincKernel::kGridRatio))) + 1;

float gridStretch(int g) {
    return std::min(static_cast<float>(std::pow(SincKernel::kGridRatio, g)), static_cast<float>(SincKernel::kMaxStretch));
}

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
    const double pi = 3.14159265358979323846;
    const double r = x / kW;
    const double window = besselI0(kBeta * std::sqrt(1 - r * r)) / besselI0(kBeta);
    const double sinc = x == 0 ? 1.0 : std::sin(pi * kCutoff * x) / (pi * kCutoff * x);
    return kCutoff * sinc * window;
}

float stretchOf(float step) { return std::clamp(std::fabs(step), 1.0f, static_cast<float>(SincKernel::kMaxStretch)); }

// h(x) for x = 0 ... kW at kFine points per unit, with a spare zero at the end.
using Prototype = std::array<float, kW * kFine + 2>;

void stretchedWeights(const Prototype& table, float t, float step, int taps, float* weights) {
    const float scale = 1.0f / stretchOf(step);
    const int half = taps / 2;
    const float limit = static_cast<float>(kW * kFine);
    float sum = 0;
    for (int j = 0; j < taps; ++j) {
        const float x = std::fabs(static_cast<float>(j - (half - 1)) - t) * scale * kFine;
        float w = 0;
        if (x < limit) {
            const int i = static_cast<int>(x);
            const float f = x - static_cast<float>(i);
            w = table[static_cast<size_t>(i)] + f * (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]);
        }
        weights[j] = w;
        sum += w;
    }
    // Normalised to a sum of 1, as the unstretched rows are.
    const float norm = 1.0f / sum;
    for (int j = 0; j < taps; ++j) weights[j] *= norm;
}

// Rows of weights for fractions k / kL (k = 0 ... kL), `taps` each, interpolated at t.
void lerpRows(const float* rows, int taps, float t, float* weights) {
    const float scaled = t * kL;
    const int row = std::min(static_cast<int>(scaled), kL - 1);
    const float f = scaled - static_cast<float>(row);
    const float* a = rows + static_cast<size_t>(row) * static_cast<size_t>(taps);
    const float* b = a + taps;
    for (int j = 0; j < taps; ++j) weights[j] = a[j] + f * (b[j] - a[j]);
}

struct Tables {
    Prototype prototype{};
    // Unstretched weights, phase-major: row k for t = k / kL (kL + 1 rows).
    std::array<float, (kL + 1) * kN> phases{};
    // Stretched weights for stretch gridStretch(g), phase-major like `phases`, one bank after
    // the other: gridTaps[g] weights a row, bank g starts at gridStart[g].
    // Phase rows for the read loop: weights, then their changes to the next row.
    std::array<float, kL * 2 * kN> phaseRows{};
    std::vector<float> grid;
    std::vector<int> gridTaps = std::vector<int>(static_cast<size_t>(kGrid));
    std::vector<size_t> gridStart = std::vector<size_t>(static_cast<size_t>(kGrid));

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
        for (int k = 0; k < kL; ++k)
            for (int j = 0; j < kN; ++j) {
                const float w = phases[static_cast<size_t>(k * kN + j)];
                const float change = phases[static_cast<size_t>((k + 1) * kN + j)] - w;
                float* row = &phaseRows[static_cast<size_t>(k * 2 * kN)];
                row[j] = w;
                row[kN + j] = change;
            }
        size_t size = 0;
        for (int g = 0; g < kGrid; ++g) {
            gridTaps[static_cast<size_t>(g)] = SincKernel::StretchedTaps(gridStretch(g));
            gridStart[static_cast<size_t>(g)] = size;
            size += static_cast<size_t>(kL + 1) * static_cast<size_t>(gridTaps[static_cast<size_t>(g)]);
        }
        grid.assign(size, 0.0f);
        for (int g = 0; g < kGrid; ++g) {
            const float stretch = gridStretch(g);
            const int taps = gridTaps[static_cast<size_t>(g)];
            for (int k = 0; k <= kL; ++k)
                stretchedWeights(prototype, static_cast<float>(k) / kL, stretch, taps,
                                 &grid[gridStart[static_cast<size_t>(g)] + static_cast<size_t>(k * taps)]);
        }
    }
};

// Built before main: the audio thread only reads it.
const Tables kTables;

}  // namespace

void SincKernel::Weights(float t, float* weights) { lerpRows(kTables.phases.data(), kN, t, weights); }

int SincKernel::StretchedTaps(float step) {
    const int half = static_cast<int>(std::ceil(kW * stretchOf(step)));
    return 2 * ((half + 3) / 4 * 4);  // a multiple of 8 (the extra taps weigh 0)
}

void SincKernel::StretchedWeights(float t, float step, int taps, float* weights) {
    stretchedWeights(kTables.prototype, t, step, taps, weights);
}

const float* SincKernel::PhaseRow(int row) {
    return &kTables.phaseRows[static_cast<size_t>(row * 2 * kN)];
}

const float* SincKernel::GridRows(float step, int& taps) {
    // A hair below the exact logarithm: a step on a grid point takes that point.
    const double above = std::log(stretchOf(step)) / std::log(kGridRatio) - 1e-6;
    const int g = std::clamp(static_cast<int>(std::ceil(above)), 0, kGrid - 1);
    taps = kTables.gridTaps[static_cast<size_t>(g)];
    return &kTables.grid[kTables.gridStart[static_cast<size_t>(g)]];
}

int SincKernel::GridWeights(float t, float step, float* weights) {
    int taps;
    const float* rows = GridRows(step, taps);
    lerpRows(rows, taps, t, weights);
    return taps;
}

}  // namespace engine
