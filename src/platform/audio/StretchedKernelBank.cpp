/*
 * Hands out tables of stretched kernel weights, one per distinct stretch, from four slots carved
 * out of a single allocation. A request first looks for a slot with exactly its stretch; failing
 * that, it overwrites the least recently used one. The returned Bank points into that storage, so
 * it holds only until its slot is rebuilt, at the earliest by the fourth different stretch
 * requested after it.
 */
#include "platform/audio/StretchedKernelBank.h"

#include <algorithm>
#include <cmath>

namespace engine {

StretchedKernelBank::StretchedKernelBank() : storage_(static_cast<size_t>(kSlots) * kSlotSize, 0.0f) {}

// Slow spot: a stretch not in the bank designs its kPhases rows here, on the audio thread (tens
// of microseconds inside a render; steady scratches and tempos reuse a slot).
StretchedKernelBank::Bank StretchedKernelBank::For(float step) {
    // Direction is dropped, so steps of -2.5 and 2.5 share a bank.
    const float stretch = std::clamp(std::fabs(step), 1.0f, static_cast<float>(SincKernel::kMaxStretch));
    ++clock_;
    int slot = -1;
    for (int s = 0; s < kSlots; ++s)
        if (taps_[static_cast<size_t>(s)] > 0 && stretch_[static_cast<size_t>(s)] == stretch) slot = s;
    if (slot < 0) {
        slot = 0;
        // Unfilled slots still have a last use of 0, below any clock_ value handed out, so they go
        // first.
        for (int s = 1; s < kSlots; ++s)
            if (lastUse_[static_cast<size_t>(s)] < lastUse_[static_cast<size_t>(slot)]) slot = s;
        const int taps = SincKernel::StretchedTaps(stretch);
        float* rows = &storage_[static_cast<size_t>(slot) * kSlotSize];
        float now[SincKernel::kMaxTaps], next[SincKernel::kMaxTaps];
        SincKernel::StretchedWeights(0.0f, stretch, taps, next);
        for (int k = 0; k < SincKernel::kPhases; ++k) {
            std::copy(next, next + taps, now);
            SincKernel::StretchedWeights(static_cast<float>(k + 1) / SincKernel::kPhases, stretch, taps, next);
            // Rows are packed by the actual tap count, as Bank::Stride() expects: with 96 taps,
            // row 3 starts at float 576.
            float* row = rows + static_cast<size_t>(k) * 2 * static_cast<size_t>(taps);
            for (int j = 0; j < taps; ++j) {
                row[j] = now[j];
                // For t = 0.3, Locate gives row 38 and 0.4, so a weight is row[j] + 0.4 * row[taps
                // + j].
                row[taps + j] = next[j] - now[j];
            }
        }
        stretch_[static_cast<size_t>(slot)] = stretch;
        taps_[static_cast<size_t>(slot)] = taps;
    }
    lastUse_[static_cast<size_t>(slot)] = clock_;
    return {taps_[static_cast<size_t>(slot)], &storage_[static_cast<size_t>(slot) * kSlotSize]};
}

}  // namespace engine
