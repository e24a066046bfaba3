#include "halftone_simd/gray_iem/sse2_gray_iem_verify.h"

#include <emmintrin.h>


#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_neighbourhood_activity.h"

namespace tvra {
namespace {

// Pixels whose neighbourhood spreads are both at least 101; the centre is
// the block level.
uint32_t ActivePixels(const IemBlockContext& ctx, __m128i v) {
    const IemBlockReader at(ctx);
    const __m128i spread = SSE2NeighbourhoodActivity(at(-1, -1), at(-1, 0), at(-1, 1), at(0, -1), v, at(0, 1),
                                                     at(1, -1), at(1, 0), at(1, 1));
    return SSE2PixelMask(_mm_cmpeq_epi8(_mm_max_epu8(spread, _mm_set1_epi8(101)), spread));
}

inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }
// 0xFF where |q - z| < limit.
inline __m128i Near(__m128i q, __m128i z, __m128i limit) {
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(limit, AbsDiff(q, z)), _mm_setzero_si128()), _mm_set1_epi8(-1));
}

// The straight-edge pixels that the shape test removes, all sixteen at
// once: the edge runs on two pixels away on both sides, and on one side the
// pixel's own stored level z equals both levels across it.
uint32_t StraightEdgeRemoves(const IemBlockContext& ctx, __m128i classes, int e, int d) {
    const IemBlockReader reader(ctx);
    const IemStraightSteps at(reader, classes);
    const __m128i z = reader(0, 0);
    const __m128i limit = _mm_set1_epi8(static_cast<char>(e)), step = _mm_set1_epi8(static_cast<char>(d));
    __m128i matches = _mm_setzero_si128(), steps = _mm_set1_epi8(-1);
    for (int t : {-2, 2}) {
        const __m128i across = at(1, t);
        matches = _mm_or_si128(matches, _mm_and_si128(Near(across, z, limit), Near(at(2, t), z, limit)));
        steps = _mm_and_si128(steps, SSE2GreaterU8(AbsDiff(across, at(0, t)), step));
    }
    return SSE2PixelMask(_mm_and_si128(matches, steps));
}

// The corner pixels of `corners` that the corner test removes, all sixteen
// at once: the pixel diagonally across is near the pixel's stored level z,
// and the edge steps away from z two pixels out on both axes, or beside
// the diagonal on both sides.
uint32_t CornerRemoves(const IemBlockContext& ctx, __m128i classes, int e, int d) {
    const IemBlockReader at(ctx);
    const IemCornerSteps step(at, classes);
    const __m128i z = at(0, 0);
    const __m128i limit = _mm_set1_epi8(static_cast<char>(e)), threshold = _mm_set1_epi8(static_cast<char>(d));
    auto steps = [&](int dy, int dx) { return SSE2GreaterU8(AbsDiff(step(dy, dx), z), threshold); };
    const __m128i near = Near(step(1, 1), z, limit);
    const __m128i axes = _mm_and_si128(steps(2, 0), steps(0, 2));
    const __m128i beside = _mm_and_si128(steps(2, 1), steps(1, 2));
    return SSE2PixelMask(_mm_and_si128(near, _mm_or_si128(axes, beside)));
}

}  // namespace

uint32_t SSE2MonoIemVerifyBlock(const uint8_t* table2, const IemBlockMasks& masks, const uint8_t* levels,
                                const IemBlockContext& ctx) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(levels));
    uint32_t kept = masks.input & ActivePixels(ctx, v) & 0xFFFF;
    if (kept == 0 || table2[kGrayIemShapeTests] == 0) return kept;
    const int e = table2[kGrayIemMatchLimit], d = table2[kGrayIemStepLimit];
    const __m128i classes = _mm_and_si128(SSE2Load16(ctx.codes), _mm_set1_epi8(static_cast<char>(0xF0)));
    const uint32_t straight = kept & (SSE2EqualMask(classes, 0x20) | SSE2EqualMask(classes, 0x30) |
                                      SSE2EqualMask(classes, 0x40) | SSE2EqualMask(classes, 0x50));
    uint32_t removed = 0;
    if (straight != 0) removed |= straight & StraightEdgeRemoves(ctx, classes, e, d);
    const uint32_t corners = kept & (SSE2EqualMask(classes, 0x60) | SSE2EqualMask(classes, 0x70) |
                                     SSE2EqualMask(classes, 0x80) | SSE2EqualMask(classes, 0x90));
    if (corners != 0) removed |= corners & CornerRemoves(ctx, classes, e, d);
    return kept & ~removed;
}

}  // namespace tvra
