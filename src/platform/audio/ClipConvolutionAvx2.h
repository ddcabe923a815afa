#pragma once
// ClipConvolution's dot products for x86-64 CPUs with AVX2 and FMA: eight samples a step, a
// fused multiply-add per weight, int16 samples widened eight at once. Its sums differ from the
// portable ones only in their last bits (the order of the additions, one rounding per product
// saved); each play head uses one of the two for all its paths, chosen once at start.
// Elsewhere (other CPUs and targets) Supported() is false and the functions are the portable
// ones.

#include <cstdint>

#include "platform/audio/ClipConvolution.h"

namespace engine {

struct ClipConvolutionAvx2 {
    // True when this build has the AVX2 functions and the CPU runs them.
    static bool Supported();

    // As ClipConvolution::Weighted (n a multiple of 8).
    static Float4 Weighted(const float* x, const float* w, int n);
    static Float4 Weighted(const int16_t* x, const float* w, int n);
    // As ClipConvolution::Planarize.
    static void Planarize(const float* frames, int count, int channels, float scale, float* left, float* right);
    static void Planarize(const int16_t* frames, int count, int channels, float scale, float* left, float* right);
    // As ClipConvolution::Planar and ::PlanarLerped (taps a multiple of 8).
    static void PlanarLerped(const PlanarFrames& frames, int count, int channels, int taps, float* out);
    static void Planar(const PlanarFrames& frames, int count, int channels, int taps, float* out);
};

}  // namespace engine
