#pragma once
// Small numeric helpers shared by the audio stages (audio thread; no allocation).
//
// Denormals: x86 builds flush them in hardware while rendering, but ARM and WebAssembly builds
// have no flush mode, and a recursive filter decaying into the denormal range can cost a
// hundred times its normal price there. The stages therefore keep their state out of that
// range themselves, with FlushTiny on recursive values or a tiny constant offset.
//
// Non-finite values: one NaN or infinity inside a recursive stage stays there for good, so
// every stage with a memory checks what enters it (AllFinite, ReplaceNonFinite) and clears
// itself when its state is no longer finite.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace engine {

// Far below anything audible (-600 dB), far above the denormal range (below 1.2e-38).
constexpr float kTinyLevel = 1e-30f;

inline float FlushTiny(float x) { return std::fabs(x) < kTinyLevel ? 0.0f : x; }

// True when every value is a finite number. Looks at the exponent bits only (all ones for NaN
// and infinities), as an integer OR reduction that vectorises on every target (an unsigned
// maximum has no SSE2 instruction and costs four times as much).
inline bool AllFinite(const float* x, int count) {
    constexpr uint32_t kExponent = 0x7f800000u;
    uint32_t nonFinite = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        nonFinite |= (bits & kExponent) == kExponent ? 1u : 0u;
    }
    return nonFinite == 0;
}

// True when some |x| is above limit (limit >= 0; x finite). On the bits, as an OR reduction.
inline bool AnyAbove(const float* x, int count, float limit) {
    int32_t limitBits;
    std::memcpy(&limitBits, &limit, sizeof limitBits);
    int32_t above = 0;
    for (int i = 0; i < count; ++i) {
        int32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        above |= (bits & 0x7fffffff) > limitBits ? 1 : 0;
    }
    return above != 0;
}

// Replaces NaN and infinities by 0; returns true when there were any.
inline bool ReplaceNonFinite(float* x, int count) {
    if (AllFinite(x, count)) return false;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(x[i])) x[i] = 0.0f;
    return true;
}

// The share of the way a first-order glide with the given time constant covers in `frames`.
inline float GlideCoefficient(int frames, float timeConstantSeconds, int sampleRate) {
    return 1.0f - std::exp(-static_cast<float>(frames) / (timeConstantSeconds * static_cast<float>(sampleRate)));
}

}  // namespace engine
