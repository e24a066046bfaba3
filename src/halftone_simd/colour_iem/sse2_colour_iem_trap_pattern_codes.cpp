// The pattern passes at distances 2 and 3, 16 pixels at once: neighbour
// digits and pattern numbers as in the first pass, then the group
// replacement that turns one-sided patterns whose lighter neighbour stands
// alone into line codes.
#include <emmintrin.h>

#include <initializer_list>

#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_pattern_tables.h"
#include "halftone_simd/colour_iem/colour_iem_trap_steps.h"
#include "halftone_simd/colour_iem/sse2_pattern_numbers.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

namespace {

constexpr uint8_t kLinePatternNumber = 4;  // code 0xA3

// How far a pass looks: the neighbours' distance and the flank pixels
// beside the lighter neighbour, two (at one step) or four (at one and two
// steps), whose highest level is held against the margin.
struct PassReach {
    int distance;
    bool fourFlanks;
};
constexpr PassReach kTwoAway{2, false};
constexpr PassReach kThreeAway{3, true};

uint32_t NumberIn(__m128i n, uint8_t a, uint8_t b) { return SSE2EqualMask(n, a) | SSE2EqualMask(n, b); }

// Pixels whose v is at most `margin` lighter than c.
uint32_t Within(__m128i v, __m128i c, uint8_t margin) {
    return ~static_cast<uint32_t>(_mm_movemask_epi8(SSE2ExceedsBy(v, c, margin))) & 0xFFFF;
}

// The group replacement of one plane's numbers n: a pixel of a one-sided
// group whose flank pixels are all within `margin` of it takes number 4.
// Once the groups handled cover exactly the candidates, the rest is skipped.
__m128i ReplaceGroups(const ColorIemContext& context, int plane, __m128i c, __m128i n, uint32_t candidates,
                      PassReach reach, uint8_t margin) {
    struct Group {
        uint8_t numbers[2];
        bool column;  // the lighter neighbour's column (else its line) holds the flanks
        int side;     // in steps of the distance
    };
    static constexpr Group kGroups[4] = {{{3, 39}, false, -1}, {{1, 37}, false, 1}, {{27, 31}, true, 1},
                                         {{9, 13}, true, -1}};
    const int d = reach.distance;
    uint32_t handled = 0;
    uint32_t replaced = 0;
    for (int g = 0; g < 4; ++g) {
        const Group& group = kGroups[g];
        const uint32_t members = NumberIn(n, group.numbers[0], group.numbers[1]);
        if (members != 0) {
            uint32_t within = members;
            for (const int along : {-2, -1, 1, 2}) {
                if (!reach.fourFlanks && (along == -2 || along == 2)) continue;
                const __m128i v = group.column ? SSE2LoadRow(context, plane, along, group.side * d)
                                               : SSE2LoadRow(context, plane, group.side * d, along);
                within &= Within(v, c, margin);
            }
            replaced |= within;
        }
        handled |= members;
        if (g < 3 && handled == candidates) break;
    }
    return SSE2Select(SSE2ByteMask(replaced), _mm_set1_epi8(kLinePatternNumber), n);
}

// Writes the codes of the 16 numbers and returns the pixels whose code is a
// ramp or a dark side (roles 1, 2, 5, 7).
uint32_t WriteCodes(__m128i n, uint8_t* codes) {
    alignas(16) uint8_t numbers[kColorIemBlockPixels];
    _mm_store_si128(reinterpret_cast<__m128i*>(numbers), n);
    for (int i = 0; i < kColorIemBlockPixels; ++i) codes[i] = IemPatternCodeTable[numbers[i]];
    const __m128i roles = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(codes)), _mm_set1_epi8(7));
    return SSE2EqualMask(roles, 1) | SSE2EqualMask(roles, 2) | SSE2EqualMask(roles, 5) | SSE2EqualMask(roles, 7);
}

// Codes one plane over `eligible`: the candidates (not flat), or 0 when
// there are none and nothing is written. *darkRoles: the pixels with a ramp
// or dark-side code.
uint32_t CodePlane(const ColorIemContext& context, int plane, uint32_t eligible, PassReach reach, uint8_t margin,
                   uint8_t* codes, uint32_t* darkRoles) {
    const __m128i c = SSE2LoadRow(context, plane, 0, 0);
    const __m128i n = SSE2PatternNumbersAt(context, plane, c, reach.distance);
    const uint32_t candidates = eligible & ~SSE2FlatPatternMask(n);
    if (candidates == 0) return 0;
    const uint32_t dark = WriteCodes(ReplaceGroups(context, plane, c, n, candidates, reach, margin), codes);
    if (darkRoles != nullptr) *darkRoles = dark;
    return candidates;
}

// Pixels with bit 0 set in the flag byte of some plane.
uint32_t FlaggedPixels(const ColorIemBlock& block) {
    __m128i any = _mm_setzero_si128();
    for (const uint8_t* flags : block.pixelFlags) {
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags)));
    }
    const __m128i one = _mm_set1_epi8(1);
    return SSE2PixelMask(_mm_cmpeq_epi8(_mm_and_si128(any, one), one)) & 0xFFFF;
}

// Pixels whose K level is below `limit`.
uint32_t DarkK(const ColorIemContext& context, uint8_t limit) {
    return SSE2PixelMask(SSE2GreaterU8(_mm_set1_epi8(static_cast<char>(limit)), SSE2LoadRow(context, kPlaneK, 0, 0)));
}

// K first over `eligible`; where K shows a ramp or a dark side, C, M and Y.
// The pixels of that set that are candidates in C, M or Y.
uint32_t CodeFromBlack(const ColorIemContext& context, uint32_t eligible, PassReach reach, uint8_t margin,
                       uint8_t (*codes)[kColorIemBlockPixels]) {
    uint32_t darkRoles = 0;
    const uint32_t candidatesK = CodePlane(context, kPlaneK, eligible, reach, margin, codes[kPlaneK], &darkRoles);
    const uint32_t selection = candidatesK & darkRoles;
    if (selection == 0) return 0;
    uint32_t result = 0;
    for (const int plane : {kPlaneC, kPlaneM, kPlaneY}) {
        if (context.planeDisabled[plane] != 0) continue;
        result |= CodePlane(context, plane, selection, reach, margin, codes[plane], nullptr);
    }
    return result;
}

uint8_t BlackDarkLimit(const ColorIemContext& context, const CIEMService& dither) {
    return dither.iemTable1[kT1BlackThreshold + (context.trapping & 3)];
}

// The diagonal margin less one, as a byte: 0 gives 255.
uint8_t ReducedMargin(const CIEMService& dither) {
    return static_cast<uint8_t>(dither.iemTable1[kT1DifferenceThreshold] - 1);
}

}  // namespace

uint32_t SSE2ColorIemPatternCodes2(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    if (context.planeDisabled[kPlaneK] != 0) return 0;
    const uint32_t eligible = block.pass2Mask & ~FlaggedPixels(block) & DarkK(context, BlackDarkLimit(context, dither));
    if (eligible == 0) return 0;
    return CodeFromBlack(context, eligible, kTwoAway, ReducedMargin(dither), block.patternCodes2);
}

uint32_t SSE2ColorIemPatternCodes3(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint32_t eligible =
        ~(context.objectTypeMask[0] | block.pass1Mask | FlaggedPixels(block)) & 0xFFFF;
    uint32_t result = 0;
    if (eligible != 0) {
        for (int plane = 0; plane < kColorIemPlanes; ++plane) {
            if (context.planeDisabled[plane] != 0) continue;
            result |= CodePlane(context, plane, eligible, kTwoAway, ReducedMargin(dither), block.patternCodes2[plane],
                                nullptr);
        }
    }
    block.pass2Mask = result;
    block.pass4Mask = eligible & ~result;
    return result;
}

uint32_t SSE2ColorIemPatternCodes4(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    if (context.planeDisabled[kPlaneK] != 0) return 0;
    const uint32_t eligible = block.pass4Mask & DarkK(context, BlackDarkLimit(context, dither));
    if (eligible == 0) return 0;
    return CodeFromBlack(context, eligible, kThreeAway, dither.iemTable1[kT1DifferenceThreshold],
                         block.patternCodes4);
}

}  // namespace tvra
