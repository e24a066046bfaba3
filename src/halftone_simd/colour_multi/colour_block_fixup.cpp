/*
 * Limits the C and M output fields of a block that has already been screened. Three level
 * comparisons give each of the 16 pixels a code from 0 to 7, and the codes 1 to 5 select limits
 * that are applied to the packed fields in place. The two entries differ only in field width and
 * do nothing to the output when the parameters are absent.
 */
#include "halftone_simd/colour_multi/colour_block_fixup.h"

#include <emmintrin.h>

#include <algorithm>

#include "halftone/kernels/level_cap_rule.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/primitives/sse2_screen_values.h"

namespace tvra {
namespace {

// 0x01 where a < b, as unsigned bytes.
inline __m128i Below(__m128i a, __m128i b) {
    // Reduced to 0 or 1 so that the 16-bit shifts building the code cannot carry a bit into the
    // neighbouring byte.
    return _mm_andnot_si128(SSE2Reaches(a, b), _mm_set1_epi8(1));
}

// The field of pixel j in a line of `bits`-bit fields.
inline int FieldShift(int bits, int j) { return 8 - bits * (j % (8 / bits) + 1); }

}  // namespace

void SSE2CapBlockLevels(int bits, const uint8_t* p, const uint8_t* k, const uint8_t* c, const uint8_t* m,
                        uint8_t* cyan, uint8_t* magenta) {
    // The codes of all 16 pixels at once; most blocks have none to cap.
    const __m128i code = _mm_or_si128(
        _mm_or_si128(_mm_slli_epi16(Below(SSE2Load16(c), _mm_set1_epi8(static_cast<char>(p[2]))), 2),
                     _mm_slli_epi16(Below(SSE2Load16(m), _mm_set1_epi8(static_cast<char>(p[3]))), 1)),
        Below(SSE2Load16(k), _mm_set1_epi8(static_cast<char>(p[4]))));
    // C below its threshold counts 4, M 2 and K 1. C and K below give 5, which is capped; C and M
    // without K give 6, which is left alone, as are 0 and 7.
    const __m128i caps = _mm_and_si128(_mm_cmpgt_epi8(code, _mm_setzero_si128()),
                                       _mm_cmplt_epi8(code, _mm_set1_epi8(6)));
    uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(caps));
    if (mask == 0) return;
    alignas(16) uint8_t codes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(codes), code);
    const int perByte = 8 / bits;
    const uint8_t fieldMask = static_cast<uint8_t>((1 << bits) - 1);
    // Fields run from the high bits down: with 2 bits, pixel 5 lies in byte 1 at shift 4. The
    // minimum can only lower a value, and the other fields of the byte are preserved.
    auto cap = [&](uint8_t* bytes, int j, uint8_t limit) {
        uint8_t& b = bytes[j / perByte];
        const int shift = FieldShift(bits, j);
        const uint8_t v = static_cast<uint8_t>((b >> shift) & fieldMask);
        const uint8_t capped = std::min(v, limit);
        b = static_cast<uint8_t>((b & ~(fieldMask << shift)) | (capped << shift));
    };
    // Clears the lowest set bit each round; the loop condition also keeps zero away from
    // __builtin_ctz, whose result is undefined there.
    for (; mask != 0; mask &= mask - 1) {
        const int j = __builtin_ctz(mask);
        const LevelCapLimits limits = LevelCapLimitsOf(codes[j], p);
        cap(cyan, j, limits.cyan);
        cap(magenta, j, limits.magenta);
    }
}

int32_t SSE2ColorBlockFixup2Bit(const CIEMService* dither, const uint8_t* k, const uint8_t* c,
                                const uint8_t* m, uint8_t* cyan, uint8_t* magenta) {
    if (dither != nullptr && dither->iemParams != nullptr) {
        SSE2CapBlockLevels(2, dither->iemParams, k, c, m, cyan, magenta);
    }
    return 1;
}

int32_t SSE2ColorBlockFixup4Bit(const CIEMService* dither, const uint8_t* k, const uint8_t* c,
                                const uint8_t* m, uint8_t* cyan, uint8_t* magenta) {
    if (dither != nullptr && dither->iemParams != nullptr) {
        SSE2CapBlockLevels(4, dither->iemParams, k, c, m, cyan, magenta);
    }
    return 1;
}

}  // namespace tvra
