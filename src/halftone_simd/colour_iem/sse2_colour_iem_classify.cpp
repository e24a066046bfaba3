/*
 * Narrows each enabled plane's edge pixels to those whose first-pass code leaves them active, then
 * flags the dot and line pixels among them that lie in a calm neighbourhood. It reads edgeMask and
 * context.patternCodes, so the set-up and the first pattern pass must have run on this block. The
 * activity sums come from the input rows, not from the block's levels, and are worked out just for
 * planes that have candidates.
 */
#include <emmintrin.h>

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"
#include "halftone_simd/primitives/sse2_neighbourhood_activity.h"

namespace tvra {

namespace {

// Activity below this counts as a quiet neighbourhood.
constexpr uint8_t kQuietActivity = 101;

// The smaller of the diagonal-cross and direct-cross sums of plane p, each
// capped at 255 after every addition.
__m128i Activity(const ColorIemContext& context, int p) {
    const __m128i ul = SSE2LoadRow(context, p, -1, -1), u = SSE2LoadRow(context, p, -1, 0),
                  ur = SSE2LoadRow(context, p, -1, 1);
    const __m128i l = SSE2LoadRow(context, p, 0, -1), c = SSE2LoadRow(context, p, 0, 0),
                  r = SSE2LoadRow(context, p, 0, 1);
    const __m128i dl = SSE2LoadRow(context, p, 1, -1), d = SSE2LoadRow(context, p, 1, 0),
                  dr = SSE2LoadRow(context, p, 1, 1);
    return SSE2NeighbourhoodActivity(ul, u, ur, l, c, r, dl, d, dr);
}

}  // namespace

int SSE2ColorIemClassify(ColorIemContext& context, ColorIemBlock& block) {
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        const __m128i codes = _mm_load_si128(reinterpret_cast<const __m128i*>(context.patternCodes[p]));
        // The low three bits decide: 0, 4 and 6 make a pixel passive. Code 0xA3 has 3 there, so an
        // edge pixel with it stays active, and its high nibble makes it a candidate as well.
        const __m128i role = _mm_and_si128(codes, _mm_set1_epi8(7));
        const uint32_t passive = SSE2EqualMask(role, 0) | SSE2EqualMask(role, 4) | SSE2EqualMask(role, 6);
        const uint32_t active = block.edgeMask & ~passive;
        if (active == 0) continue;
        block.activeMask[p] = active;
        const __m128i codeClass = _mm_and_si128(codes, _mm_set1_epi8(static_cast<char>(0xF0)));
        const uint32_t candidates = active & (SSE2EqualMask(codeClass, 0x10) | SSE2EqualMask(codeClass, 0xA0));
        if (candidates == 0) continue;
        // SSE2 has no unsigned byte comparison, so 100 is subtracted with saturation: activity 100
        // leaves 0 and is quiet, 101 leaves 1 and is not.
        const __m128i quiet = _mm_cmpeq_epi8(
            _mm_subs_epu8(Activity(context, p), _mm_set1_epi8(kQuietActivity - 1)), _mm_setzero_si128());
        SSE2StoreByteMasked16(block.pixelFlags[p], 1, candidates & static_cast<uint32_t>(_mm_movemask_epi8(quiet)));
    }
    return 1;
}

}  // namespace tvra
