#pragma once
// The dot products at the heart of the play heads' interpolation (ClipReader): a run of clip
// samples against a row of weights laid out as the samples are. Portable: four floats in one
// register on every target that has them (GCC vector extensions; the compiler splits them where
// it has not). ClipConvolutionAvx2 is the same for x86-64 CPUs with AVX2 and FMA.
//
// Weighted reads interleaved samples, floats or int16; an int16 sample k counts as k itself
// (the caller scales the result by AudioClip::kPcm16Scale, which as a power of two changes no
// rounding on the way). Its sums come in four lanes: lane k holds the samples i = k (mod 4),
// so that in stereo the left channel is in lanes 0 and 2 and the right in lanes 1 and 3.
// Planar and PlanarLerped read planar floats (Planarize lays them out) and build each frame's
// weights between two rows of a table first, then one dot product per channel.

#include <cstdint>
#include <cstring>

#include "platform/audio/SincKernel.h"

namespace engine {

typedef float Float4 __attribute__((vector_size(16)));

// Frames read from planar runs of samples (left and right; mono: left only) with plain
// weights between two rows of a table. Frame k starts at sample start[k] of the runs and reads
// row row[k] (at rows + row[k] * rowStride: its weights, then their changes to the next row),
// between[k] of the way towards the next.
struct PlanarFrames {
    const float* left;
    const float* right;
    const float* rows;
    long rowStride;
    const int* start;
    const int* row;
    const float* between;
};

struct ClipConvolution {
    static Float4 Load(const float* p) {
        Float4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // Four int16 samples as floats: each one doubled into a 32-bit lane and shifted back down
    // with its sign (on SSE2: unpack, shift, convert; GCC splits a plain 4 x int16 conversion
    // into scalar moves, and a load through a partly written vector stalls).
    static Float4 Load(const int16_t* p) {
        typedef int16_t Short8 __attribute__((vector_size(16)));
        typedef int32_t Int4 __attribute__((vector_size(16)));
        typedef int64_t Long2 __attribute__((vector_size(16)));
        int64_t four;
        std::memcpy(&four, p, sizeof four);
        const Long2 lanes = {four, 0};
        const Short8 v = (Short8)lanes;
        const Short8 doubled = __builtin_shufflevector(v, v, 0, 0, 1, 1, 2, 2, 3, 3);
        return __builtin_convertvector((Int4)doubled >> 16, Float4);
    }

    // Sum of w[i] * x[i] for i < n (n a multiple of 8).
    template <class S>
    static Float4 Weighted(const S* x, const float* w, int n) {
        Float4 a = {0, 0, 0, 0}, b = {0, 0, 0, 0};
        for (int i = 0; i < n; i += 8) {
            a += Load(w + i) * Load(x + i);
            b += Load(w + i + 4) * Load(x + i + 4);
        }
        return a + b;
    }

    // For each of `count` frames: its weights w[j] + between * c[j] (j < taps, a multiple of
    // 4), then their sums with the left and the right samples, to out[2k] and out[2k + 1]
    // (mono: the one sum to both).
    static void Planar(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
        for (int k = 0; k < count; ++k) {
            const float* weights = frames.rows + frames.row[k] * frames.rowStride;
            const float* changes = weights + taps;
            const float* l = frames.left + frames.start[k];
            const float* r = frames.right + frames.start[k];
            const float between = frames.between[k];
            Float4 left = {0, 0, 0, 0}, right = {0, 0, 0, 0};
            for (int j = 0; j < taps; j += 4) {
                const Float4 w = Load(weights + j) + between * Load(changes + j);
                left += w * Load(l + j);
                if (channels == 2) right += w * Load(r + j);
            }
            out[2 * k] = (left[0] + left[1]) + (left[2] + left[3]);
            out[2 * k + 1] = channels == 2 ? (right[0] + right[1]) + (right[2] + right[3]) : out[2 * k];
        }
    }

    // As Planar for a table without changes: the weights a[j] + between * (b[j] - a[j])
    // between row a and the next one, b (rowStride on), as SincKernel::GridWeights builds them.
    static void PlanarLerped(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
        for (int k = 0; k < count; ++k) {
            const float* a = frames.rows + frames.row[k] * frames.rowStride;
            const float* b = a + frames.rowStride;
            const float* l = frames.left + frames.start[k];
            const float* r = frames.right + frames.start[k];
            const float between = frames.between[k];
            Float4 left = {0, 0, 0, 0}, right = {0, 0, 0, 0};
            for (int j = 0; j < taps; j += 4) {
                const Float4 wa = Load(a + j);
                const Float4 w = wa + between * (Load(b + j) - wa);
                left += w * Load(l + j);
                if (channels == 2) right += w * Load(r + j);
            }
            out[2 * k] = (left[0] + left[1]) + (left[2] + left[3]);
            out[2 * k + 1] = channels == 2 ? (right[0] + right[1]) + (right[2] + right[3]) : out[2 * k];
        }
    }

    // `count` frames of `channels` samples as planar floats (left; right for stereo), each
    // sample times `scale` (1, or AudioClip::kPcm16Scale for int16: exact either way).
    template <class S>
    static void Planarize(const S* frames, int count, int channels, float scale, float* left, float* right) {
        for (int k = 0; k < count; ++k) {
            left[k] = static_cast<float>(frames[k * channels]) * scale;
            if (channels == 2) right[k] = static_cast<float>(frames[2 * k + 1]) * scale;
        }
    }
};

}  // namespace engine
