#include "platform/audio/StretchedKernelBank.h"

#include <algorithm>
#include <cmath>

namespace engine {

StretchedKernelBank::StretchedKernelBank() : storage_(static_cast<size_t>(kSlots) * kSlotSize, 0.0f) {}

StretchedKernelBank::Bank StretchedKernelBank::For(float step) {
    const float stretch = std::clamp(std::fabs(step), 1.0f, static_cast<float>(SincKernel::kMaxStretch));
    ++clock_;
    int slot = -1;
    for (int s = 0; s < kSlots; ++s)
        if (taps_[static_cast<size_t>(s)] > 0 && stretch_[static_cast<size_t>(s)] == stretch) slot = s;
    if (slot < 0) {
        slot = 0;
        for (int s = 1; s < kSlots; ++s)
            if (lastUse_[static_cast<size_t>(s)] < lastUse_[static_cast<size_t>(slot)]) slot = s;
        const int taps = SincKernel::StretchedTaps(stretch);
        float* rows = &storage_[static_cast<size_t>(slot) * kSlotSize];
        for (int k = 0; k <= SincKernel::kPhases; ++k)
            SincKernel::StretchedWeights(static_cast<float>(k) / SincKernel::kPhases, stretch, taps,
                                         rows + static_cast<size_t>(k) * kRowLength);
        stretch_[static_cast<size_t>(slot)] = stretch;
        taps_[static_cast<size_t>(slot)] = taps;
    }
    lastUse_[static_cast<size_t>(slot)] = clock_;
    return {taps_[static_cast<size_t>(slot)], &storage_[static_cast<size_t>(slot) * kSlotSize]};
}

void StretchedKernelBank::Weights(const Bank& bank, float t, float* weights) {
    const float scaled = t * SincKernel::kPhases;
    const int row = std::min(static_cast<int>(scaled), SincKernel::kPhases - 1);
    const float f = scaled - static_cast<float>(row);
    const float* a = bank.rows + static_cast<size_t>(row) * kRowLength;
    const float* b = a + kRowLength;
    for (int j = 0; j < bank.taps; ++j) weights[j] = a[j] + f * (b[j] - a[j]);
}

}  // namespace engine
