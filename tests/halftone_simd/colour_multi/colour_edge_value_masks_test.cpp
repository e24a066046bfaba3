// The value masks of the level step as the screening frame applies them to
// an edge block: each screened value ANDed bit by bit with its mask, not
// bounded by it.
#include <gtest/gtest.h>

#include <random>

#include "halftone_simd/colour_multi/colour_edge_fixture.h"
#include "halftone_simd/colour_multi/colour_screen_frame.h"

namespace tvra {
namespace {

using testing::EdgeInput;
using testing::EdgeOutput;
using testing::EdgeScreens;
using testing::ShapeOf;

// The result is the value ANDed with the mask. Most useful are pairs where a bound would give
// something else: 9 under mask 6 is 1001 AND 0110 = 0, where the smaller of the two would be 6.
struct MaskCase {
    int value;  // as screened
    uint8_t mask;
    int result;
};

// Hands the frame fixed levels and K value masks for every block.
struct MaskHook {
    // Both point to 16 entries owned by the caller, which must outlive the frame run.
    const uint8_t* levels;
    const uint8_t* masks;
    bool TakesLine(uint8_t) const { return true; }
    void StartLine(int32_t) {}
    bool BeforeBlock(ColourBlock& b) {
        // All four planes get the same levels, but only K gets masks, and only K is read back.
        for (auto& l : b.levels) l = levels;
        b.valueMasks[kPlaneK] = masks;
        return true;
    }
    void AfterBlock(const ColourBlock&, const ColourBlockOutput&) {}
};

// Screens a single block of 16 pixels on one line, one case per pixel from the left, so there is
// room for 16 cases at most.
template <ColourShape kShape>
void ExpectMaskedValues(reference::EdgeFamily family, const std::vector<MaskCase>& cases) {
    std::mt19937 rng(3);
    const testing::EdgeShape shape = ShapeOf(family);
    EdgeInput in(rng, 16, 1, 0, 0, 0);
    EdgeOutput out(shape, 16, 1, 0);
    EdgeScreens screens(rng, shape.thresholds, 16, nullptr);
    // Thresholds 16k + 8 for level k in every column: a level 16v + 8
    // reaches v + 1 of them.
    for (auto& s : screens.screens) {
        // The rows of one cell line's levels follow each other, so r % levels is the level number.
        // Three levels get thresholds 8, 24 and 40.
        for (int32_t r = 0; r < s.cellHeight * s.levels; ++r) {
            std::memset(s.thresholds.get() + r * s.rowStride, 16 * (r % s.levels) + 8, s.rowStride);
        }
    }
    alignas(16) uint8_t levels[16];
    alignas(16) uint8_t masks[16];
    // Pixels without a case stay at level 0, below the lowest threshold, with a mask that lets
    // everything through.
    std::memset(levels, 0, sizeof levels);
    std::memset(masks, 0xFF, sizeof masks);
    for (size_t i = 0; i < cases.size(); ++i) {
        // The inverse of the thresholds: value 3 becomes level 40, which reaches 8, 24 and 40.
        // Values must be 1 or more, as 0 would wrap to level 248 and reach every threshold.
        levels[i] = static_cast<uint8_t>(16 * (cases[i].value - 1) + 8);
        masks[i] = cases[i].mask;
    }
    HalftoneSettings settings;
    ColourScreenBand band;
    ASSERT_TRUE(PrepareColourScreenBand(kShape, ColourObjectRule::kNone, out.d, in.d, settings, screens.set, nullptr,
                                        band));
    MaskHook hook{levels, masks};
    ASSERT_EQ((RunColourFrame<kShape, ColourObjectRule::kNone, false>(band, hook)), 1);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Fields are packed from the high bit down. For 2-bit pixel 1 the bit offset is 2, so byte
        // 0 is shifted right by 8 - 2 - 2 = 4 before the mask.
        const int bit = static_cast<int>(i) * shape.bits;
        const int got = out.Line(kPlaneK, 0)[bit / 8] >> (8 - shape.bits - bit % 8) & ((1 << shape.bits) - 1);
        EXPECT_EQ(got, cases[i].result) << "value " << cases[i].value << " mask " << int{cases[i].mask};
    }
}

// The case 2 under mask 1 tells the two readings apart: 10 AND 01 is 0, a bound would leave 1.
TEST(ColourEdgeValueMasks, TwoBitValuesAreANDedWithTheirMasks) {
    ExpectMaskedValues<kColourSame2BitShape>(reference::EdgeFamily::kSame2Bit, {{3, 1, 1},
                                                                                {2, 1, 0},
                                                                                {3, 3, 3},
                                                                                {1, 2, 0},
                                                                                {2, 2, 2},
                                                                                {3, 0, 0}});
}

// 12 under mask 10 gives 1100 AND 1010 = 8, a value that is neither the screened value nor the
// mask.
TEST(ColourEdgeValueMasks, FourBitValuesAreANDedWithTheirMasks) {
    ExpectMaskedValues<kColour4BitShape>(reference::EdgeFamily::kFourBit, {{9, 6, 0},
                                                                           {12, 10, 8},
                                                                           {15, 14, 14},
                                                                           {5, 15, 5},
                                                                           {7, 0, 0},
                                                                           {14, 6, 6}});
}

}  // namespace
}  // namespace tvra
