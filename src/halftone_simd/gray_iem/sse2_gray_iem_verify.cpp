#include "halftone_simd/gray_iem/sse2_gray_iem_verify.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_neighbourhood_activity.h"

namespace tvra {
namespace {

// Pixels whose neighbourhood spreads are both at least 101; the centre is
// the block level.
uint32_t ActivePixels(const IemBlockContext& ctx, __m128i v) {
    const int32_t x = ctx.x, w = ctx.width;
    auto at = [&](int dy, int dx) { return SSE2LoadBorderedColumns(ctx.Row(dy), x, w, dx); };
    const __m128i spread = SSE2NeighbourhoodActivity(at(-1, -1), at(-1, 0), at(-1, 1), at(0, -1), v, at(0, 1),
                                                     at(1, -1), at(1, 0), at(1, 1));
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
