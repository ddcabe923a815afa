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

template <class S>
inline Float4 between(const S* x, const float* w, const float* c, float towardsNext, int n) {
    __m256 at = _mm256_setzero_ps(), at2 = _mm256_setzero_ps();
    __m256 towards = _mm256_setzero_ps(), towards2 = _mm256_setzero_ps();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256 v = load8(x + i);
        const __m256 v2 = load8(x + i + 8);
        at = _mm256_fmadd_ps(load8(w + i), v, at);
        towards = _mm256_fmadd_ps(load8(c + i), v, towards);
        at2 = _mm256_fmadd_ps(load8(w + i + 8), v2, at2);
        towards2 = _mm256_fmadd_ps(load8(c + i + 8), v2, towards2);
    }
    if (i < n) {
        const __m256 v = load8(x + i);
        at = _mm256_fmadd_ps(load8(w + i), v, at);
        towards = _mm256_fmadd_ps(load8(c + i), v, towards);
    }
    const __m256 sum = _mm256_fmadd_ps(_mm256_set1_ps(towardsNext), _mm256_add_ps(towards, towards2),
                                       _mm256_add_ps(at, at2));
    return fold(sum);
}

template <class S>
void betweens(const RowRead<S>* reads, int count, int n, Float4* sums) {
    for (int k = 0; k < count; ++k) sums[k] = between(reads[k].x, reads[k].w, reads[k].w + n, reads[k].between, n);
}

// The weights between rows a and b in registers, each one doubled for stereo frames.
template <class S>
Float4 lerped(const S* x, int channels, const float* a, float towardsNext, int taps) {
    const float* b = a + taps;
    const __m256 t = _mm256_set1_ps(towardsNext);
    __m256 acc = _mm256_setzero_ps(), acc2 = _mm256_setzero_ps();
    if (channels == 2) {
        const __m256i low = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
        const __m256i high = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
        for (int j = 0; j < taps; j += 8) {
            const __m256 wa = load8(a + j);
            const __m256 w = _mm256_fmadd_ps(t, _mm256_sub_ps(load8(b + j), wa), wa);
            acc = _mm256_fmadd_ps(_mm256_permutevar8x32_ps(w, low), load8(x + 2 * j), acc);
            acc2 = _mm256_fmadd_ps(_mm256_permutevar8x32_ps(w, high), load8(x + 2 * j + 8), acc2);
        }
    } else {
        for (int j = 0; j < taps; j += 8) {
            const __m256 wa = load8(a + j);
            const __m256 w = _mm256_fmadd_ps(t, _mm256_sub_ps(load8(b + j), wa), wa);
            acc = _mm256_fmadd_ps(w, load8(x + j), acc);
        }
    }
    return fold(_mm256_add_ps(acc, acc2));
}

inline float sum8(__m256 v) {
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_movehdup_ps(s));
    return _mm_cvtss_f32(s);
}

template <int Channels>
void planar(const PlanarFrames& frames, int count, int taps, float* out) {
    for (int k = 0; k < count; ++k) {
        const float* weights = frames.rows + frames.row[k] * frames.rowStride;
        const float* changes = weights + taps;
        const float* l = frames.left + frames.start[k];
        const float* r = frames.right + frames.start[k];
        const __m256 t = _mm256_set1_ps(frames.between[k]);
        __m256 left = _mm256_setzero_ps(), right = _mm256_setzero_ps();
        for (int j = 0; j < taps; j += 8) {
            const __m256 w = _mm256_fmadd_ps(t, load8(changes + j), load8(weights + j));
            left = _mm256_fmadd_ps(w, load8(l + j), left);
            if (Channels == 2) right = _mm256_fmadd_ps(w, load8(r + j), right);
        }
        out[2 * k] = sum8(left);
        out[2 * k + 1] = Channels == 2 ? sum8(right) : out[2 * k];
    }
}

}  // namespace

void ClipConvolutionAvx2::Planar(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
    if (channels == 2)
        planar<2>(frames, count, taps, out);
    else
        planar<1>(frames, count, taps, out);
}
Float4 ClipConvolutionAvx2::Lerped(const float* x, int channels, const float* a, float t, int taps) {
    return lerped(x, channels, a, t, taps);
}
Float4 ClipConvolutionAvx2::Lerped(const int16_t* x, int channels, const float* a, float t, int taps) {
    return lerped(x, channels, a, t, taps);
}
Float4 ClipConvolutionAvx2::Weighted(const float* x, const float* w, int n) { return weighted(x, w, n); }
Float4 ClipConvolutionAvx2::Weighted(const int16_t* x, const float* w, int n) { return weighted(x, w, n); }
void ClipConvolutionAvx2::Betweens(const RowRead<float>* reads, int count, int n, Float4* sums) {
    betweens(reads, count, n, sums);
}
void ClipConvolutionAvx2::Betweens(const RowRead<int16_t>* reads, int count, int n, Float4* sums) {
    betweens(reads, count, n, sums);
}

#pragma GCC pop_options

#else

bool ClipConvolutionAvx2::Supported() { return false; }

Float4 ClipConvolutionAvx2::Weighted(const float* x, const float* w, int n) {
    return ClipConvolution::Weighted(x, w, n);
}
Float4 ClipConvolutionAvx2::Weighted(const int16_t* x, const float* w, int n) {
    return ClipConvolution::Weighted(x, w, n);
}
void ClipConvolutionAvx2::Betweens(const RowRead<float>* reads, int count, int n, Float4* sums) {
    ClipConvolution::Betweens(reads, count, n, sums);
}
void ClipConvolutionAvx2::Betweens(const RowRead<int16_t>* reads, int count, int n, Float4* sums) {
    ClipConvolution::Betweens(reads, count, n, sums);
}
Float4 ClipConvolutionAvx2::Lerped(const float* x, int channels, const float* a, float t, int taps) {
    return ClipConvolution::Lerped(x, channels, a, t, taps);
}
void ClipConvolutionAvx2::Planar(const PlanarFrames& frames, int count, int channels, int taps, float* out) {
    ClipConvolution::Planar(frames, count, channels, taps, out);
}
Float4 ClipConvolutionAvx2::Lerped(const int16_t* x, int channels, const float* a, float t, int taps) {
    return ClipConvolution::Lerped(x, channels, a, t, taps);
}

#endif

}  // namespace engine
