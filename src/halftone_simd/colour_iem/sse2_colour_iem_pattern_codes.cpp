#include <emmintrin.h>

#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_pattern_tables.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"
#include "halftone_simd/colour_iem/sse2_pattern_numbers.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

namespace {

constexpr uint8_t kLinePatternNumber = 4;  // code 0xA3

// The numbers as constants, so that no compare broadcasts its byte.
template <uint8_t... kNumbers>
uint32_t NumberIn(__m128i n) {
    return (SSE2EqualMask(n, kNumbers) | ...);
}

// Pixels whose diagonal neighbour v is at most `margin` (in every byte)
// lighter than c.
uint32_t Within(__m128i v, __m128i c, __m128i margin) {
    return ~static_cast<uint32_t>(_mm_movemask_epi8(SSE2GreaterU8(_mm_subs_epu8(v, c), margin))) & 0xFFFF;
}

// Whether all 16 pixels equal their four neighbours one column and line
// away: every digit is then 1 and every number flat.
// The line itself is tested first: on photographs it seldom is.
bool FlatAcrossBlock(const ColorIemContext& context, int p, __m128i c) {
    __m128i same = _mm_cmpeq_epi8(c, SSE2LoadRow(context, p, 0, -1));
    same = _mm_and_si128(same, _mm_cmpeq_epi8(c, SSE2LoadRow(context, p, 0, 1)));
    if (_mm_movemask_epi8(same) != 0xFFFF) return false;
    same = _mm_and_si128(same, _mm_cmpeq_epi8(c, SSE2LoadRow(context, p, 1, 0)));
    same = _mm_and_si128(same, _mm_cmpeq_epi8(c, SSE2LoadRow(context, p, -1, 0)));
    return _mm_movemask_epi8(same) == 0xFFFF;
}

}  // namespace

void SSE2ColorIemPatternCodes(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint32_t edge = block.edgeMask;
    const __m128i margin = _mm_set1_epi8(static_cast<char>(dither.iemTable1[kT1DifferenceThreshold]));
    uint32_t edgeInSomePlane = 0;
    uint32_t flatInEveryPlane = edge;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        const __m128i c = SSE2LoadRow(context, p, 0, 0);
        // A plane flat across the block adds no edge pixel and keeps every
        // edge pixel flat.
        if (FlatAcrossBlock(context, p, c)) continue;
        __m128i n = SSE2PatternNumbersAt(context, p, c, 1);
        const uint32_t flat = edge & SSE2FlatPatternMask(n);
        uint32_t rest = edge & ~flat;
        if (rest != 0) {
            const uint32_t dot = rest & SSE2EqualMask(n, 0);
            const uint32_t lighterAbove = rest & NumberIn<3, 6, 39>(n);
            const uint32_t lighterBelow = rest & NumberIn<1, 2, 37>(n);
            const uint32_t lighterRight = rest & NumberIn<27, 31, 54>(n);
            const uint32_t lighterLeft = rest & NumberIn<9, 13, 18>(n);
            const uint32_t grouped = dot | lighterAbove | lighterBelow | lighterRight | lighterLeft;
            if (grouped != 0) {
                const uint32_t al = Within(SSE2LoadRow(context, p, -1, -1), c, margin);
                const uint32_t ar = Within(SSE2LoadRow(context, p, -1, 1), c, margin);
                const uint32_t bl = Within(SSE2LoadRow(context, p, 1, -1), c, margin);
                const uint32_t br = Within(SSE2LoadRow(context, p, 1, 1), c, margin);
                const uint32_t allFour = grouped & al & ar & bl & br;
                SSE2StoreByteMasked16(block.pixelFlags[p], 1, allFour);
                rest &= ~allFour;
                const uint32_t line = ~allFour & ((lighterAbove & ((al & ar) | ~(bl | br))) |
                                                  (lighterBelow & ((bl & br) | ~(al | ar))) |
                                                  (lighterRight & ((ar & br) | ~(al | bl))) |
                                                  (lighterLeft & ((al & bl) | ~(ar | br))));
                n = SSE2Select(SSE2ByteMask(allFour), _mm_set1_epi8(kFlatPatternNumber), n);
                n = SSE2Select(SSE2ByteMask(line), _mm_set1_epi8(kLinePatternNumber), n);
            }
            if (rest != 0) {
                alignas(16) uint8_t numbers[kColorIemBlockPixels];
                _mm_store_si128(reinterpret_cast<__m128i*>(numbers), n);
                uint8_t* codes = context.patternCodes[p];
                for (int i = 0; i < kColorIemBlockPixels; ++i) codes[i] = IemPatternCodeTable[numbers[i]];
            }
        }
        edgeInSomePlane |= rest;
        flatInEveryPlane &= flat;
    }
    block.pass1Mask = edgeInSomePlane;
    block.pass2Mask = flatInEveryPlane;
}

}  // namespace tvra
