/*
 * Smooths small patterns plane by plane: a masked pixel that differs from a neighbour has its 4 x
 * 4 window turned into a 16-bit pattern, and table 3 says whether the window's average replaces
 * its level. Averages are computed for all 16 pixels at once, patterns one pixel at a time. Input
 * comes from the context rows and results go to the block's levels, so a replaced pixel never
 * influences the window of the next.
 */
#include <emmintrin.h>

#include <cstring>

#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"
#include "halftone_simd/colour_iem/sse2_block_reads.h"

namespace tvra {

namespace {

// Pixels whose level AND 0xF8 matches that of all eight neighbours.
uint32_t FlatPixels(const ColorIemContext& context, int p) {
    // Dropping the low three bits compares steps of eight, not distances: 0x80 and 0x87 count as
    // equal, 0x87 and 0x88 do not.
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xF8));
    const __m128i c = _mm_and_si128(SSE2LoadRow(context, p, 0, 0), top);
    __m128i differs = _mm_setzero_si128();
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            differs = _mm_or_si128(differs, _mm_xor_si128(c, _mm_and_si128(SSE2LoadRow(context, p, dy, dx), top)));
        }
    }
    return SSE2EqualMask(differs, 0);
}

// Rounding average of four samples of one line: columns -2 .. +1.
__m128i LineAverage(const ColorIemContext& context, int p, int dy) {
    return _mm_avg_epu8(_mm_avg_epu8(SSE2LoadRow(context, p, dy, -2), SSE2LoadRow(context, p, dy, -1)),
                        _mm_avg_epu8(SSE2LoadRow(context, p, dy, 0), SSE2LoadRow(context, p, dy, 1)));
}

}  // namespace

int32_t SSE2ColorIemMethod2Step(ColorIemContext& context, const CIEMService& dither, uint32_t mask,
                                ColorIemBlock& block) {
    const uint8_t* t3 = dither.iemTable3;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        uint32_t candidates = mask & ~FlatPixels(context, p) & 0xFFFF;
        if (candidates == 0) continue;
        // Each of the four averaging stages rounds up, so the result can lie above the true mean:
        // fifteen samples of 0 and one of 1 give 1.
        const __m128i average = _mm_avg_epu8(_mm_avg_epu8(LineAverage(context, p, -2), LineAverage(context, p, -1)),
                                             _mm_avg_epu8(LineAverage(context, p, 0), LineAverage(context, p, 1)));
        alignas(16) uint8_t averages[kColorIemBlockPixels];
        _mm_store_si128(reinterpret_cast<__m128i*>(averages), average);
        const uint8_t* lines[4] = {context.Row(-2, p), context.Row(-1, p), context.Row(0, p), context.Row(1, p)};
        for (; candidates != 0; candidates &= candidates - 1) {
            const int i = __builtin_ctz(candidates);
            const int x = context.blockX + i - 2;
            int32_t samples[4];
            for (int r = 0; r < 4; ++r) std::memcpy(&samples[r], lines[r] + x, 4);
            const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples));
            const __m128i atOrBelow = _mm_cmpeq_epi8(
                _mm_subs_epu8(window, _mm_set1_epi8(static_cast<char>(averages[i]))), _mm_setzero_si128());
            // Bit 4 * r + column is set where the sample is not above the average, so the pixel
            // itself is bit 10. The index runs up to 0xFFFF, and table 3 needs an entry for each
            // value.
            const uint32_t pattern = static_cast<uint32_t>(_mm_movemask_epi8(atOrBelow));
            if (t3[pattern] != 0) {
                block.pixelFlags[p][i] = 1;
                block.levels[p][i] = averages[i];
            }
        }
    }
    return 1;
}

}  // namespace tvra
