// Qt's 8-bit arithmetic on premultiplied pixels, for the engine's own fillers, which must draw
// what Qt would bit for bit.
#pragma once

#include <cstdint>

// Eight pixels a step where the CPU has AVX2, chosen when the program runs. Not on Windows:
// GCC there does not align the stack for spilled 32-byte registers.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && !defined(_WIN32)
#define ENGINE_PIXEL_AVX2 1
#include <immintrin.h>
#endif

namespace engine::pixel {

// Qt's BYTE_MUL: each channel of `x` times `a` / 255, rounded as Qt rounds it.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
    uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// Whether this build and this CPU run the fillers' eight-pixel steps.
inline bool avx2Runs() {
#ifdef ENGINE_PIXEL_AVX2
    static const bool runs = __builtin_cpu_supports("avx2");
    return runs;
#else
    return false;
#endif
}

#ifdef ENGINE_PIXEL_AVX2
// byteMul on eight pixels, the factor in both 16-bit halves of each pixel's lane.
__attribute__((target("avx2"))) inline __m256i byteMulAvx2(__m256i x, __m256i a) {
    const __m256i low = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(x, low), a);
    rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half),
                           8);
    __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(x, 8), a);
    ag = _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half);
    return _mm256_or_si256(rb, _mm256_andnot_si256(low, ag));
}
#endif

}  // namespace engine::pixel
