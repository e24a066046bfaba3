/*
 * Checks how a pixel on an edge overrides the screened output, first as 2-bit and 4-bit level
 * codes and then as cells two rows high. In both, the difference to the lighter neighbour goes
 * through a map and becomes a value v, from which the forced code or cell follows; a difference
 * that is too small, an ineligible plane or edge level 0 leaves the output as it was. The picture
 * types below prefill the output with known bytes, so that the tests can tell a forced pixel from
 * a kept one.
 */
#include <gtest/gtest.h>

#include <climits>

#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/planar_picture.h"

namespace tvra {
namespace {

using testing::PlanarPicture;
constexpr int kPixel = PlanarPicture::kPixel;

// Plane `plane` of pixel 5 at level 40 (block level `level`), active, class
// 0x20 (lighter on the left) with its left neighbour at `left`.
void LeftEdge(PlanarPicture& p, int plane, uint8_t level, uint8_t left) {
    // The difference is taken from this block level to the neighbour in the picture: 40 beside 200
    // gives 160. The active bit is added with |=, so calls for two planes make both active at the
    // same pixel.
    p.arrays.levels[plane][kPixel] = level;
    p.At(plane, -1, 0) = left;
    p.block.activeMask[plane] |= 1u << kPixel;
    p.arrays.codes[plane][kPixel] = 0x22;
}

// The block's output pointers lead into this object's own out, so a copy would still write to the
// original; build it in place. The slots are K, C and M, in that order.
struct MultiLevelPicture : PlanarPicture {
    alignas(16) uint8_t out[3][kColorIemBlockPixels];
    explicit MultiLevelPicture(uint8_t fill) : PlanarPicture(255, 255, 255, 255) {
        for (int k = 0; k < 3; ++k) {
            std::memset(out[k], fill, sizeof out[k]);
            block.multiLevelOut[k] = out[k];
        }
    }
};

TEST(SSE2ColorIemLevelPixel, WorkedExamples) {
    struct Case {
        const char* what;
        uint8_t kMark;
        uint8_t left;  // K neighbour of the level 40
        int32_t edge;
        int code2, code4;  // -1: nothing forced
    };
    // With default tables v is 255 - d + (d >> 3), and mark 3 adds 20. For d = 160 that is 255 -
    // 160 + 20 = 115, giving 115 >> 6 = 1 in 2 bits and 115 >> 4 = 7 in 4 bits. With mark 3 it is
    // 135, giving 2 and 8.
    const Case cases[] = {
        {"dK 160", 0, 200, 1, 1, 7},
        {"dK 160, mark 3", 3, 200, 1, 2, 8},
        {"edge level 127 reads the maps of 1", 0, 200, 127, 1, 7},
        {"difference equal to byte 0", 0, 56, 1, -1, -1},
        {"difference one above byte 0", 0, 57, 1, 0, 3},
        {"edge level 0 forces nothing", 0, 200, 0, -1, -1},
        {"edge level -1 forces nothing", 0, 200, -1, -1, -1},
        {"edge level above 2 reads the maps of 2", 0, 200, INT32_MAX, 1, 7},
    };
    for (const Case& c : cases) {
        for (int bits : {2, 4}) {
            SCOPED_TRACE(::testing::Message() << c.what << ", " << bits << " bits");
            // The output starts at the highest code, 3 or 15, which no case expects to be forced.
            MultiLevelPicture p(bits == 2 ? 3 : 15);
            // K's map (group 0, edge level 1, across) gives 200 at d 16 and
            // 17: v = 255 - 200 + 2 = 57 where the difference counts.
            p.tables.table1[124 + 1024 * 6 + 256 + 16] = p.tables.table1[124 + 1024 * 6 + 256 + 17] = 200;
            // Both entries are changed so that the limit itself is tested: if d = 16 counted as
            // well, its case would force a code of 0 or 3 instead of leaving the output alone.
            p.context.edgeEnhance = c.edge;
            LeftEdge(p, kPlaneK, 40, c.left);
            p.block.correctionMarks[kPlaneK][kPixel] = c.kMark;
            const auto step = bits == 2 ? SSE2ColorIemLevelPixel2BitNo : SSE2ColorIemLevelPixel4BitEx;
            EXPECT_EQ(step(kPixel, p.context, p.block, p.dither), 1);
            const int want = bits == 2 ? c.code2 : c.code4;
            const bool forced = want >= 0;
            EXPECT_EQ(p.out[0][kPixel], forced ? want : (bits == 2 ? 3 : 15));
            EXPECT_EQ(p.block.multiLevelResult[0], forced ? 1u << kPixel : 0u);
            EXPECT_EQ(p.block.multiLevelResult[1] | p.block.multiLevelResult[2], 0u);
        }
    }
}

TEST(SSE2ColorIemLevelPixel, TheSumWrapsToItsLowByte) {
    // Shift 0: dK 132 + dM 181 = 313 counts as 57; K: v = 255 - 132 + 57.
    MultiLevelPicture p(3);
    // Without the wrap the sum of 313 would lift K to 436 and M to 387, far above the 180 and 131
    // that give code 2 for both.
    p.tables.table1[104] = 0;
    LeftEdge(p, kPlaneK, 40, 172);
    LeftEdge(p, kPlaneM, 40, 221);
    SSE2ColorIemLevelPixel2BitEx(kPixel, p.context, p.block, p.dither);
    EXPECT_EQ(p.out[0][kPixel], 180 >> 6);
    // M: 255 - 181 + 57 = 131.
    EXPECT_EQ(p.out[2][kPixel], 131 >> 6);
}

TEST(SSE2ColorIemLevelPixel, EligibilityByFlagsMarksAndStoredDifferences) {
    struct Case {
        const char* what;
        int plane;
        uint8_t mark;
        bool active;
        bool forced;
    };
    // For C, mark 1 stands in for the active bit and mark 2 rules the pixel out even when it is
    // active. K goes by its active bit alone, whatever the mark.
    const Case cases[] = {
        {"C with mark 2", kPlaneC, 2, true, false},
        {"C with mark 1, not active", kPlaneC, 1, false, true},
        {"C neither active nor marked 1", kPlaneC, 3, false, false},
        {"K with mark 1, not active", kPlaneK, 1, false, false},
        {"K with mark 2, active", kPlaneK, 2, true, true},
    };
    for (const Case& c : cases) {
        MultiLevelPicture p(3);
        LeftEdge(p, c.plane, 40, 200);
        if (!c.active) p.block.activeMask[c.plane] = 0;
        p.block.correctionMarks[c.plane][kPixel] = c.mark;
        SSE2ColorIemLevelPixel2BitNo(kPixel, p.context, p.block, p.dither);
        const int k = c.plane == kPlaneK ? 0 : c.plane;  // multi-level slots K, C, M
        EXPECT_EQ(p.block.multiLevelResult[k] != 0, c.forced) << c.what;
    }
    // A recorded difference replaces the neighbour's: 0 gives nothing.
    MultiLevelPicture stored(3);
    LeftEdge(stored, kPlaneC, 40, 200);
    stored.block.storedDeltaMaskC = 1u << kPixel;
    SSE2ColorIemLevelPixel2BitNo(kPixel, stored.context, stored.block, stored.dither);
    EXPECT_EQ(stored.block.multiLevelResult[1], 0u);
    // The recorded 160 now takes the place of the neighbour's difference: v = 255 - 160 + 20 =
    // 115, and 115 >> 6 = 1.
    stored.block.storedDeltaC[kPixel] = 160;
    SSE2ColorIemLevelPixel2BitNo(kPixel, stored.context, stored.block, stored.dither);
    EXPECT_EQ(stored.out[1][kPixel], 1);
    // A level of 0 is never forced; a flagged pixel has no difference.
    MultiLevelPicture zero(3);
    LeftEdge(zero, kPlaneK, 0, 200);
    SSE2ColorIemLevelPixel2BitNo(kPixel, zero.context, zero.block, zero.dither);
    EXPECT_EQ(zero.block.multiLevelResult[0], 0u);
    MultiLevelPicture flagged(3);
    LeftEdge(flagged, kPlaneK, 40, 200);
    flagged.arrays.flags[kPlaneK][kPixel] = 1;
    SSE2ColorIemLevelPixel2BitNo(kPixel, flagged.context, flagged.block, flagged.dither);
    EXPECT_EQ(flagged.block.multiLevelResult[0], 0u);
}

// Output cells of pixel 5 of K, C and M.
struct CellPicture : PlanarPicture {
    // One cell covers two output rows. Bi-level output has two dots per pixel in each row, so a
    // byte holds four pixels; multi-level output has a nibble per pixel, so eight bytes hold 16
    // pixels. As in the level tests, the slots are K, C and M.
    uint8_t upper[3][8], lower[3][8];
    Iem3OutputRows rows;
    CellPicture(uint8_t upperByte, uint8_t lowerByte) : PlanarPicture(255, 255, 255, 255) {
        std::memset(upper, upperByte, sizeof upper);
        std::memset(lower, lowerByte, sizeof lower);
        for (int k = 0; k < 3; ++k) {
            rows.upper[k] = upper[k];
            rows.lower[k] = lower[k];
        }
    }
};

TEST(SSE2ColorIem3Pixel, BiLevelCells) {
    // Pixel 5 owns bits 5 and 4 of byte 1 (left dot bit 5).
    struct Case {
        const char* what;
        uint8_t left;   // C neighbour of the level 60
        uint8_t mark;
        uint8_t upper, lower;          // the cell's dots as screened (left, right)
        uint8_t wantUpper, wantLower;  // after
    };
    // A set bit is a white dot, and a forced cell loses its upper left one. The limit for v
    // depends on how many dots are white: with two, 108 is already kept, while with four, 160
    // still darkens the cell. In the first case d is 190, so v = 255 - 190 + 23 = 88.
    const Case cases[] = {
        {"v 88, two white dots", 250, 0, 0b11, 0b00, 0b01, 0b00},
        {"v 108, two white dots: kept", 250, 3, 0b11, 0b00, 0b11, 0b00},
        {"v 160, four white dots", 168, 0, 0b11, 0b11, 0b01, 0b11},
        {"v 204, four white dots: kept", 108, 0, 0b11, 0b11, 0b11, 0b11},
        {"no white dot: kept", 250, 0, 0b00, 0b00, 0b00, 0b00},
        {"difference equal to byte 0: kept", 76, 0, 0b11, 0b11, 0b11, 0b11},
    };
    for (const Case& c : cases) {
        for (bool objects : {false, true}) {
            SCOPED_TRACE(c.what);
            // Shifting by 4 puts the dots on bits 5 and 4. The constructor repeats the byte along
            // the row, so byte 0 holds the same dots for pixel 1 and shows whether a neighbour is
            // hit.
            CellPicture p(static_cast<uint8_t>(c.upper << 4), static_cast<uint8_t>(c.lower << 4));
            LeftEdge(p, kPlaneC, 60, c.left);
            p.block.correctionMarks[kPlaneC][kPixel] = c.mark;
            const auto step = objects ? SSE2ColorIem3PixelBiEx : SSE2ColorIem3PixelBiNo;
            EXPECT_EQ(step(kPixel, p.block, p.dither, p.context, p.rows), 1);
            EXPECT_EQ(p.upper[1][1], c.wantUpper << 4);
            EXPECT_EQ(p.lower[1][1], c.wantLower << 4);
            EXPECT_EQ(p.upper[1][0], c.upper << 4);  // other pixels untouched
            EXPECT_EQ(p.upper[0][1], c.upper << 4);  // K and M untouched
            EXPECT_EQ(p.upper[2][1], c.upper << 4);
        }
    }
}

TEST(SSE2ColorIem3Pixel, MultiLevelCells) {
    // v 88: pattern 4, upper nibble 4 and lower 3; pixel 5 is the low nibble
    // of byte 2. v 255 (C 0 beside 255, clamped): pattern 11.
    CellPicture p(0xFF, 0xFF);
    LeftEdge(p, kPlaneC, 60, 250);
    SSE2ColorIem3PixelMultiNo(kPixel, p.block, p.dither, p.context, p.rows);
    // The high nibble belongs to pixel 4 and has to keep its 0xF.
    EXPECT_EQ(p.upper[1][2], 0xF4);
    EXPECT_EQ(p.lower[1][2], 0xF3);

    CellPicture high(0xFF, 0xFF);
    LeftEdge(high, kPlaneM, 60, 250);
    // Without the mark v would be 88 as above; adding 200 gives 288, which is clamped to 255. The
    // upper nibble of that pattern equals the prefilled 0xF, so only the lower row shows that the
    // cell was written.
    high.tables.table1[115] = 200;  // mark 3 of M pushes v past 255
    high.block.correctionMarks[kPlaneM][kPixel] = 3;
    SSE2ColorIem3PixelMultiEx(kPixel, high.block, high.dither, high.context, high.rows);
    EXPECT_EQ(high.upper[2][2], 0xFF);
    EXPECT_EQ(high.lower[2][2], 0xFB);

    // Edge level 0 keeps every cell.
    CellPicture none(0xFF, 0xFF);
    // Apart from the edge level this is the first picture again, which would give 0xF4 if the cell
    // were handled.
    none.context.edgeEnhance = 0;
    LeftEdge(none, kPlaneC, 60, 250);
    SSE2ColorIem3PixelMultiNo(kPixel, none.block, none.dither, none.context, none.rows);
    EXPECT_EQ(none.upper[1][2], 0xFF);
}

}  // namespace
}  // namespace tvra
