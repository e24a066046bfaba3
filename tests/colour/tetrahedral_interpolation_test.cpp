/*
 * Checks the conversion of 8-bit RGB through a colour table by tetrahedral interpolation, where
 * the high four bits of a component pick the cell and the low four are the fraction inside it. The
 * generic routine is held first to Little CMS and to results worked out by hand. It then serves as
 * the reference for the fast CMYK form, while the four-pixel form is measured against the
 * one-pixel form that takes packed cell words. Random tables and colours come from fixed seeds, so
 * a failing colour turns up again on the next run.
 */
#include "colour/tetrahedral_interpolation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "colour/lut_slot.h"
#include "colour_fixtures.h"
#include "lcms_reference.h"

namespace tvra {
namespace {

TEST(TetrahedralInterpolation, AgreesWithLittleCmsWithinOneLevelAndExactlyAtNodes) {
    for (int channels : {3, 4}) {
        LutSlot slot;
        if (channels == 4) test::FillRandomCmykSlot(slot, 7);
        else test::FillRandomRgbSlot(slot, 7);
        const test::LcmsTableTransform judge(slot.data.get(), channels, false);
        ASSERT_TRUE(judge.Valid());

        std::mt19937 rng(11);
        constexpr int kPixels = 20000;
        std::vector<uint8_t> rgb(3 * kPixels), expected(channels * kPixels);
        for (auto& v : rgb) v = static_cast<uint8_t>(rng());
        // The grid nodes below 255 on every axis come first.
        for (int n = 0; n < 16 * 16 * 16; ++n) {
            // Counts n in base 16, one digit per axis: n = 291 is 1, 2, 3 and gives the colour 16,
            // 32, 48. The largest component is 240, so the fractions are all 0.
            rgb[3 * n] = static_cast<uint8_t>(16 * (n / 256));
            rgb[3 * n + 1] = static_cast<uint8_t>(16 * ((n / 16) % 16));
            rgb[3 * n + 2] = static_cast<uint8_t>(16 * (n % 16));
        }
        judge.Run(rgb.data(), expected.data(), kPixels);

        int worst = 0;
        for (int p = 0; p < kPixels; ++p) {
            uint8_t out[4];
            InterpolateTetrahedral(slot, &rgb[3 * p], out);
            for (int c = 0; c < channels; ++c) {
                const int diff = std::abs(out[c] - expected[channels * p + c]);
                // The first 4096 pixels are the nodes written above, where no rounding can excuse
                // a difference; the random rest may be off by one level.
                if (p < 4096) {
                    ASSERT_EQ(diff, 0) << "node " << p << " channel " << c;
                }
                worst = std::max(worst, diff);
            }
        }
        EXPECT_LE(worst, 1) << channels << " channels";
    }
}

TEST(TetrahedralInterpolation, NodesAreReturnedExactly) {
    LutSlot slot;
    test::FillRandomCmykSlot(slot, 3);
    for (int i = 0; i < 16; ++i) {
        for (int j = 0; j < 16; j += 5) {
            for (int k = 0; k < 16; k += 3) {
                const uint8_t in[3] = {uint8_t(16 * i), uint8_t(16 * j), uint8_t(16 * k)};
                uint8_t out[4];
                InterpolateTetrahedral(slot, in, out);
                // A node takes 4 bytes and an axis has 17 nodes, which gives steps of 4, 17 * 4 =
                // 68 and 17 * 68 = 1156 for blue, green and red.
                EXPECT_EQ(0, std::memcmp(out, &slot.data[i * 1156 + j * 68 + k * 4], 4));
            }
        }
    }
}

// A table whose node (i, j, k) holds the same value v0 everywhere except the
// far corner of cell (15, 15, 15), which holds `far`.
struct CornerCase {
    int v0, far, expected;
};

TEST(TetrahedralInterpolation, TopCellRoundsUpInSixteenthsAndClamps) {
    const CornerCase cases[] = {
        {100, 101, 101},  // a rise of 1 is reached
        {100, 115, 115},  // a rise of 15 is reached
        {100, 116, 115},  // a rise of 16 gives 15
        {100, 99, 100},   // a fall of 1 leaves the base
        {0, 0, 0},
        {250, 255, 255},
    };
    for (const CornerCase& c : cases) {
        LutSlot slot;
        slot.Reset(4);
        slot.data = AllocateAlignedBytes(kCmykLutBytes);
        std::memset(slot.data.get(), c.v0, kCmykLutBytes);
        // The last node of the table is the far corner of the top cell.
        std::memset(&slot.data[kCmykLutBytes - 4], c.far, 4);
        // 255 is cell 15 with fraction 15 on each axis, so the far corner weighs 15 sixteenths and
        // the base node one. For 100 to 115 the sum is 15 * 15 = 225, or 14.06 levels, which
        // rounds up to 15; for 100 to 116 it is 240, exactly 15 levels.
        const uint8_t white[3] = {255, 255, 255};
        uint8_t out[4];
        InterpolateTetrahedral(slot, white, out);
        EXPECT_EQ(out[0], c.expected) << c.v0 << " -> " << c.far;
    }
}

TEST(TetrahedralInterpolation, NegativeSumsAreFloored) {
    LutSlot slot;
    slot.Reset(4);
    slot.data = AllocateAlignedBytes(kCmykLutBytes);
    std::memset(slot.data.get(), 0, kCmykLutBytes);
    // Base node (0,0,0) = 1 in channel 0, its red neighbour 0: a fall of 1
    // per sixteenth of red.
    slot.data[0] = 1;
    slot.data[1] = 2;   // channel 1: base 2, neighbour 0
    slot.data[2] = 20;  // channel 2: base 20, neighbour 0
    const struct {
        uint8_t red;
        uint8_t c0, c1, c2;
    } cases[] = {
        {1, 1, 2, 19},   // sums -1, -2, -20: deltas 0, 0, -1
        {15, 1, 1, 2},   // sums -15, -30, -300: deltas 0, -1, -18
    };
    for (const auto& c : cases) {
        // With green and blue at fraction 0 only the red step counts, so the sum is minus the base
        // value times red. The expected deltas are those of adding 15 and then flooring the
        // division by 16: -300 gives -285 / 16, floored to -18, and 20 falls to 2.
        const uint8_t in[3] = {c.red, 0, 0};
        uint8_t out[4];
        InterpolateTetrahedral(slot, in, out);
        EXPECT_EQ(out[0], c.c0);
        EXPECT_EQ(out[1], c.c1);
        EXPECT_EQ(out[2], c.c2);
    }
}

TEST(TetrahedralInterpolation, FastFormEqualsGenericForEveryCellAndFractionOrder) {
    LutSlot slot;
    test::FillRandomCmykSlot(slot, 5);
    std::mt19937 rng(1);
    for (int n = 0; n < 300000; ++n) {
        const uint32_t v = rng();
        uint8_t in[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
        // Ties between fractions decide which tetrahedron is taken, so a third of the colours get
        // the same fraction in red and green.
        if (n % 3 == 0) in[1] = static_cast<uint8_t>((in[1] & 0xF0) | (in[0] & 15));  // equal fractions
        uint8_t generic[4], fast[4];
        InterpolateTetrahedral(slot, in, generic);
        tetrahedral::InterpolateStandardCmyk(slot.data.get(), in[0], in[1], in[2], fast);
        ASSERT_EQ(0, std::memcmp(generic, fast, 4)) << int(in[0]) << "," << int(in[1]) << "," << int(in[2]);
    }
}

// The cache of the converters tells colours apart by their cell words: a
// word must give back the node and the three fractions of its colour.
TEST(TetrahedralInterpolation, CellWordHoldsTheNodeAndFractionsOfItsColour) {
    for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
        const uint32_t r = rgb >> 16, g = (rgb >> 8) & 255, b = rgb & 255;
        const uint32_t word = tetrahedral::StandardCellWord(r, g, b);
        // The node is a byte offset into the table, at most 4605 * 4 = 18420, so it stays clear of
        // the fractions from bit 16 up. Colour 18, 35, 52 lies in cell 1, 2, 3 with fractions 2,
        // 3, 4: node 1304, fractions 0x432.
        const uint32_t node = (((r >> 4) * 17 + (g >> 4)) * 17 + (b >> 4)) * 4;
        const uint32_t fractions = (r & 15) | (g & 15) << 4 | (b & 15) << 8;
        if (word != (node | fractions << 16)) {
            FAIL() << r << "," << g << "," << b;
        }
    }
}

TEST(TetrahedralInterpolation, FastFormEqualsGenericForEveryFractionTriple) {
    LutSlot slot;
    test::FillRandomCmykSlot(slot, 9);
    std::mt19937 rng(2);
    for (uint32_t f = 0; f < 4096; ++f) {
        for (int n = 0; n < 4; ++n) {
            const uint32_t cell = rng();
            // The bits of f are the three fractions, red lowest, and the random bits supply only
            // the cells. Each of the 4096 triples is tried in four random cells.
            const uint8_t in[3] = {uint8_t((cell & 0xF0) | (f & 15)), uint8_t((cell >> 8 & 0xF0) | (f >> 4 & 15)),
                                   uint8_t((cell >> 16 & 0xF0) | (f >> 8))};
            uint8_t generic[4], fast[4];
            InterpolateTetrahedral(slot, in, generic);
            tetrahedral::InterpolateStandardCmyk(slot.data.get(), in[0], in[1], in[2], fast);
            ASSERT_EQ(0, std::memcmp(generic, fast, 4)) << int(in[0]) << "," << int(in[1]) << "," << int(in[2]);
        }
    }
}

// Every colour through the four-pixel form, each in a different lane
// beside other colours, against the one-pixel form.
TEST(TetrahedralInterpolation, FourPixelFormEqualsOnePixelFormForEveryColour) {
    LutSlot slot;
    test::FillRandomCmykSlot(slot, 13);
    const uint8_t* table = slot.data.get();
    const auto word = [](uint32_t rgb) {
        return tetrahedral::StandardCellWord(rgb >> 16, (rgb >> 8) & 255, rgb & 255);
    };
    for (uint32_t rgb = 0; rgb < (1u << 24); rgb += 4) {
        uint32_t words[4];
        // The offset is 1 modulo 4 and rgb is a multiple of 4, so lane j receives exactly the
        // colours that leave remainder j. Over the whole loop each colour is therefore met once;
        // an offset with another remainder could repeat some and miss others.
        for (uint32_t j = 0; j < 4; ++j) words[j] = word((rgb + j * 0x3C5A69u) & 0xFFFFFF);
        // _mm_store_si128 needs a 16-byte aligned target.
        alignas(16) uint32_t four[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(four),
                        tetrahedral::InterpolateStandardCmyk4(table, words[0], words[1], words[2], words[3]));
        for (int j = 0; j < 4; ++j) {
            // One 32-bit comparison covers the four channels of a pixel.
            if (four[j] != tetrahedral::InterpolateStandardCmykWord(table, words[j])) {
                FAIL() << "colour " << ((rgb + j * 0x3C5A69u) & 0xFFFFFF) << " lane " << j;
            }
        }
    }
}

}  // namespace
}  // namespace tvra
