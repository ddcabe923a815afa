#pragma once
// Stretched interpolation kernels (SincKernel, steps above 1) laid out by phase, for play heads
// that move at a steady step: every head at the same step shares one bank, built once, instead
// of weighing every tap of every frame. A few banks are kept, the least recently used one is
// rebuilt for a new step. Storage is allocated in the constructor; For() allocates nothing.
// One thread at a time (the audio thread).
//
// Each phase's row holds its weights, then their differences to the next phase's: the weights
// of a fraction between two phases are one multiply-add away.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/audio/SincKernel.h"

namespace engine {

class StretchedKernelBank {
public:
    struct Bank {
        int taps = 0;
        const float* rows = nullptr;
        // Row `row` (0 ... SincKernel::kPhases - 1): the weights of fraction row / kPhases,
        // then their changes to the next row; rows are Stride() floats apart.
        long Stride() const { return 2L * taps; }
        const float* Row(int row) const { return rows + row * Stride(); }
    };

    StretchedKernelBank();
    // The bank for a step above 1 (its magnitude; beyond SincKernel::kMaxStretch as at it).
    Bank For(float step);
    // The row below fraction t (0 <= t < 1) and how far t lies towards the next one.
    static void Locate(float t, int& row, float& between) {
        const float scaled = t * SincKernel::kPhases;
        row = static_cast<int>(scaled) < SincKernel::kPhases - 1 ? static_cast<int>(scaled) : SincKernel::kPhases - 1;
        between = scaled - static_cast<float>(row);
    }

private:
    static constexpr int kSlots = 4;
    static constexpr int kSlotSize = SincKernel::kPhases * 2 * SincKernel::kMaxTaps;

    std::vector<float> storage_;
    std::array<float, kSlots> stretch_{};
    std::array<int, kSlots> taps_{};
    std::array<uint64_t, kSlots> lastUse_{};
    uint64_t clock_ = 0;
};

}  // namespace engine
