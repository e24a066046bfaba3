// Per-pixel models of the block primitives, written from their rules one
// byte at a time, that the SSE2 forms are compared with.
#pragma once

#include <cstdint>

#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra::reference {

// Bit i governs byte i, and bytes with a clear bit are not written: mask 0x8001 stores to bytes 0
// and 15. Bits from 16 up are ignored.
inline void StoreByteMasked16(uint8_t* dst, uint8_t value, uint32_t mask) {
    for (int i = 0; i < 16; ++i) {
        if (mask >> i & 1) dst[i] = value;
    }
}

inline void CopyBytesMasked16(const uint8_t* src, uint8_t* dst, uint32_t mask) {
    for (int i = 0; i < 16; ++i) {
        if (mask >> i & 1) dst[i] = src[i];
    }
}

inline void ExpandMask16(uint8_t* dst, uint32_t mask) {
    for (int i = 0; i < 16; ++i) dst[i] = (mask >> i & 1) ? 0xFF : 0x00;
}

// The top two bits of an object byte do not count: 0x37, 0x77 and 0xB7 all become 0xF7. A code
// without both of those bits set can never match.
inline uint32_t TypeMask(const uint8_t* objects, uint8_t code) {
    uint32_t m = 0;
    for (int i = 0; i < 16; ++i) {
        if ((objects[i] | 0xC0) == code) m |= 1u << i;
    }
    return m;
}

inline uint32_t ClassifyObjectTypes16(const uint8_t* objects, uint32_t masks[kObjectTypeCount]) {
    for (int t = 1; t < kObjectTypeCount; ++t) masks[t] = 0;
    masks[0] = TypeMask(objects, 0xFF);
    uint32_t covered = masks[0];
    const int order[] = {1, 2, 3, 4, 6, 5};
    for (int t : order) {
        // All 16 bytes have a type, so the masks not yet visited keep the zeros set at the start.
        if (covered == 0xFFFF) break;
        masks[t] = TypeMask(objects, kObjectTypeCodes[t]);
        covered |= masks[t];
    }
    return masks[0];
}

inline void LoadMultiLevelThresholds(ThresholdRowCursor& c, uint8_t* out[3]) {
    const uint32_t alt = c.altMask & 0xFFFF;
    // When the alternate mask equals the reference mask, all 16 bytes come from the alternate row,
    // even those outside both masks.
    const bool allAlt = alt == (c.referenceMask & 0xFFFF);
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 16; ++i) {
            const bool fromAlt = allAlt || (alt >> i & 1);
            const uint8_t t = fromAlt ? c.altRow[k * c.altStride + i] : c.defaultRow[k * c.defaultStride + i];
            // Flipping the top bit keeps unsigned order under SSE2's signed byte compare: 0
            // becomes -128 and 255 becomes 127.
            out[k][i] = static_cast<uint8_t>(t ^ 0x80);
        }
    }
    // Only a row that was read moves on by its three levels; here the default row stays where it
    // was.
    if (allAlt) {
        c.altRow += 3 * c.altStride;
        return;
    }
    c.defaultRow += 3 * c.defaultStride;
    if (alt != 0) c.altRow += 3 * c.altStride;
}

}  // namespace tvra::reference
