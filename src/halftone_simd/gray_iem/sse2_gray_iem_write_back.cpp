/*
 * Changes the 16 levels of a block, or the caps on its output values, from the masks that earlier
 * steps left. Neighbours are read from the stored rows through ctx, while the pixel's own level
 * comes from `levels`, so a change made in the block does not feed into its neighbours' means. The
 * caps must be computed after the correction, because they measure its raise as the current level
 * minus the stored one. Lowering, capping and unsharp do nothing unless the edge level is 1 or 2;
 * the method 2 step has no such condition.
 */
#include "halftone_simd/gray_iem/sse2_gray_iem_write_back.h"

#include <emmintrin.h>

#include <bit>

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra {
namespace {

// Indices of the object types in IemBlockContext::typeMasks.
constexpr int kTypeFe = 1, kTypeFd = 2, kTypeFb = 3, kTypeF7 = 4, kTypeEb = 5, kTypeDb = 6;

bool HasTuningBytes(int level) { return level == 1 || level == 2; }

// The load and the store are the aligned forms, so every block pointer passed in must be 16-byte
// aligned or the access faults.
inline __m128i LoadBlock(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreBlock(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }

// The pixel groups of the object types that carry factors and maps.
struct ObjectGroups {
    // Folds six type masks into three groups, each with its own factor and maps; a pixel of
    // another type is in none of them.
    explicit ObjectGroups(const uint32_t* t)
        : g0(t[kTypeFe]), g1(t[kTypeF7] | t[kTypeFd]), g2(t[kTypeDb] | t[kTypeEb] | t[kTypeFb]) {}
    uint32_t g0, g1, g2;
};

// (p x f) >> n per byte, the product as a 16-bit value shifted as a signed
// one and clamped to 0..255: a product of 32768 or more gives 0.
inline __m128i SaturatedProductShift(__m128i p, __m128i f, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i count = _mm_cvtsi32_si128(n);
    // Zero extension keeps the whole product, as 255 x 255 fits in 16 bits. With n = 2, 40 x 3 =
    // 120 gives 30, and 128 x 8 = 1024 gives 256, which the pack clamps to 255.
    const __m128i lo = _mm_sra_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(f, zero)), count);
    const __m128i hi = _mm_sra_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(f, zero)), count);
    return _mm_packus_epi16(lo, hi);
}

// The mean of the eight neighbours of each pixel, from the stored levels,
// as a fixed tree of rounding-up averages.
inline __m128i EightNeighbourMean(const IemBlockContext& ctx) {
    const IemBlockReader at(ctx);
    // Each average rounds up, so the result can lie above the true mean: a single neighbour of 1
    // among zeros already gives 1. Regrouping the reads would change results.
    const __m128i a = _mm_avg_epu8(_mm_avg_epu8(at(-1, -1), at(-1, 0)), _mm_avg_epu8(at(-1, 1), at(0, 1)));
    const __m128i b = _mm_avg_epu8(_mm_avg_epu8(at(1, 1), at(1, 0)), _mm_avg_epu8(at(1, -1), at(0, -1)));
    return _mm_avg_epu8(a, b);
}

// Darkens uncorrected pixels that are darker than their surroundings, by a quarter of the factor
// times the difference. Level 100 with mean 140 and factor 3 loses 40 x 3 >> 2 = 30 and becomes
// 70. A return of 1 means the block was processed, not that a level changed.
template <bool kEx>
int LowerLevels(const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels, const uint8_t* t1) {
    const int level = ctx.edgeLevel;
    if (!HasTuningBytes(level)) return 0;
    const __m128i v = LoadBlock(levels);
    const uint32_t lowered = masks.uncorrected & ~SSE2EqualMask(v, 0) & 0xFFFF;
    if (lowered == 0) return 0;
    // Factors start at 0, so in the Ex form a pixel of no group loses nothing.
    alignas(16) uint8_t factors[16] = {};
    if constexpr (kEx) {
        const ObjectGroups g(ctx.typeMasks);
        SSE2StoreByteMasked16(factors, t1[kGrayIemLowerFactorGroup1 + level], lowered & g.g1);
        SSE2StoreByteMasked16(factors, t1[kGrayIemLowerFactorGroup2 + level], lowered & g.g2);
        SSE2StoreByteMasked16(factors, t1[kGrayIemLowerFactorGroup0 + level], lowered & g.g0);
    } else {
        SSE2StoreByteMasked16(factors, t1[kGrayIemLowerFactorGroup0 + level], 0xFFFF);
    }
    const __m128i darker = _mm_subs_epu8(EightNeighbourMean(ctx), v);
    const __m128i c = SaturatedProductShift(darker, LoadBlock(factors), 2);
    StoreBlock(levels, SSE2Select(SSE2ByteMask(lowered), _mm_subs_epu8(v, c), v));
    return 1;
}

// kShift 6 (2-bit) or 4 (4-bit): the cap is the kept share of the target
// value; mapped values at or below the floor leave the cap alone.
template <bool kEx, int kShift>
uint32_t Cap(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* t2, const IemBlockContext& ctx,
             const uint8_t* levels) {
    // At or below this floor the limit would have all its bits set anyway: 255 - 63 = 192, and 192
    // >> 6 = 3; likewise 240 >> 4 = 15. One more, 64, gives 191 >> 6 = 2.
    constexpr uint8_t kFloor = 0xFF >> (8 - kShift);  // 63 or 15
    const int level = ctx.edgeLevel;
    if (!HasTuningBytes(level)) return 0;
    const __m128i v = LoadBlock(levels);
    const __m128i difference = _mm_subs_epu8(LoadBlock(masks.neighbourLevels), v);
    uint32_t selected =
        masks.input & SSE2PixelMask(SSE2GreaterU8(difference, _mm_set1_epi8(static_cast<char>(t2[kGrayIemCapStep]))));
    if (selected == 0) return 0;
    alignas(16) uint8_t mapped[16];
    StoreBlock(mapped, difference);
    const ObjectGroups g(ctx.typeMasks);
    for (uint32_t rest = selected; rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        const uint32_t bit = 1u << i;
        int group = 0;
        if constexpr (kEx) {
            if (!((g.g0 | g.g1 | g.g2) & bit)) continue;  // no group: the difference stays unmapped
            group = g.g1 & bit ? 1 : g.g2 & bit ? 2 : 0;
        }
        const int select = masks.secondMap & bit ? 1 : 0;
        // The difference is the index, so each map must cover values up to 255.
        mapped[i] = t2[GrayIemTargetMap(group, level, select) + mapped[i]];
    }
    const __m128i m = LoadBlock(mapped);
    selected &= SSE2PixelMask(SSE2GreaterU8(m, _mm_set1_epi8(static_cast<char>(kFloor))));
    if (selected == 0) return 0;
    const __m128i all = _mm_set1_epi8(-1);
    __m128i y = SSE2Select(SSE2ByteMask(selected), _mm_xor_si128(m, all), all);
    if ((masks.flagged & selected) != 0) {
        const __m128i stored = SSE2LoadBorderedColumns(ctx.Row(0), ctx.x, ctx.width, 0);
        const __m128i raised = _mm_subs_epu8(v, stored);
        // The raise gives part of the cap back. With 2 bits, m = 75 leaves y = 180 and limit 2; a
        // raise of 40 at weight 8 adds 320 >> 4 = 20, and 200 >> 6 = 3. No mask is needed for
        // unselected pixels, whose 255 saturates.
        y = _mm_adds_epu8(y, SaturatedProductShift(raised, _mm_set1_epi8(static_cast<char>(t2[kGrayIemCorrectionWeight])), 4));
    }
    // SSE2 has no byte shift, so the mask clears the bits that the 16-bit shift brings in from the
    // neighbouring byte.
    const __m128i limit = _mm_and_si128(_mm_srli_epi16(y, kShift), _mm_set1_epi8(static_cast<char>(0xFF >> kShift)));
    // Joined by a bitwise AND: a full cap takes the limit as it is, and a cap of 0 stays 0.
    StoreBlock(caps, _mm_and_si128(LoadBlock(caps), limit));
    return selected;
}

}  // namespace

int SSE2MonoIemLowerLevelsEx(const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels,
                             const uint8_t* table1) {
    return LowerLevels<true>(ctx, masks, levels, table1);
}

int SSE2MonoIemLowerLevelsNo(const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels,
                             const uint8_t* table1) {
    return LowerLevels<false>(ctx, masks, levels, table1);
}

uint32_t SSE2MonoIemCap2BitEx(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels) {
    return Cap<true, 6>(caps, masks, table2, ctx, levels);
}

uint32_t SSE2MonoIemCap2BitNo(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels) {
    return Cap<false, 6>(caps, masks, table2, ctx, levels);
}

uint32_t SSE2MonoIemCap4BitEx(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels) {
    return Cap<true, 4>(caps, masks, table2, ctx, levels);
}

uint32_t SSE2MonoIemCap4BitNo(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels) {
    return Cap<false, 4>(caps, masks, table2, ctx, levels);
}

// Moves a pixel away from its neighbours' mean: a darker one down by the tuned factor, a lighter
// one up by half the difference. Level 120 over mean 100 becomes 130. A pixel below the mean stays
// below it after the first step, so its `half` is 0 and the two never combine.
int SSE2MonoIemUnsharpEx(uint32_t pixels, uint8_t* levels, const IemBlockContext& ctx, const uint8_t* table2) {
    const int level = ctx.edgeLevel;
    if (!HasTuningBytes(level)) return 0;
    const __m128i v = LoadBlock(levels);
    const __m128i mean = EightNeighbourMean(ctx);
    const __m128i factor = _mm_set1_epi8(static_cast<char>(table2[kGrayIemUnsharpFactor + level]));
    const __m128i p = _mm_subs_epu8(v, SaturatedProductShift(_mm_subs_epu8(mean, v), factor, 2));
    // max(p - mean, 0) >> 1, as bytes.
    const __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_subs_epu8(p, mean), 1), _mm_set1_epi8(0x7F));
    StoreBlock(levels, SSE2Select(SSE2ByteMask(pixels), _mm_adds_epu8(p, half), v));
    return 1;
}

// Replaces a pixel by the mean of its 4 x 4 window where table3 has a nonzero entry for the
// window's pattern. Pixels whose eight neighbours share their top five bits are left out first: 96
// and 103 count as the same, 103 and 104 do not.
uint32_t SSE2MonoIemMethod2Step(uint8_t* levels, const uint8_t* table3, uint32_t candidates,
                                const IemBlockContext& ctx) {
    const IemBlockReader at(ctx);
    const __m128i v = LoadBlock(levels);
    const __m128i top = _mm_set1_epi8(static_cast<char>(0xF8));
    const __m128i own = _mm_and_si128(v, top);
    __m128i same = _mm_set1_epi8(-1);
    static constexpr int kAround[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (const auto& d : kAround) same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_and_si128(at(d[0], d[1]), top), own));
    const uint32_t work = candidates & ~SSE2PixelMask(same) & 0xFFFF;
    if (work == 0) return 0;
    // The 4 x 4 window: lines y-2 .. y+1, columns X-2 .. X+1.
    __m128i window[16];
    for (int k = 0; k < 16; ++k) window[k] = at(k / 4 - 2, k % 4 - 2);
    auto quad = [](__m128i a, __m128i b, __m128i c, __m128i d) { return _mm_avg_epu8(_mm_avg_epu8(a, b), _mm_avg_epu8(c, d)); };
    const __m128i q1 = quad(window[0], window[1], window[2], window[3]);
    const __m128i q2 = quad(window[4], window[5], window[6], window[7]);
    // Position 10 is the pixel itself. The mean takes its current level v here, while bit 10 of
    // the pattern compares its stored level.
    const __m128i q3 = quad(window[8], window[9], v, window[11]);
    const __m128i q4 = quad(window[12], window[13], window[14], window[15]);
    const __m128i mean = _mm_avg_epu8(_mm_avg_epu8(q1, q2), _mm_avg_epu8(q3, q4));
    // Bit k of pixel i's pattern: window position k is not above the mean;
    // bits 0-7 in byte i of `low`, bits 8-15 in byte i of `high`.
    __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
    for (int k = 0; k < 8; ++k) {
        const __m128i bit = _mm_set1_epi8(static_cast<char>(1 << k));
        low = _mm_or_si128(low, _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(window[k], mean), window[k]), bit));
        high = _mm_or_si128(high, _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(window[k + 8], mean), window[k + 8]), bit));
    }
    // Interleaving puts `low` in the lower byte of each 16-bit index, so table3 needs an entry for
    // all 65536 patterns. A window with only position 10 above the mean gives 0xFBFF, an even one
    // 0xFFFF.
    alignas(16) uint16_t patterns[16];
    StoreBlock(reinterpret_cast<uint8_t*>(patterns), _mm_unpacklo_epi8(low, high));
    StoreBlock(reinterpret_cast<uint8_t*>(patterns + 8), _mm_unpackhi_epi8(low, high));
    uint32_t changed = 0;
    for (uint32_t rest = work; rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        if (table3[patterns[i]] != 0) changed |= 1u << i;
    }
    if (changed != 0) StoreBlock(levels, SSE2Select(SSE2ByteMask(changed), mean, v));
    return changed;
}

}  // namespace tvra
