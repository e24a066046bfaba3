#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"

#include <emmintrin.h>

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra {
namespace {

// Object types (index in the type masks) kept away from the correction.
constexpr int kTypeFe = 1, kTypeFd = 2, kTypeF7 = 4, kTypeEb = 5, kTypeDb = 6;

template <bool kEx>
uint32_t Classify(const uint8_t* t2, const IemBlockContext& ctx, const uint8_t* levels, IemBlockMasks* m) {
    const int32_t x = ctx.x, w = ctx.width;
    const int e = ctx.edgeLevel;
    const __m128i codes = SSE2Load16(ctx.codes);
    const __m128i classes = _mm_and_si128(codes, _mm_set1_epi8(static_cast<char>(0xF0)));
    const __m128i sides = _mm_and_si128(codes, _mm_set1_epi8(7));
    auto classMask = [&](uint8_t c) { return SSE2EqualMask(classes, c); };
    const uint32_t bit3 = SSE2PixelMask(_mm_slli_epi16(codes, 4));  // bit 3 moved to bit 7

    m->secondMap = bit3;
    const uint32_t higher = SSE2EqualMask(sides, 4) | SSE2EqualMask(sides, 6);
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
    uncorrected &= active;
    m->lineClass = lines;

    if ((active & ~lines) != 0) {
        const uint32_t above = active & classMask(0x40), below = active & classMask(0x50);
        const uint32_t left = active & (classMask(0x20) | classMask(0x70) | classMask(0x80));
        const uint32_t right = active & (classMask(0x30) | classMask(0x60) | classMask(0x90));
        m->aboveClass = above;
        m->belowClass = below;
        m->leftClasses = left;
        m->rightClasses = right;
        const __m128i zero = _mm_setzero_si128();
        auto pick = [&](uint32_t mask, int dy, int dx) {
            return mask == 0 ? zero : _mm_and_si128(SSE2ByteMask(mask), SSE2LoadBorderedColumns(ctx.Row(dy), x, w, dx));
        };
        const __m128i across = _mm_or_si128(_mm_or_si128(pick(above, -1, 0), pick(below, 1, 0)),
                                            _mm_or_si128(pick(left, 0, -1), pick(right, 0, 1)));
        const __m128i far = _mm_or_si128(_mm_or_si128(pick(above, 2, 0), pick(below, -2, 0)),
                                         _mm_or_si128(pick(left, 0, 2), pick(right, 0, -2)));
        const __m128i distance = _mm_sub_epi8(_mm_max_epu8(far, v), _mm_min_epu8(far, v));
        // Near: |N2 - v| below the tolerance; across: N1 above the across limit.
        const __m128i tolerance = _mm_set1_epi8(static_cast<char>(t2[kGrayIemNearTolerance]));
        const uint32_t near =
            ~SSE2PixelMask(_mm_cmpeq_epi8(_mm_max_epu8(distance, tolerance), distance)) & 0xFFFF;
        const uint32_t pass =
            near & SSE2PixelMask(SSE2GreaterU8(across, _mm_set1_epi8(static_cast<char>(t2[kGrayIemAcrossLimit + e]))));
        const uint32_t edgeClasses = above | below | left | right;
        m->stepEdge = active & pass & edgeClasses;
        const uint32_t straight = active & (classMask(0x20) | classMask(0x30) | classMask(0x40) | classMask(0x50));
        uncorrected |= straight & ~pass;
        m->secondMap = (lines & bit3) | left | right;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m->neighbourLevels), across);
    }
    if (lines != 0) {
        alignas(16) uint8_t aboveLevels[16], leftLevels[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(aboveLevels), SSE2LoadBorderedColumns(ctx.Row(-1), x, w, 0));
        _mm_store_si128(reinterpret_cast<__m128i*>(leftLevels), SSE2LoadBorderedColumns(ctx.Row(0), x, w, -1));
        SSE2CopyBytesMasked16(aboveLevels, m->neighbourLevels, lines & bit3);
        SSE2CopyBytesMasked16(leftLevels, m->neighbourLevels, lines & ~bit3);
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
