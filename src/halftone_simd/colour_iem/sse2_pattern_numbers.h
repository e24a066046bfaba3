// Neighbour digits and pattern numbers of 16 pixels at once, shared by the
// pattern passes at distances 1 to 3 and by the gray edge steps.
//
// Digit of a neighbour v of a pixel c: 0 when v is lighter by more than 15,
// 2 when it is darker by more than 23, else 1. Pattern number: 27 x digit
// (left) + 9 x digit (right) + 3 x digit (below) + digit (above), 0 to 80;
// 40 and 80 are flat.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <utility>

#include "halftone/tables/iem_pattern_tables.h"

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

inline constexpr uint8_t kLighterMargin = 15;
inline constexpr uint8_t kDarkerMargin = 23;
inline constexpr uint8_t kFlatPatternNumber = 40;
inline constexpr uint8_t kAllDarkerPatternNumber = 80;

// Adds weight x (digit - 1) of neighbour v to the numbers n.
inline __m128i SSE2AddDigit(__m128i n, __m128i c, __m128i v, uint8_t weight) {
    const __m128i w = _mm_set1_epi8(static_cast<char>(weight));
    const __m128i lighter = SSE2ExceedsBy(v, c, kLighterMargin);
    const __m128i darker = SSE2ExceedsBy(c, v, kDarkerMargin);
    return _mm_sub_epi8(_mm_add_epi8(n, _mm_and_si128(darker, w)), _mm_and_si128(lighter, w));
}

inline __m128i SSE2PatternNumbers(__m128i c, __m128i left, __m128i right, __m128i below, __m128i above) {
    __m128i n = _mm_set1_epi8(static_cast<char>(kFlatPatternNumber));
    n = SSE2AddDigit(n, c, left, 27);
    n = SSE2AddDigit(n, c, right, 9);
    n = SSE2AddDigit(n, c, below, 3);
    return SSE2AddDigit(n, c, above, 1);
}

// The numbers of plane `plane` from its neighbours `distance` columns and
// lines away.
inline __m128i SSE2PatternNumbersAt(const ColorIemContext& context, int plane, __m128i centre, int distance) {
    return SSE2PatternNumbers(centre, SSE2LoadRow(context, plane, 0, -distance),
                              SSE2LoadRow(context, plane, 0, distance), SSE2LoadRow(context, plane, distance, 0),
                              SSE2LoadRow(context, plane, -distance, 0));
}

// Pixels whose number is flat.
inline uint32_t SSE2FlatPatternMask(__m128i n) {
    return SSE2EqualMask(n, kFlatPatternNumber) | SSE2EqualMask(n, kAllDarkerPatternNumber);
}

// Pixels whose number is one of kNumbers, the numbers as constants so that
// no compare broadcasts its byte.
template <uint8_t... kNumbers>
inline uint32_t SSE2NumbersMask(__m128i n) {
    __m128i any = _mm_setzero_si128();
    ((any = _mm_or_si128(any, _mm_cmpeq_epi8(n, _mm_set1_epi8(static_cast<char>(kNumbers))))), ...);
    return SSE2PixelMask(any);
}

// The pattern codes of the 16 numbers n, looked up two at a time.
inline int SSE2PairPatternCodes(int pair) {
    const uint8_t* const table = IemPatternCodeTable.data();
    return table[pair & 0xFF] | table[pair >> 8] << 8;
}
template <int... kWords>
inline __m128i SSE2PatternCodesOf(__m128i n, std::integer_sequence<int, kWords...>) {
    __m128i codes = _mm_setzero_si128();
    ((codes = _mm_insert_epi16(codes, SSE2PairPatternCodes(_mm_extract_epi16(n, kWords)), kWords)), ...);
    return codes;
}
inline __m128i SSE2PatternCodesOf(__m128i n) { return SSE2PatternCodesOf(n, std::make_integer_sequence<int, 8>{}); }

}  // namespace tvra
