#pragma once
// Four floats in one register for the recursive stages (the reverb's combs, the filters'
// channels): GCC/Clang vector types, split by the compiler where a target has no such
// registers. Every lane does exactly what the scalar code does with its value (no fused
// multiply-adds on the targets built), so a stage computed in lanes gives the same bits as
// one computed sample by sample.

#include <cstdint>
#include <cstring>

namespace engine::lanes {

typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 splat(float x) { return Float4{x, x, x, x}; }

// Rows to columns: a, b, c, d become their first, second, third and fourth elements.
inline void transpose(Float4& a, Float4& b, Float4& c, Float4& d) {
    const Float4 ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Float4 ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Float4 cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Float4 cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab1, cd1, 2, 3, 6, 7);
}

// FlushTiny (DspMath.h) lane by lane: 0 where |x| < limit, x elsewhere (NaN stays NaN).
inline Float4 flushTiny(Float4 x, Float4 limit) {
    const Float4 magnitude = reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & Int4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
    const Int4 tiny = magnitude < limit;
    return reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & ~tiny);
}

}  // namespace engine::lanes
