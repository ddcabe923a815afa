#pragma once
// Stretched interpolation kernels (SincKernel, steps above 1) laid out by phase, for play heads
// that move at a steady step: every head at the same step shares one bank, built once, instead
// of weighing every tap of every frame. A few banks are kept, the least recently used one is
// rebuilt for a new step. Storage is allocated in the constructor; For() allocates nothing.
// One thread at a time (the audio thread).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/audio/SincKernel.h"

namespace engine {

class StretchedKernelBank {
public:
    struct Bank {
        int taps = 0;
        // Row k (k = 0 ... SincKernel::kPhases) holds the `taps` weights for fraction k / kPhases.
        const float* rows = nullptr;
    };

    StretchedKernelBank();
    // The bank for a step above 1 (its magnitude; beyond SincKernel::kMaxStretch as at it).
    Bank For(float step);
    // The weights for fraction t, 0 <= t < 1, interpolated between the bank's rows.
    static void Weights(const Bank& bank, float t, float* weights);

private:
    static constexpr int kSlots = 4;
    static constexpr int kRowLength = SincKernel::kMaxTaps;
    static constexpr int kSlotSize = (SincKernel::kPhases + 1) * kRowLength;

    std::vector<float> storage_;
    std::array<float, kSlots> stretch_{};
    std::array<int, kSlots> taps_{};
    std::array<uint64_t, kSlots> lastUse_{};
    uint64_t clock_ = 0;
};

}  // namespace engine
