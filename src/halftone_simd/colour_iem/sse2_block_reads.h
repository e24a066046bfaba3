// Register reads of the rows around a block and the byte tests the steps
// build their masks from.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"
#include "halftone_simd/primitives/sse2_screen_values.h"

namespace tvra {

// The 16 bytes of plane `plane` on line dy, starting dx columns from the block.
inline __m128i SSE2LoadRow(const ColorIemContext& context, int plane, int dy, int dx) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(context.Row(dy, plane) + context.blockX + dx));
}

// 0xFF where a > b, as unsigned bytes.
inline __m128i SSE2GreaterU8(__m128i a, __m128i b) {
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(a, b), _mm_setzero_si128()), _mm_set1_epi8(-1));
}

// 0xFF where a - b > margin, as unsigned bytes (no wrap).
inline __m128i SSE2ExceedsBy(__m128i a, __m128i b, uint8_t margin) {
    return SSE2GreaterU8(_mm_subs_epu8(a, b), _mm_set1_epi8(static_cast<char>(margin)));
}

// The pixel mask of the bytes equal to v.
inline uint32_t SSE2EqualMask(__m128i a, uint8_t v) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8(static_cast<char>(v)))));
}

}  // namespace tvra
