/*
 * Two sharpening steps that touch only pixels without a correction mark. The first works on the
 * enabled planes at edges of one object type and moves levels away from the neighbour average in
 * both directions; the second only darkens Y, on a mask the caller gives. Both blend their result
 * into the block's levels, leaving unselected pixels as they were.
 */
#include <emmintrin.h>

#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"
#include "halftone_simd/colour_iem/sse2_level_sharpening.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

int32_t SSE2ColorIemMethod3StepEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint8_t* t1 = dither.iemTable1;
    const int e = IemTableEdgeLevel(context.edgeEnhance);
    int32_t worked = 0;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        const uint32_t selection = context.objectTypeMask[1] & block.edgeMask & SSE2UntouchedPixels(block, p);
        if (selection == 0) continue;
        worked = 1;
        // The weights lie two bytes apart in C, M, Y, K order, hence RowSlot: C reads offset 0 +
        // e, K reads offset 6 + e.
        const __m128i factor = _mm_set1_epi8(static_cast<char>(t1[kT1DarkenOther + 2 * RowSlot(p) + e]));
        __m128i* levels = reinterpret_cast<__m128i*>(block.levels[p]);
        const __m128i level = _mm_load_si128(levels);
        const __m128i average = SSE2NeighbourAverage(context, p);
        const __m128i darker = SSE2SharpenDarker(level, average, factor);
        // At least as light as the average: lightened by half the difference.
        const __m128i halfAbove =
            _mm_and_si128(_mm_srli_epi16(_mm_subs_epu8(level, average), 1), _mm_set1_epi8(0x7F));
        // The 16-bit shift above lets a bit of the upper byte fall into the lower one, which the
        // 0x7F mask removes. Level 200 over average 101 differs by 99, gains 49 and becomes 249;
        // the saturating add stops at 255.
        const __m128i notDarker = _mm_cmpeq_epi8(_mm_subs_epu8(average, level), _mm_setzero_si128());
        const __m128i result = SSE2Select(notDarker, _mm_adds_epu8(level, halfAbove), darker);
        _mm_store_si128(levels, SSE2Select(SSE2ByteMask(selection), result, level));
    }
    return worked;
}

int32_t SSE2ColorIemMethod3Step(ColorIemBlock& block, const CIEMService& dither, ColorIemContext& context,
                                uint32_t mask) {
    const uint8_t factor = dither.iemTable1[kT1YellowChoice0];
    if ((mask & 0xFFFF) == 0 || factor == 0) return 0;
    const uint32_t selection = mask & SSE2UntouchedPixels(block, kPlaneY);
    if (selection == 0) return 0;
    // Starts from the input row, unlike the step above, so a level already changed in the block is
    // replaced on the selected pixels, not sharpened further.
    const __m128i input = SSE2LoadRow(context, kPlaneY, 0, 0);
    const __m128i darker =
        SSE2SharpenDarker(input, SSE2NeighbourAverage(context, kPlaneY), _mm_set1_epi8(static_cast<char>(factor)));
    __m128i* levels = reinterpret_cast<__m128i*>(block.levels[kPlaneY]);
    _mm_store_si128(levels, SSE2Select(SSE2ByteMask(selection), darker, _mm_load_si128(levels)));
    return 1;
}

}  // namespace tvra
