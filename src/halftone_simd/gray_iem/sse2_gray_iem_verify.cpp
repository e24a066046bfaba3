#include "halftone_simd/gray_iem/sse2_gray_iem_verify.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }

// min(S1, S2) of every pixel: the saturated spreads of its diagonal X and
// of its direct cross against their averages.
uint32_t ActivePixels(const IemBlockContext& ctx, __m128i v) {
    const int32_t x = ctx.x, w = ctx.width;
    auto at = [&](int dy, int dx) { return SSE2LoadBorderedColumns(ctx.Row(dy), x, w, dx); };
    const __m128i ul = at(-1, -1), ur = at(-1, 1), bl = at(1, -1), br = at(1, 1);
    const __m128i a = at(-1, 0), b = at(1, 0), l = at(0, -1), r = at(0, 1);
    const __m128i top = _mm_avg_epu8(ul, ur), bottom = _mm_avg_epu8(bl, br);
    __m128i s1 = AbsDiff(_mm_avg_epu8(_mm_avg_epu8(ur, v), bottom), ul);
    s1 = _mm_adds_epu8(s1, AbsDiff(_mm_avg_epu8(_mm_avg_epu8(ul, v), bottom), ur));
    s1 = _mm_adds_epu8(s1, AbsDiff(_mm_avg_epu8(top, bottom), v));
    s1 = _mm_adds_epu8(s1, AbsDiff(_mm_avg_epu8(top, _mm_avg_epu8(v, br)), bl));
    s1 = _mm_adds_epu8(s1, AbsDiff(_mm_avg_epu8(top, _mm_avg_epu8(v, bl)), br));
    const __m128i o = _mm_avg_epu8(_mm_avg_epu8(a, b), _mm_avg_epu8(l, r));
    __m128i s2 = _mm_adds_epu8(AbsDiff(a, o), AbsDiff(b, o));
    s2 = _mm_adds_epu8(s2, _mm_adds_epu8(AbsDiff(l, o), AbsDiff(r, o)));
    const __m128i spread = _mm_min_epu8(s1, s2);
    // spread >= 101
    return SSE2PixelMask(_mm_cmpeq_epi8(_mm_max_epu8(spread, _mm_set1_epi8(101)), spread));
}

// Whether the shape tests remove pixel i (its stored level z).
bool ShapeRemoves(const IemBlockContext& ctx, int i, int e, int d) {
    const int32_t c = ctx.x + i;
    auto level = [&](int dx, int dy) { return int{ctx.Row(dy)[std::clamp(c + dx, 0, ctx.width - 1)]}; };
    const int z = level(0, 0);
    auto near = [&](int q) { return std::abs(q - z) < e; };
    auto step = [&](int p, int q) { return std::abs(p - q) > d; };
    int ax = 0, ay = 0, bx = 0, by = 0;  // across and along the edge
    switch (ctx.codes[i] & 0xF0) {
        case 0x20: ax = -1, by = 1; break;
        case 0x30: ax = 1, by = 1; break;
        case 0x40: ay = -1, bx = 1; break;
        case 0x50: ay = 1, bx = 1; break;
        case 0x60: case 0x70: case 0x80: case 0x90: {
            const int code = ctx.codes[i] & 0xF0;
            const int sx = code == 0x60 || code == 0x90 ? 1 : -1;
            const int sy = code == 0x60 || code == 0x70 ? 1 : -1;
            if (!near(level(sx, sy))) return false;
            return (step(level(0, 2 * sy), z) && step(level(2 * sx, 0), z)) ||
                   (step(level(sx, 2 * sy), z) && step(level(2 * sx, sy), z));
        }
        default: return false;
    }
    bool matches = false, steps = true;
    for (int t : {-2, 2}) {
        const int px = t * bx, py = t * by;
        const int across = level(px + ax, py + ay);
        matches = matches || (near(across) && near(level(px + 2 * ax, py + 2 * ay)));
        steps = steps && step(across, level(px, py));
    }
    return matches && steps;
}

}  // namespace

uint32_t SSE2MonoIemVerifyBlock(const uint8_t* table2, const IemBlockMasks& masks, const uint8_t* levels,
                                const IemBlockContext& ctx) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(levels));
    uint32_t kept = masks.input & ActivePixels(ctx, v) & 0xFFFF;
    if (kept == 0 || table2[kGrayIemShapeTests] == 0) return kept;
    const int e = table2[kGrayIemMatchLimit], d = table2[kGrayIemStepLimit];
    for (uint32_t rest = kept; rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        if (ShapeRemoves(ctx, i, e, d)) kept &= ~(1u << i);
    }
    return kept;
}

}  // namespace tvra
