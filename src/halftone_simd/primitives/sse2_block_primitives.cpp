/*
 * Implements the shared 16-pixel operations by widening a pixel mask to a byte mask, or by
 * comparing bytes and gathering the results into a pixel mask. The functions keep no state; the
 * threshold loader moves on the row pointers in its caller's cursor.
 */
#include "halftone_simd/primitives/sse2_block_primitives.h"

#include <emmintrin.h>

#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

// Loads, blends and writes back the full block, so all 16 bytes at dst must be readable and
// writable even when the mask selects few or none.
void SSE2StoreByteMasked16(uint8_t* dst, uint8_t value, uint32_t mask) {
    const __m128i m = SSE2ByteMask(mask);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), SSE2Select(m, v, old));
}

void SSE2CopyBytesMasked16(const uint8_t* src, uint8_t* dst, uint32_t mask) {
    const __m128i m = SSE2ByteMask(mask);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), SSE2Select(m, v, old));
}

// The aligned store faults if dst is not on a 16-byte boundary.
int SSE2ExpandMask16(uint8_t* dst, uint32_t mask) {
    _mm_store_si128(reinterpret_cast<__m128i*>(dst), SSE2ByteMask(mask));
    return 1;
}

uint32_t SSE2ClassifyObjectTypes16(const uint8_t* objects, uint32_t masks[kObjectTypeCount]) {
    // Cleared up front because the search below may stop before reaching every type.
    for (int t = 1; t < kObjectTypeCount; ++t) masks[t] = 0;
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(objects)),
                                   _mm_set1_epi8(static_cast<char>(0xC0)));
    auto typeMask = [&](uint8_t code) {
        return static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(code)))));
    };
    masks[0] = typeMask(kObjectTypeCodes[0]);
    uint32_t covered = masks[0];
    // The common types first; 0x1B before 0x2B.
    static constexpr int kOrder[] = {1, 2, 3, 4, 6, 5};
    // The codes differ, so a pixel lands in at most one mask and the order affects only speed. A
    // byte of no listed type, such as 0x00 (0xC0 after the OR), never becomes covered, so all
    // types are then tried.
    for (int t : kOrder) {
        if (covered == 0xFFFF) break;
        masks[t] = typeMask(kObjectTypeCodes[t]);
        covered |= masks[t];
    }
    return masks[0];
}

int SSE2LoadMultiLevelThresholds(ThresholdRowCursor& cursor, uint8_t* out0, uint8_t* out1,
                                 uint8_t* out2) {
    uint8_t* out[3] = {out0, out1, out2};
    // SSE2 compares bytes for greater-than only as signed; flipping the top bit keeps the unsigned
    // order, with 0x00 becoming -128 and 0xFF becoming 127.
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    auto row = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const uint32_t alt = cursor.altMask & 0xFFFF;
    // Also taken when both masks are 0, so altRow must be readable then as well.
    if (alt == (cursor.referenceMask & 0xFFFF)) {
        for (int k = 0; k < 3; ++k) {
            _mm_store_si128(reinterpret_cast<__m128i*>(out[k]),
                            _mm_xor_si128(row(cursor.altRow + k * cursor.altStride), bias));
        }
        cursor.altRow += 3 * cursor.altStride;
        return 0;
    }
    const __m128i m = SSE2ByteMask(alt);
    for (int k = 0; k < 3; ++k) {
        __m128i t = row(cursor.defaultRow + k * cursor.defaultStride);
        if (alt != 0) t = SSE2Select(m, row(cursor.altRow + k * cursor.altStride), t);
        _mm_store_si128(reinterpret_cast<__m128i*>(out[k]), _mm_xor_si128(t, bias));
    }
    // Only the screens read move on, so altMask and referenceMask must stay unchanged while one
    // cursor steps through its rows, or the two screens fall out of step.
    cursor.defaultRow += 3 * cursor.defaultStride;
    if (alt != 0) cursor.altRow += 3 * cursor.altStride;
    return 0;
}

}  // namespace tvra
