#include <emmintrin.h>

#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"

namespace tvra {

namespace {

constexpr uint32_t kAllPixels = 0xFFFF;

// Pixels whose nibble matches the nibble `distance` columns left and right
// and `distance` lines above and below.
uint32_t NibbleEqualAt(const ColorIemContext& context, int plane, __m128i centre, int distance) {
    const __m128i high = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i zero = _mm_setzero_si128();
    __m128i differs = _mm_xor_si128(centre, SSE2LoadRow(context, plane, 0, -distance));
    differs = _mm_or_si128(differs, _mm_xor_si128(centre, SSE2LoadRow(context, plane, 0, distance)));
    differs = _mm_or_si128(differs, _mm_xor_si128(centre, SSE2LoadRow(context, plane, -distance, 0)));
    differs = _mm_or_si128(differs, _mm_xor_si128(centre, SSE2LoadRow(context, plane, distance, 0)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(differs, high), zero)));
}

// Copies the enabled planes' levels into the block; returns the pixels
// white in all of them.
uint32_t CopyLevels(const ColorIemContext& context, ColorIemBlock& block) {
    uint32_t white = kAllPixels;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        const __m128i centre = SSE2LoadRow(context, p, 0, 0);
        _mm_store_si128(reinterpret_cast<__m128i*>(block.levels[p]), centre);
        white &= SSE2EqualMask(centre, 0xFF);
    }
    return white;
}

// Steps 3 to 5 of both variants: narrows N (near-equal), F (far-equal) and
// T (little black) from `start`. Returns N AND (F OR T), the pixels of
// `start` inside a flat area. The narrowing only ever clears bits, so a
// mask that is empty stays so and its tests are left out; F counts only
// on the pixels of N outside T (T comes from K, the first plane), so its
// test is left out once none is left.
uint32_t FindFlat(const ColorIemContext& context, const CIEMService& dither, uint32_t start) {
    uint32_t n = start, f = start, t = start;
    const uint8_t kThreshold = dither.iemTable1[kT1BlackThreshold + context.trapping];
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (context.planeDisabled[p] != 0) continue;
        const __m128i centre = SSE2LoadRow(context, p, 0, 0);
        if (p == kPlaneK) {
            t = start & static_cast<uint32_t>(_mm_movemask_epi8(
                            SSE2GreaterU8(centre, _mm_set1_epi8(static_cast<char>(kThreshold)))));
        }
        if (n == 0) continue;
        n &= NibbleEqualAt(context, p, centre, 1);
        if ((n & f & ~t) != 0) f &= NibbleEqualAt(context, p, centre, 2);
    }
    return n & (f | t);
}

}  // namespace

uint32_t SSE2ColorIemSetupBlockEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint32_t blank =
        SSE2ClassifyObjectTypes16(context.ObjectRow(0) + context.blockX, context.objectTypeMask);
    const uint32_t m = ~blank & kAllPixels;
    if (m == 0) return 0;
    CopyLevels(context, block);
    block.edgeMask = m & ~FindFlat(context, dither, m);
    return m;
}

// The flat test starts from the non-white pixels: a white pixel is in no
// edge mask whatever the test gives it.
uint32_t SSE2ColorIemSetupBlockNo(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint32_t white = CopyLevels(context, block);
    const uint32_t m = ~white & kAllPixels;
    context.objectTypeMask[0] = white;
    context.objectTypeMask[1] = m;
    block.edgeMask = m == 0 ? 0 : m & ~FindFlat(context, dither, m);
    return m;
}

}  // namespace tvra
