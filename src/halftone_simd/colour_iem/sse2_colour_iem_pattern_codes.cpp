/*
 * Gives each pixel of a plane a pattern number from its four direct neighbours, revises some
 * numbers by looking at the diagonals, and stores the matching codes. A revised pixel becomes
 * either flat, with a flag set, or a line. Across the planes it gathers pass1Mask and pass2Mask,
 * which never overlap, since a pixel left as edge in one plane is not flat there. The set-up must
 * have filled edgeMask before.
 */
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

// Pixels whose diagonal neighbour v is at most `margin` (in every byte)
// lighter than c.
uint32_t Within(__m128i v, __m128i c, __m128i margin) {
    // Both subtractions saturate, so a neighbour darker than c gives 0 and passes however large
    // the gap. With margin 8 and c 100, neighbours 40 and 108 pass and 109 fails.
    return SSE2PixelMask(_mm_cmpeq_epi8(_mm_subs_epu8(_mm_subs_epu8(v, c), margin), _mm_setzero_si128()));
}

// The four neighbours one column and line away.
struct NearNeighbours {
    __m128i left, right, below, above;

    NearNeighbours(const ColorIemContext& context, int p)
        : left(SSE2LoadRow(context, p, 0, -1)), right(SSE2LoadRow(context, p, 0, 1)),
          below(SSE2LoadRow(context, p, 1, 0)), above(SSE2LoadRow(context, p, -1, 0)) {}

    // Whether all 16 pixels equal them: every digit is then 1 and every
    // number flat.
    bool AllEqual(__m128i c) const {
        __m128i same = _mm_and_si128(_mm_cmpeq_epi8(c, left), _mm_cmpeq_epi8(c, right));
        same = _mm_and_si128(same, _mm_and_si128(_mm_cmpeq_epi8(c, below), _mm_cmpeq_epi8(c, above)));
        return _mm_movemask_epi8(same) == 0xFFFF;
    }
};

}  // namespace

void SSE2ColorIemPatternCodes(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint32_t edge = block.edgeMask;
    const __m128i margin = _mm_set1_epi8(static_cast<char>(dither.iemTable1[kT1DifferenceThreshold]));
    uint32_t edgeInSomePlane = 0;
    // Starts from the full edge mask, so when all planes are skipped pass2Mask equals edgeMask and
    // pass1Mask is 0.
    uint32_t flatInEveryPlane = edge;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        const __m128i c = SSE2LoadRow(context, p, 0, 0);
        const NearNeighbours near(context, p);
        // A plane flat across the block adds no edge pixel and keeps every
        // edge pixel flat.
        if (near.AllEqual(c)) continue;
        __m128i n = SSE2PatternNumbers(c, near.left, near.right, near.below, near.above);
        const uint32_t flat = edge & SSE2FlatPatternMask(n);
        uint32_t rest = edge & ~flat;
        if (rest != 0) {
            // A pixel has one number, so it falls into at most one of these five groups; the
            // selections below therefore cannot conflict.
            const uint32_t dot = rest & SSE2EqualMask(n, 0);
            const uint32_t lighterAbove = rest & SSE2NumbersMask<3, 6, 39>(n);
            const uint32_t lighterBelow = rest & SSE2NumbersMask<1, 2, 37>(n);
            const uint32_t lighterRight = rest & SSE2NumbersMask<27, 31, 54>(n);
            const uint32_t lighterLeft = rest & SSE2NumbersMask<9, 13, 18>(n);
            const uint32_t grouped = dot | lighterAbove | lighterBelow | lighterRight | lighterLeft;
            if (grouped != 0) {
                const uint32_t al = Within(SSE2LoadRow(context, p, -1, -1), c, margin);
                const uint32_t ar = Within(SSE2LoadRow(context, p, -1, 1), c, margin);
                const uint32_t bl = Within(SSE2LoadRow(context, p, 1, -1), c, margin);
                const uint32_t br = Within(SSE2LoadRow(context, p, 1, 1), c, margin);
                const uint32_t allFour = grouped & al & ar & bl & br;
                SSE2StoreByteMasked16(block.pixelFlags[p], 1, allFour);
                rest &= ~allFour;
                // A pixel becomes a line when both diagonals on its lighter side are within the
                // margin, or neither on the opposite side is. For lighterAbove, al and ar set is
                // enough; with only al and bl set both tests fail and the number stays. The
                // complements also set bits above 15, which the group masks clear again.
                const uint32_t line = ~allFour & ((lighterAbove & ((al & ar) | ~(bl | br))) |
                                                  (lighterBelow & ((bl & br) | ~(al | ar))) |
                                                  (lighterRight & ((ar & br) | ~(al | bl))) |
                                                  (lighterLeft & ((al & bl) | ~(ar | br))));
                n = SSE2Select(SSE2ByteMask(allFour), _mm_set1_epi8(kFlatPatternNumber), n);
                n = SSE2Select(SSE2ByteMask(line), _mm_set1_epi8(kLinePatternNumber), n);
            }
            // Codes are stored for all 16 pixels, edge or not. Without a remaining edge pixel the
            // store is skipped and the plane's array keeps what it held.
            if (rest != 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(context.patternCodes[p]),
                                 SSE2PatternCodesOf(n));
            }
        }
        edgeInSomePlane |= rest;
        // Here flat holds the pixels flat by their number alone. One flattened through its
        // diagonals has left rest but is not in flat, so this plane keeps it out of pass2Mask
        // without adding it to pass1Mask.
        flatInEveryPlane &= flat;
    }
    block.pass1Mask = edgeInSomePlane;
    block.pass2Mask = flatInEveryPlane;
}

}  // namespace tvra
