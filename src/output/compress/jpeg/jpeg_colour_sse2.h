// SSE2 colour conversion of the band encoders: eight pixels of R, G and B
// (16-bit lanes) to Y, Cb and Cr with the same integer arithmetic as the
// tables (16 fraction bits), so both give the same samples. The 38470 of Y
// does not fit a 16-bit factor and is taken as 2 x 19235.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tvra::jpeg_sse2 {

[[gnu::always_inline]] inline __m128i Factors(int16_t a, int16_t b) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(a) | static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16));
}

// Eight 32-bit values (two halves) shifted right by 16 and packed to 16 bits.
[[gnu::always_inline]] inline __m128i Narrow(__m128i lo, __m128i hi) {
    return _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
}

[[gnu::always_inline]] inline __m128i Luma(__m128i r, __m128i g, __m128i b) {
    const __m128i g2 = _mm_add_epi16(g, g);
    const __m128i rg = Factors(19595, 19235), bk = Factors(7471, 0), half = _mm_set1_epi32(32768);
    const __m128i lo = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r, g2), rg),
                                                   _mm_madd_epi16(_mm_unpacklo_epi16(b, b), bk)), half);
    const __m128i hi = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r, g2), rg),
                                                   _mm_madd_epi16(_mm_unpackhi_epi16(b, b), bk)), half);
    return Narrow(lo, hi);
}

// Cb = -11059 R - 21709 G + 32768 B + 8421375; Cr takes 32768 R, -27439 G
// and -5329 B.
[[gnu::always_inline]] inline void Chroma(__m128i r, __m128i g, __m128i b, __m128i* cb, __m128i* cr) {
    const __m128i offset = _mm_set1_epi32(8421375);
    const __m128i zero = _mm_setzero_si128();
    const __m128i cbFactors = Factors(-11059, -21709), crFactors = Factors(-27439, -5329);
    const __m128i bLo = _mm_slli_epi32(_mm_unpacklo_epi16(b, zero), 15), bHi = _mm_slli_epi32(_mm_unpackhi_epi16(b, zero), 15);
    const __m128i rLo = _mm_slli_epi32(_mm_unpacklo_epi16(r, zero), 15), rHi = _mm_slli_epi32(_mm_unpackhi_epi16(r, zero), 15);
    *cb = Narrow(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(r, g), cbFactors), bLo), offset),
                 _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(r, g), cbFactors), bHi), offset));
    *cr = Narrow(_mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(g, b), crFactors), rLo), offset),
                 _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(g, b), crFactors), rHi), offset));
}

// (2 + a + b + c + d) >> 2 of each horizontal pair of two rows: sixteen
// pixels (two vectors of eight per row) to eight group means.
[[gnu::always_inline]] inline __m128i GroupMeans(__m128i upper0, __m128i upper1, __m128i lower0, __m128i lower1) {
    const __m128i ones = _mm_set1_epi16(1), two = _mm_set1_epi32(2);
    const __m128i left = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_add_epi16(upper0, lower0), ones), two), 2);
    const __m128i right = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_add_epi16(upper1, lower1), ones), two), 2);
    return _mm_packs_epi32(left, right);
}

[[gnu::always_inline]] inline void StoreBytes(uint8_t* out, __m128i samples) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(samples, samples));
}

}  // namespace tvra::jpeg_sse2
