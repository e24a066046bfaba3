// Inline register forms of the block masks, for the SSE2 steps that keep
// their bytes in registers: a pixel mask as a byte mask, its way back, and
// the byte-wise select.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tvra {

// Entry n: 0xFF in byte j for every set bit j of n.
inline constexpr uint32_t kNibbleByteMasks[16] = {
    0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 0x00FF0000, 0x00FF00FF, 0x00FFFF00, 0x00FFFFFF,
    0xFF000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFF0000, 0xFFFF00FF, 0xFFFFFF00, 0xFFFFFFFF,
};

// Byte i is 0xFF where bit i of mask is set (bits 16 to 31 ignored).
inline __m128i SSE2ByteMask(uint32_t mask) {
    return _mm_set_epi32(static_cast<int>(kNibbleByteMasks[(mask >> 12) & 15]),
                         static_cast<int>(kNibbleByteMasks[(mask >> 8) & 15]),
                         static_cast<int>(kNibbleByteMasks[(mask >> 4) & 15]),
                         static_cast<int>(kNibbleByteMasks[mask & 15]));
}

// Bit i set where byte i has its top bit set.
inline uint32_t SSE2PixelMask(__m128i bytes) {
    return static_cast<uint32_t>(_mm_movemask_epi8(bytes));
}

// Bytes of a where m is 0xFF, of b elsewhere.
inline __m128i SSE2Select(__m128i m, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

}  // namespace tvra
