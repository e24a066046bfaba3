// The neighbour average and the scaled difference that the level
// sharpening of the write-back and the method-3 block steps share.
#pragma once

#include <emmintrin.h>

#include "halftone_simd/colour_iem/sse2_block_reads.h"

namespace tvra {

// The rounding average of the eight neighbours of each pixel, in its fixed
// pairing (the pixel itself takes no part).
inline __m128i SSE2NeighbourAverage(const ColorIemContext& context, int plane) {
    const __m128i above = _mm_avg_epu8(_mm_avg_epu8(SSE2LoadRow(context, plane, -1, -1), SSE2LoadRow(context, plane, -1, 0)),
                                       _mm_avg_epu8(SSE2LoadRow(context, plane, -1, 1), SSE2LoadRow(context, plane, 0, 1)));
    const __m128i below = _mm_avg_epu8(_mm_avg_epu8(SSE2LoadRow(context, plane, 1, 1), SSE2LoadRow(context, plane, 1, 0)),
                                       _mm_avg_epu8(SSE2LoadRow(context, plane, 1, -1), SSE2LoadRow(context, plane, 0, -1)));
    return _mm_avg_epu8(above, below);
}

// (d x f) >> 2 per byte, the product unsigned 16-bit, saturated to 255.
inline __m128i SSE2ScaledDifference(__m128i d, __m128i f) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(f, zero)), 2);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(f, zero)), 2);
    return _mm_packus_epi16(lo, hi);
}

// Levels L darkened by the scaled amount that the average lies above them.
inline __m128i SSE2SharpenDarker(__m128i level, __m128i average, __m128i weight) {
    return _mm_subs_epu8(level, SSE2ScaledDifference(_mm_subs_epu8(average, level), weight));
}

// The pixels whose flag and correction mark of the plane are both 0.
inline uint32_t SSE2UntouchedPixels(const ColorIemBlock& block, int plane) {
    const __m128i either = _mm_or_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(block.pixelFlags[plane])),
                                        SSE2Load16(block.correctionMarks[plane]));
    return SSE2EqualMask(either, 0);
}

}  // namespace tvra
