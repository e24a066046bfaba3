/*
 * Darkens pixels in block.levels whose eight neighbours are lighter on average. One template
 * serves four entries: it builds a pixel selection per plane, drops pixels that carry a flag or
 * correction mark, chooses a weight for the rest and stores the sharpened levels back. The
 * averages are read through the context, while the level being darkened is the one already in the
 * block, so earlier corrections to it are kept.
 */
#include <emmintrin.h>

#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"
#include "halftone_simd/colour_iem/sse2_level_sharpening.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

namespace {

// Object groups of the sharpening weights: alternate-screen types, the
// three types of group 1, and 0x3E.
uint32_t GroupPixels(const ColorIemContext& context, int group) {
    const uint32_t* t = context.objectTypeMask;
    switch (group) {
        case 0: return t[2] | t[4];
        case 1: return t[3] | t[5] | t[6];
        default: return t[1];
    }
}

// Indexed by object group, so the order is rotated: group 2, which also supplies the weight when
// objects are ignored, takes choice 0.
constexpr int kYellowWeight[3] = {kT1YellowChoice1, kT1YellowChoice2, kT1YellowChoice0};

// kAllPlanes: all four colorants with the weights by group and colorant;
// else Y alone with its own three. kObject: weights by object group; else
// the weight of group 2 for every pixel.
template <bool kObject, bool kAllPlanes>
int32_t WriteBack(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    const uint8_t* t1 = dither.iemTable1;
    const int e = IemTableEdgeLevel(context.edgeEnhance);
    if (!kAllPlanes) {
        if (block.activeMask[kPlaneY] == 0) return 0;
        // A zero weight would leave every level as it is, so the block is reported as not worked.
        if (!kObject && t1[kYellowWeight[2]] == 0) return 0;
    }
    int32_t worked = 0;
    const int firstPlane = kAllPlanes ? kPlaneK : kPlaneY;
    for (int p = firstPlane; p < kColorIemPlanes; ++p) {
        if (kAllPlanes && (context.planeDisabled[p] != 0 || block.activeMask[p] == 0)) continue;
        // The all-plane table advances 8 bytes per group and 2 per row slot, with e added last.
        auto weightOf = [&](int group) {
            return kAllPlanes ? t1[kT1DarkenClass1 + 8 * group + 2 * RowSlot(p) + e] : t1[kYellowWeight[group]];
        };
        uint32_t selection = block.activeMask[p];
        if (!kAllPlanes && kObject) {
            uint32_t weighted = 0;
            for (int g = 0; g < 3; ++g) {
                if (weightOf(g) != 0) weighted |= GroupPixels(context, g);
            }
            selection &= weighted;
        } else if (!kAllPlanes) {
            // Without objects the active mask only decides whether the Y block is handled at all;
            // once it is, inactive pixels are sharpened too.
            selection = 0xFFFF;
        }
        selection &= SSE2UntouchedPixels(block, p);
        if (selection == 0) continue;
        worked = 1;
        __m128i weights = _mm_setzero_si128();
        // Selected pixels in none of the groups keep weight 0 and so their level.
        if (kObject) {
            for (int g = 0; g < 3; ++g) {
                weights = SSE2Select(SSE2ByteMask(GroupPixels(context, g) & selection),
                                     _mm_set1_epi8(static_cast<char>(weightOf(g))), weights);
            }
        } else {
            weights = _mm_set1_epi8(static_cast<char>(weightOf(2)));
        }
        __m128i* levels = reinterpret_cast<__m128i*>(block.levels[p]);
        const __m128i level = _mm_load_si128(levels);
        // With level 100, average 120 and weight 2, the amount is (20 x 2) >> 2 = 10 and the
        // result 90; an average at or below the level changes nothing.
        const __m128i sharpened = SSE2SharpenDarker(level, SSE2NeighbourAverage(context, p), weights);
        _mm_store_si128(levels, SSE2Select(SSE2ByteMask(selection), sharpened, level));
    }
    return worked;
}

}  // namespace

int32_t SSE2ColorIemWriteBackEx(ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither) {
    return WriteBack<true, true>(context, dither, block);
}
int32_t SSE2ColorIemWriteBackNo(ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither) {
    return WriteBack<false, true>(context, dither, block);
}
int32_t SSE2ColorIemWriteBackMultiEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    return WriteBack<true, false>(context, dither, block);
}
int32_t SSE2ColorIemWriteBackMultiNo(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block) {
    return WriteBack<false, false>(context, dither, block);
}

}  // namespace tvra
