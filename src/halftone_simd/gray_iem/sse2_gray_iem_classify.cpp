/*
 * Sorts the sixteen pixels of a block by the class in the high nibble of their pattern codes and
 * decides which may be corrected. Both entry points run one template, which narrows the input mask
 * to the active pixels, gathers the level across the edge for each class, and tests the step
 * there. Results go into the caller's masks, and the correction step later uses stepEdge to gate
 * its horizontal corner matches. The masks must be cleared beforehand, since a block without
 * active pixels returns early with most fields unwritten.
 */
#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"

#include <emmintrin.h>

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

// Object types (index in the type masks) kept away from the correction.
constexpr int kTypeFe = 1, kTypeFd = 2, kTypeF7 = 4, kTypeEb = 5, kTypeDb = 6;

template <bool kEx>
uint32_t Classify(const uint8_t* t2, const IemBlockContext& ctx, const uint8_t* levels, IemBlockMasks* m) {
    const IemBlockReader at(ctx);
    const int e = ctx.edgeLevel;
    const __m128i codes = SSE2Load16(ctx.codes);
    const __m128i classes = _mm_and_si128(codes, _mm_set1_epi8(static_cast<char>(0xF0)));
    const __m128i sides = _mm_and_si128(codes, _mm_set1_epi8(7));
    auto classMask = [&](uint8_t c) { return SSE2EqualMask(classes, c); };
    // The 16-bit shift spills bits between neighbouring bytes, but only into their low nibbles, so
    // each bit 7 still holds its own pixel's bit 3.
    const uint32_t bit3 = SSE2PixelMask(_mm_slli_epi16(codes, 4));  // bit 3 moved to bit 7

    m->secondMap = bit3;
    const uint32_t higher = SSE2EqualMask(sides, 4) | SSE2EqualMask(sides, 6);
    // Pixels with code 0 or with side value 4 or 6 drop out here.
    const uint32_t active = m->input & ~SSE2EqualMask(codes, 0) & ~higher & 0xFFFF;
    if (active == 0) return 0;

    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(levels));
    const uint32_t lines = active & classMask(0xA0);
    uint32_t uncorrected =
        SSE2PixelMask(SSE2GreaterU8(v, _mm_set1_epi8(static_cast<char>(t2[kGrayIemCorrectionLimit + e])))) | lines;
    if constexpr (kEx) {
        const uint32_t* t = ctx.typeMasks;
        uncorrected |= t[kTypeDb] | t[kTypeEb] | t[kTypeF7] | t[kTypeFd] | (t2[kGrayIemPutFeAside] == 1 ? t[kTypeFe] : 0);
    }
    // The level and type tests cover all sixteen pixels, so inactive ones are removed to keep this
    // mask a subset of active.
    uncorrected &= active;
    m->lineClass = lines;

    if ((active & ~lines) != 0) {
        // The class masks as byte masks, so that N1 and N2 are gathered without branches.
        const __m128i activeBytes = SSE2ByteMask(active);
        auto classBytes = [&](uint8_t c) { return _mm_cmpeq_epi8(classes, _mm_set1_epi8(static_cast<char>(c))); };
        const __m128i aboveBytes = _mm_and_si128(activeBytes, classBytes(0x40));
        const __m128i belowBytes = _mm_and_si128(activeBytes, classBytes(0x50));
        const __m128i leftBytes = _mm_and_si128(
            activeBytes, _mm_or_si128(classBytes(0x20), _mm_or_si128(classBytes(0x70), classBytes(0x80))));
        const __m128i rightBytes = _mm_and_si128(
            activeBytes, _mm_or_si128(classBytes(0x30), _mm_or_si128(classBytes(0x60), classBytes(0x90))));
        const uint32_t above = SSE2PixelMask(aboveBytes), below = SSE2PixelMask(belowBytes);
        const uint32_t left = SSE2PixelMask(leftBytes), right = SSE2PixelMask(rightBytes);
        m->aboveClass = above;
        m->belowClass = below;
        m->leftClasses = left;
        m->rightClasses = right;
        auto gather = [&](__m128i a, __m128i b, __m128i l, __m128i r) {
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(aboveBytes, a), _mm_and_si128(belowBytes, b)),
                                _mm_or_si128(_mm_and_si128(leftBytes, l), _mm_and_si128(rightBytes, r)));
        };
        const __m128i across = gather(at(-1, 0), at(1, 0), at(0, -1), at(0, 1));
        // N2 lies two pixels from the current one, on the side away from the edge: for class 0x40,
        // across is the line above and N2 is two lines below.
        const __m128i far = gather(at(2, 0), at(-2, 0), at(0, 2), at(0, -2));
        const __m128i distance = _mm_sub_epi8(_mm_max_epu8(far, v), _mm_min_epu8(far, v));
        // Near: |N2 - v| below the tolerance; across: N1 above the across limit.
        const __m128i tolerance = _mm_set1_epi8(static_cast<char>(t2[kGrayIemNearTolerance]));
        // The maximum equals the distance when distance >= tolerance, hence the inversion. With v
        // = 40 and N2 = 45 the distance is 5: tolerance 5 fails, 6 passes.
        const uint32_t near =
            ~SSE2PixelMask(_mm_cmpeq_epi8(_mm_max_epu8(distance, tolerance), distance)) & 0xFFFF;
        const uint32_t pass =
            near & SSE2PixelMask(SSE2GreaterU8(across, _mm_set1_epi8(static_cast<char>(t2[kGrayIemAcrossLimit + e]))));
        const uint32_t edgeClasses = above | below | left | right;
        m->stepEdge = active & pass & edgeClasses;
        const uint32_t straight = active & (classMask(0x20) | classMask(0x30) | classMask(0x40) | classMask(0x50));
        // Only straight classes are dropped for failing the step test. Corners stay eligible
        // because the correction can still match them vertically without stepEdge.
        uncorrected |= straight & ~pass;
        // Replaces the earlier bit 3 value: bit 3 now counts for lines only, and the other pixels
        // go by direction.
        m->secondMap = (lines & bit3) | left | right;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m->neighbourLevels), across);
    }
    if (lines != 0) {
        // One-pixel lines: across is the pixel above (bit 3 set) or the left one.
        const __m128i lineBytes = SSE2ByteMask(lines);
        const __m128i aboveBytes = _mm_and_si128(lineBytes, _mm_cmplt_epi8(_mm_slli_epi16(codes, 4), _mm_setzero_si128()));
        __m128i* const across = reinterpret_cast<__m128i*>(m->neighbourLevels);
        const __m128i lineLevels = SSE2Select(aboveBytes, at(-1, 0), at(0, -1));
        // Only line pixels are replaced, so levels gathered above for edge pixels in the same
        // block survive.
        _mm_storeu_si128(across, SSE2Select(lineBytes, lineLevels, _mm_loadu_si128(across)));
    }
    m->active = active;
    m->uncorrected = uncorrected;
    return active & ~uncorrected;
}

}  // namespace

uint32_t SSE2MonoIemClassifyEx(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                               IemBlockMasks* masks) {
    return Classify<true>(table2, ctx, levels, masks);
}

uint32_t SSE2MonoIemClassifyNo(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                               IemBlockMasks* masks) {
    return Classify<false>(table2, ctx, levels, masks);
}

}  // namespace tvra
