#include <gtest/gtest.h>

#include <cstring>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"

namespace tvra {
namespace {

// Plane K alone (the others disabled): 5 lines around pixel 5 of a block,
// everything at `ground` unless set.
struct OnePlane {
    uint8_t lines[5][kColorIemBlockPixels + 6];
    IemTables tables;
    CSSE2BiLevelColorDitherNoObj dither;
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays{};

    explicit OnePlane(uint8_t ground) {
        std::memset(lines, ground, sizeof lines);
        SetDefaultIemTables(&tables);
        dither.PointTo(tables);
        for (int dy = -2; dy <= 2; ++dy) {
            for (int s = 0; s < kColorIemPlanes; ++s) context.rows[kColorIemCentreLine + dy][s] = lines[dy + 2] + 3;
        }
        for (int p = 1; p < kColorIemPlanes; ++p) context.planeDisabled[p] = 1;
        for (int p = 0; p < kColorIemPlanes; ++p) {
            std::memset(arrays.levels[p], 0xFF, kColorIemBlockPixels);
            block.levels[p] = arrays.levels[p];
            context.patternCodes[p] = arrays.codes[p];
            block.pixelFlags[p] = arrays.flags[p];
        }
    }
    uint8_t& At(int dx, int dy) { return lines[dy + 2][3 + 5 + dx]; }
};

struct CodeCase {
    const char* what;
    uint8_t ground, centre;
    int left, right, below, above;  // -1: ground
    int leftDiagonals, rightDiagonals;  // -1: ground
    uint8_t code, flag;
};

const CodeCase kCodeCases[] = {
    {"lighter by 15 is similar", 100, 100, 115, -1, -1, -1, -1, -1, 0x00, 0},
    // Lighter on the left with light diagonals on the left only: a dark side.
    {"lighter by 16 on the left", 100, 100, 116, -1, -1, -1, 255, -1, 0x22, 0},
    // With light diagonals on both sides the group rule makes it a line.
    {"lighter on the left, light all round", 100, 100, 116, -1, -1, -1, 255, 255, 0xA3, 0},
    {"darker by 23 is similar", 100, 100, -1, 77, -1, -1, -1, -1, 0x00, 0},
    {"darker by 24 on the right", 100, 100, -1, 76, -1, -1, 255, 255, 0x24, 0},
    {"isolated dot", 255, 0, -1, -1, -1, -1, 255, 255, 0x13, 0},
    {"all four darker is flat", 0, 255, -1, -1, -1, -1, -1, -1, 0x00, 0},
    // Lighter above only (N = 39) with dark diagonals: flattened and flagged.
    {"lighter above, dark diagonals", 50, 50, -1, -1, -1, 255, 50, 50, 0x00, 1},
};

TEST(SSE2ColorIemPatternCodes, CodesOfOnePixel) {
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE(c.what);
        OnePlane k(c.ground);
        k.At(0, 0) = c.centre;
        if (c.left >= 0) k.At(-1, 0) = static_cast<uint8_t>(c.left);
        if (c.right >= 0) k.At(1, 0) = static_cast<uint8_t>(c.right);
        if (c.below >= 0) k.At(0, 1) = static_cast<uint8_t>(c.below);
        if (c.above >= 0) k.At(0, -1) = static_cast<uint8_t>(c.above);
        for (int dy : {-1, 1}) {
            if (c.leftDiagonals >= 0) k.At(-1, dy) = static_cast<uint8_t>(c.leftDiagonals);
            if (c.rightDiagonals >= 0) k.At(1, dy) = static_cast<uint8_t>(c.rightDiagonals);
        }
        k.block.edgeMask = 1u << 5;
        SSE2ColorIemPatternCodes(k.context, k.dither, k.block);
        EXPECT_EQ(k.arrays.codes[kPlaneK][5], c.code);
        EXPECT_EQ(k.arrays.flags[kPlaneK][5], c.flag);
        const bool edge = c.code != 0;
        EXPECT_EQ(k.block.pass1Mask, edge ? 1u << 5 : 0u);
    }
}

TEST(SSE2ColorIemSetupBlock, NibblesDecideFlatness) {
    // 0x40 beside 0x4F is flat; 0x3F beside 0x40 is an edge.
    for (uint8_t neighbour : {uint8_t{0x4F}, uint8_t{0x3F}}) {
        OnePlane k(0x40);
        k.At(1, 0) = neighbour;
        k.tables.table1[28] = 255;  // no K level counts as little black
        const uint32_t s = SSE2ColorIemSetupBlockNo(k.context, k.dither, k.block);
        EXPECT_EQ(s, 0xFFFFu);
        // The odd pixel is 6: pixels 5 and 7 see it at distance 1, pixels 4
        // and 8 at distance 2.
        EXPECT_EQ(k.block.edgeMask, neighbour == 0x4F ? 0u : 0x01F0u) << int{neighbour};
    }
}

TEST(SSE2ColorIemSetupBlock, BlankBlocksAreSkipped) {
    OnePlane white(255);
    EXPECT_EQ(SSE2ColorIemSetupBlockNo(white.context, white.dither, white.block), 0u);
    EXPECT_EQ(white.context.objectTypeMask[0], 0xFFFFu);

    // Only the disabled plane carries colour: blank as well.
    OnePlane onlyDisabled(255);
    std::memset(onlyDisabled.lines, 0, sizeof onlyDisabled.lines);
    onlyDisabled.context.planeDisabled[kPlaneK] = 1;
    for (int dy = -2; dy <= 2; ++dy) {
        onlyDisabled.context.rows[kColorIemCentreLine + dy][RowSlot(kPlaneC)] = white.lines[dy + 2] + 3;
    }
    onlyDisabled.context.planeDisabled[kPlaneC] = 0;
    EXPECT_EQ(SSE2ColorIemSetupBlockNo(onlyDisabled.context, onlyDisabled.dither, onlyDisabled.block), 0u);
    EXPECT_EQ(onlyDisabled.arrays.levels[kPlaneK][0], 0xFF);

    // Object type 0x3F everywhere: nothing is copied.
    OnePlane blank(9);
    uint8_t objects[kColorIemBlockPixels];
    std::memset(objects, 0xBF, sizeof objects);
    blank.context.objectRows[kColorIemCentreLine] = objects;
    EXPECT_EQ(SSE2ColorIemSetupBlockEx(blank.context, blank.dither, blank.block), 0u);
    EXPECT_EQ(blank.arrays.levels[kPlaneK][0], 0xFF);
    EXPECT_EQ(blank.block.edgeMask, 0u);
}

}  // namespace
}  // namespace tvra
