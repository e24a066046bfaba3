// The register steps of SSE2 ordered screening: the unsigned reach of a
// level against a threshold row, and the packing of 16 per-pixel values or
// dots into output bytes, the leftmost pixel in the most significant bits.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace tvra {

inline __m128i SSE2Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF where level >= threshold, as unsigned bytes.
inline __m128i SSE2Reaches(__m128i level, __m128i threshold) {
    return _mm_cmpeq_epi8(_mm_max_epu8(level, threshold), level);
}

// 1-bit pixel masks to output bytes: bit i (pixel i) to bit 7 - i.
constexpr std::array<uint8_t, 256> MakeSSE2BitReversal() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> kSSE2BitReversal = MakeSSE2BitReversal();

// Eight pixel bits to sixteen column bits, each pixel's bit twice.
constexpr std::array<uint16_t, 256> MakeSSE2BitDoubling() {
    std::array<uint16_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) * (3 << (2 * b));
        t[v] = static_cast<uint16_t>(r);
    }
    return t;
}
inline constexpr std::array<uint16_t, 256> kSSE2BitDoubling = MakeSSE2BitDoubling();

// The 16 dots of `reach` (0xFF: dot 1) as two bytes, pixel 0 in bit 7 of the first.
inline void SSE2PackDots(__m128i reach, uint8_t* out2) {
    const uint32_t bits = static_cast<uint32_t>(_mm_movemask_epi8(reach));
    out2[0] = kSSE2BitReversal[bits & 0xFF];
    out2[1] = kSSE2BitReversal[(bits >> 8) & 0xFF];
}

// Sixteen values 0..3 to four bytes, four to a byte, the first in bits 7-6.
inline void SSE2Pack2Bit(__m128i v, uint8_t* out4) {
    __m128i w = _mm_or_si128(v, _mm_slli_epi32(v, 10));
    w = _mm_or_si128(w, _mm_slli_epi32(v, 20));
    w = _mm_or_si128(w, _mm_slli_epi32(v, 30));
    w = _mm_srli_epi32(w, 24);
    w = _mm_packs_epi32(w, w);
    w = _mm_packus_epi16(w, w);
    const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(w));
    std::memcpy(out4, &packed, 4);
}

// Sixteen values 0..15 to eight bytes, two to a byte, the first in the high nibble.
inline void SSE2Pack4Bit(__m128i v, uint8_t* out8) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i first = _mm_slli_epi16(_mm_and_si128(v, low), 4);
    const __m128i second = _mm_srli_epi16(v, 8);
    const __m128i packed = _mm_packus_epi16(_mm_or_si128(first, second), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out8), packed);
}

}  // namespace tvra
