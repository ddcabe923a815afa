/*
 * Reorders the samples by bit-reversed index, then merges them in passes of doubling length, which
 * leaves the unscaled forward transform in the caller's vector.
 */
#pragma once
// The tests' one FFT: an in-place iterative radix-2 transform (the size a power of two).

#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

namespace testsupport {

inline void Fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // j follows i with its bits reversed: for n = 8, i = 1 gives j = 4. Swapping only when i < j
    // keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> root = std::polar(1.0, -2 * 3.14159265358979323846 / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= root) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

}  // namespace testsupport
