#include "platform/audio/ClipConvolutionAvx2.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QDJ_CLIP_AVX2 1
#include <immintrin.h>
#endif

namespace engine {

#ifdef QDJ_CLIP_AVX2

bool ClipConvolutionAvx2::Supported() {
    __builtin_cpu_init();  // may run before main, from a static initializer
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Everything below is built for AVX2 and FMA (the headers above are not: their inline
// functions stay portable wherever the linker takes them from). The build keeps floating-point
// contraction off, so the only fused operations are the ones written out.
#pragma GCC push_options
#pragma GCC target("avx2,fma")

namespace {

inline __m256 load8(const float* p) { return _mm256_loadu_ps(p); }

inline __m256 load8(const int16_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// Lanes k and k + 4 added: the parity of a sample's index (its channel in stereo) is kept.
inline Float4 fold(__m256 v) {
    const __m128 sum = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    Float4 out;
    __builtin_memcpy(&out, &sum, sizeof out);
    return out;
}

// Two accumulators a chain, so that the fused adds of one wait less on each other.
template <class S>
Float4 weighted(const S* x, const float* w, int n) {
    __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        a = _mm256_fmadd_ps(load8(w + i), load8(x + i), a);
        b = _mm256_fmadd_ps(load8(w + i + 8), load8(x + i + 8), b);
    }
    if (i < n) a = _mm256_fmadd_ps(load8(w + i), load8(x + i), a);
    return fold(_mm256_add_ps(a, b));
}

inline float sum8(__m256 v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

// Lerped: the table holds no changes, the next row follows at rowStride.
template <int Channels, bool Lerped>
void planar(const PlanarFrames& frames, int count, int taps, float* out) {
    for (int k = 0; k < count; ++k) {
        const float* weights = frames.rows + frames.row[k] * frames.rowStride;
        const float* changes = weights + (Lerped ? frames.rowStride : taps);
        const float* l = frames.left + frames.start[k];
        const float* r = frames.right + frames.start[k];
        const __m256 t = _mm256_set1_ps(frames.between[k]);
        __m256 left = _mm256_setzero_ps(), right = _mm256_setzero_ps();
        for (int j = 0; j < taps; j += 8) {
            const __m256 a = load8(weights + j);
            const __m256 change = Lerped ? _mm256_sub_ps(load8(changes + j), a) : load8(changes + j);
            const __m256 w = _mm256_fmadd_ps(t, change, a);
            left = _mm256_fmadd_ps(w, load8(l + j), left);
            if (Channels == 2) right = _mm256_fmadd_ps(w, load8(r + j), right);
        }
        out[2 * k] = sum8(left);
        out[2 * k + 1] = Channels == 2 ? sum8(right) : out[2 * k];
    }
}

// Eight stereo frames from two registers of interleaved samples: the even lanes of both to
// `left`, the odd ones to `right`, in order.
inline void split(__m256 a, __m256 b, float* left, float* right) {
    const __m256 evens = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 odds = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    _mm256_storeu_ps(left, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(evens), _MM_SHUFFLE(3, 1, 2, 0))));
    _mm256_storeu_ps(right, _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odds), _MM_SHUFFLE(3, 1, 2, 0))));
}

template <class S>
void planarize(const S* frames, int count, int channels, float scale, float* left, float* right) {
    const __m256 s = _mm256_set1_ps(scale);
    int k = 0;
    if (channels == 2)
        for (; k + 8 <= count; k += 8)
            split(_mm256_mul_ps(load8(frames + 2 * k), s), _mm256_mul_ps(load8(frames + 2 * k + 8), s), left + k,
                  right + k);
    else
        for (; k + 8 <= count; k += 8) _mm256_storeu_ps(left + k, _mm256_mul_ps(load8(frames + k), s));
    ClipConvolution::Planarize(frames + k * channels, count - k, channels, scale, left + k, right + k);
}

}  // namespace

void ClipConvolutionAvx2::Planarize(const float* frames, int count, int channels, float scale, float* left,
                                    float* right) {
    planarize(frames, count, channels, scale, left, right);
}
void ClipConvolutionAvx2::Planarize(const int16_t* frames, int count, int channels, float scale, float* left,
                                    float* right) {
    planarize(frames, count, channels, scale, left, right);
}
void ClipConvolutionAvx2::Planar(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
    if (channels == 2)
        planar<2, false>(frames, count, taps, out);
    else
        planar<1, false>(frames, count, taps, out);
}
void ClipConvolutionAvx2::PlanarLerped(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
    if (channels == 2)
        planar<2, true>(frames, count, taps, out);
    else
        planar<1, true>(frames, count, taps, out);
}
Float4 ClipConvolutionAvx2::Weighted(const float* x, const float* w, int n) { return weighted(x, w, n); }
Float4 ClipConvolutionAvx2::Weighted(const int16_t* x, const float* w, int n) { return weighted(x, w, n); }

#pragma GCC pop_options

#else

bool ClipConvolutionAvx2::Supported() { return false; }

Float4 ClipConvolutionAvx2::Weighted(const float* x, const float* w, int n) {
    return ClipConvolution::Weighted(x, w, n);
}
Float4 ClipConvolutionAvx2::Weighted(const int16_t* x, const float* w, int n) {
    return ClipConvolution::Weighted(x, w, n);
}
void ClipConvolutionAvx2::Planar(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
    ClipConvolution::Planar(frames, count, channels, taps, out);
}
void ClipConvolutionAvx2::PlanarLerped(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
    ClipConvolution::PlanarLerped(frames, count, channels, taps, out);
}
void ClipConvolutionAvx2::Planarize(const float* frames, int count, int channels, float scale, float* left,
                                    float* right) {
    ClipConvolution::Planarize(frames, count, channels, scale, left, right);
}
void ClipConvolutionAvx2::Planarize(const int16_t* frames, int count, int channels, float scale, float* left,
                                    float* right) {
    ClipConvolution::Planarize(frames, count, channels, scale, left, right);
}

#endif

}  // namespace engine
