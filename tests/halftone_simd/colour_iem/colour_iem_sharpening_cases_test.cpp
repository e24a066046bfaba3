#include <gtest/gtest.h>

#include <cstring>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"

namespace tvra {
namespace {

// A block whose levels are `level`, every pixel active and untouched, on
// input lines that read `average` everywhere except pixel 7 of the current
// line, which reads `input`: pixel 7's neighbours all read `average`.
struct FlatSurround {
    uint8_t lines[3][kColorIemBlockPixels + 6];
    IemTables tables;
    CSSE2BiLevelColorDitherNoObj dither;
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays{};

    FlatSurround(uint8_t average, uint8_t level, uint8_t input) {
        std::memset(lines, average, sizeof lines);
        lines[1][3 + 7] = input;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int s = 0; s < kColorIemPlanes; ++s) context.rows[kColorIemCentreLine + dy][s] = lines[dy + 1] + 3;
        }
        dither.PointTo(tables);
        for (int p = 0; p < kColorIemPlanes; ++p) {
            std::memset(arrays.levels[p], level, kColorIemBlockPixels);
            block.levels[p] = arrays.levels[p];
            block.pixelFlags[p] = arrays.flags[p];
            block.activeMask[p] = 0xFFFF;
        }
        block.edgeMask = 0xFFFF;
        context.edgeEnhance = 1;
        context.objectTypeMask[1] = 0xFFFF;  // object type 0x3E
    }
};

struct SharpenCase {
    uint8_t weight, level, average, want;
};
// The sharpening's own examples: weights in quarters, products unsigned,
// the level held at 0; lighter pixels keep theirs.
const SharpenCase kSharpenCases[] = {
    {6, 100, 160, 10}, {10, 40, 240, 0}, {200, 250, 252, 150}, {200, 50, 250, 0},
    {255, 0, 255, 0},  {6, 160, 100, 160}, {6, 120, 120, 120}, {255, 254, 255, 191},
};

TEST(SSE2ColorIemSharpening, WorkedExamples) {
    for (const SharpenCase& c : kSharpenCases) {
        SCOPED_TRACE(::testing::Message() << int{c.weight} << " " << int{c.level} << " " << int{c.average});
        // Without object plane, every pixel takes the 0x3E weight, byte
        // 96 + 2 x (C 0, M 1, Y 2, K 3) for edge level 1.
        FlatSurround all(c.average, c.level, c.average);
        for (int r = 0; r < 4; ++r) all.tables.table1[96 + 2 * r] = c.weight;
        EXPECT_EQ(SSE2ColorIemWriteBackNo(all.context, all.block, all.dither), 1);
        for (int p = 0; p < kColorIemPlanes; ++p) EXPECT_EQ(all.arrays.levels[p][7], c.want) << p;

        // The method-3 Y step darkens from the input level alike.
        FlatSurround y(c.average, 33, c.level);
        y.tables.table1[107] = c.weight;
        EXPECT_EQ(SSE2ColorIemMethod3Step(y.block, y.dither, y.context, 1u << 7), 1);
        EXPECT_EQ(y.arrays.levels[kPlaneY][7], c.want);
        EXPECT_EQ(y.arrays.levels[kPlaneY][6], 33);
    }
}

TEST(SSE2ColorIemSharpening, MethodThreeObjectStepLightensByHalf) {
    struct Case {
        uint8_t factor, level, average, want;
    };
    const Case cases[] = {{0, 200, 180, 210}, {6, 250, 100, 255}, {6, 100, 160, 10}, {6, 120, 120, 120}};
    for (const Case& c : cases) {
        FlatSurround s(c.average, c.level, c.average);
        for (int r = 0; r < 4; ++r) s.tables.table1[96 + 2 * r] = c.factor;
        EXPECT_EQ(SSE2ColorIemMethod3StepEx(s.context, s.dither, s.block), 1);
        EXPECT_EQ(s.arrays.levels[kPlaneK][15], c.want) << int{c.level};
    }
}

TEST(SSE2ColorIemSharpening, EdgeLevelsOutsideTheWeightsReadInsideThem) {
    // 127 reads the weights of 1, larger values those of 2, negative ones
    // the bytes below those of 1.
    struct Case {
        int32_t edge;
        int weightByte;
    };
    const Case cases[] = {{1, 96}, {127, 96}, {2, 97}, {3, 97}, {INT32_MAX, 97}, {0, 95}, {-1, 95}};
    for (const Case& c : cases) {
        FlatSurround s(160, 100, 160);
        s.context.edgeEnhance = c.edge;
        s.tables.table1[c.weightByte] = 6;
        SSE2ColorIemWriteBackNo(s.context, s.block, s.dither);
        EXPECT_EQ(s.arrays.levels[kPlaneC][0], 10) << c.edge;
    }
}

TEST(SSE2ColorIemSharpening, MarkedFlaggedAndDisabledPixelsKeepTheirLevels) {
    FlatSurround s(160, 100, 160);
    for (int r = 0; r < 4; ++r) s.tables.table1[96 + 2 * r] = 6;
    s.block.correctionMarks[kPlaneC][3] = 2;
    s.arrays.flags[kPlaneC][4] = 1;
    s.block.activeMask[kPlaneC] &= ~(1u << 5);
    s.context.planeDisabled[kPlaneM] = 1;
    SSE2ColorIemWriteBackNo(s.context, s.block, s.dither);
    const uint8_t* c = s.arrays.levels[kPlaneC];
    EXPECT_EQ(c[2], 10);
    EXPECT_EQ(c[3], 100);
    EXPECT_EQ(c[4], 100);
    EXPECT_EQ(c[5], 100);
    EXPECT_EQ(s.arrays.levels[kPlaneM][0], 100);
    // The built-in table leaves Y to its own weights, which are 0.
    FlatSurround builtIn(160, 100, 160);
    SetDefaultIemTables(&builtIn.tables);
    EXPECT_EQ(SSE2ColorIemWriteBackMultiNo(builtIn.context, builtIn.dither, builtIn.block), 0);
    EXPECT_EQ(SSE2ColorIemMethod3Step(builtIn.block, builtIn.dither, builtIn.context, 0xFFFF), 0);
    EXPECT_EQ(builtIn.arrays.levels[kPlaneY][0], 100);
}

}  // namespace
}  // namespace tvra
