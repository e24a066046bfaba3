#include <gtest/gtest.h>

#include <random>

#include "halftone_simd/gray_iem/gray_iem_block_fixture.h"
#include "halftone_simd/gray_iem/gray_iem_reference.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_correct.h"

namespace tvra::test {
namespace {

struct Corrected {
    uint32_t flagged;
    IemBlockMasks masks;
    std::array<uint8_t, 16> levels;
};

// Classifies the block as the kernels do, then corrects it with the SSE2 step
// and with the model; both must agree on levels and masks.
Corrected Correct(bool ex, GrayBlock& b, uint32_t input) {
    const IemBlockContext ctx = b.Context();
    IemBlockMasks masks = b.Masks();
    masks.input = input;
    const uint32_t correct =
        (ex ? &SSE2MonoIemClassifyEx : &SSE2MonoIemClassifyNo)(b.tables.table2.data(), ctx, b.levels.data(), &masks);
    masks.input = correct;
    IemBlockMasks model = masks;
    alignas(16) std::array<uint8_t, 16> modelLevels = b.levels;
    Corrected got{};
    got.flagged = (ex ? &SSE2MonoIemCorrectBlockEx : &SSE2MonoIemCorrectBlockNo)(
        b.levels.data(), masks, IemCorrectionParams(b.tables.table2.data(), ctx.edgeLevel), ctx);
    const uint32_t want = reference::GrayCorrect(ex, modelLevels.data(), model, b.tables.table2.data(), ctx);
    EXPECT_EQ(got.flagged, want);
    EXPECT_TRUE(SameMasks(masks, model));
    EXPECT_EQ(b.levels, modelLevels);
    got.masks = masks;
    got.levels = b.levels;
    return got;
}

TEST(SSE2GrayCorrect, MatchesThePerPixelModelOnRandomBlocks) {
    std::mt19937 rng(2506);
    int flaggedBlocks = 0;
    for (int round = 0; round < 6000; ++round) {
        GrayBlock b(1 + static_cast<int32_t>(rng() % 48));
        b.Randomise(rng);
        if (rng() % 3 == 0) b.RandomTable2(rng);  // large raises, e = 0 strengths, other flags
        for (int i = 0; i < 16; ++i) b.codes[i] = IemPatternCodeTable[rng() % kIemPatternCount];
        flaggedBlocks += Correct(rng() % 2 == 0, b, 0xFFFF).flagged != 0;
    }
    EXPECT_GT(flaggedBlocks, 300);
}

// A class-0x30 pixel (right neighbour across) at column 4 of a flat block
// of level P: right of it N1, N2, N3.
GrayBlock RightGap(int p, int n1, int n2, int n3, int edgeLevel) {
    GrayBlock b(32, static_cast<uint8_t>(p));
    b.edgeLevel = edgeLevel;
    b.codes[4] = 0x35;
    b.At(0, 5) = static_cast<uint8_t>(n1);
    b.At(0, 6) = static_cast<uint8_t>(n2);
    b.At(0, 7) = static_cast<uint8_t>(n3);
    b.At(0, 2) = static_cast<uint8_t>(p);  // far side of the classification's step test
    b.LevelsFromLine();
    return b;
}

TEST(SSE2GrayCorrect, RaisesAndMatchesAsTheBuiltInTableSays) {
    struct Case {
        const char* what;
        int p, n1, n2, n3, edgeLevel;
        bool matched, flagged;
        int level;  // after the raise
    };
    const Case cases[] = {
        // One-pixel gap: target 255, difference 10; strength 100 (normal), 150 (maximum).
        {"one-pixel gap, normal", 60, 255, 50, 50, 1, true, true, 120},
        {"one-pixel gap, maximum", 60, 255, 50, 50, 2, true, true, 151},
        // a = 150, b = 40: q = 36 (strength 100), d = 33.
        {"one-pixel gap, N1 240 N2 100", 90, 240, 100, 100, 1, true, true, 123},
        // Strength 60: q = 21, d = 19.
        {"two-pixel gap: flags 0x3A hold class 0x30", 90, 240, 240, 100, 1, true, true, 109},
        {"no step from N2 to N1, N1 differs from N2", 90, 240, 235, 100, 1, false, false, 90},
        // Edge level 0: light floor 0, so a target below the level is reachable.
        {"target not above the level", 160, 150, 100, 100, 0, true, true, 160},
    };
    for (const Case& c : cases) {
        GrayBlock b = RightGap(c.p, c.n1, c.n2, c.n3, c.edgeLevel);
        const Corrected r = Correct(false, b, 0xFFFF);
        EXPECT_EQ((r.masks.active ^ r.masks.uncorrected) >> 4 & 1, c.matched ? 1u : 0u) << c.what;
        EXPECT_EQ(r.masks.flagged >> 4 & 1, c.flagged ? 1u : 0u) << c.what;
        EXPECT_EQ(r.levels[4], c.level) << c.what;
    }
}

TEST(SSE2GrayCorrect, MatchWithoutWriteFlagAndCornerWithoutStepEdge) {
    // Class 0x20 (left across) beside a two-pixel light gap: flags 0x3A lack
    // bit 0x01, so the pixel is matched but keeps its level.
    GrayBlock left(32, 90);
    left.codes[8] = 0x22;
    left.At(0, 7) = left.At(0, 6) = 240;
    left.At(0, 5) = 100;
    left.At(0, 10) = 90;
    left.LevelsFromLine();
    Corrected r = Correct(false, left, 0xFFFF);
    EXPECT_EQ(r.masks.active >> 8 & 1, 1u);
    EXPECT_EQ(r.masks.uncorrected >> 8 & 1, 0u);
    EXPECT_EQ(r.masks.flagged, 0u);
    EXPECT_EQ(r.levels[8], 90);

    // Class 0x60 with a horizontal one-pixel gap: with the far pixel two
    // columns left near P the step-edge bit is set and the pixel raised;
    // without it nothing matches (the vertical part is not tried).
    for (const bool stepEdge : {true, false}) {
        GrayBlock corner(32, 60);
        corner.codes[4] = 0x65;
        corner.At(0, 5) = 255;
        corner.At(0, 6) = 50;
        corner.At(1, 4) = corner.At(2, 4) = 255;  // a vertical gap that would match
        corner.At(3, 4) = 50;
        corner.At(0, 2) = stepEdge ? 60 : 200;
        corner.LevelsFromLine();
        r = Correct(false, corner, 0xFFFF);
        EXPECT_EQ(r.masks.stepEdge >> 4 & 1, stepEdge ? 1u : 0u);
        EXPECT_EQ(r.masks.flagged >> 4 & 1, stepEdge ? 1u : 0u);
        EXPECT_EQ(r.levels[4] > 60, stepEdge);
    }

    // Ex: an object byte 0x37, 0x77, 0xB7 or 0xF7 across is of type 0x37 alike.
    for (const uint8_t object : {0x37, 0x77, 0xB7, 0xF7}) {
        GrayBlock b = RightGap(90, 240, 235, 100, 1);
        b.ObjectAt(0, 5) = object;
        r = Correct(true, b, 0xFFFF);
        EXPECT_EQ(r.masks.flagged >> 4 & 1, 1u) << int(object);
    }
    GrayBlock none;
    EXPECT_EQ(Correct(true, none, 0).flagged, 0u);
}

}  // namespace
}  // namespace tvra::test
