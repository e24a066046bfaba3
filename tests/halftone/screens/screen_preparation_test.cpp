/*
 * Turns hand-made threshold and byte tables into prepared screens and compares the bytes with the
 * formula that produced the input. Two layouts are covered: kInterleaved keeps the thresholds of a
 * pixel next to each other, while kLevelRows gives each level a row of its own with the cell
 * repeated across it. The same indexing is then applied to the built-in screens, which are also
 * checked for their spread over the tone range. The last tests cover the column index, whose
 * cached entries turn an output column into an offset within a screen row.
 */
#include "halftone/screens/screen_preparation.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "halftone/screens/builtin_screens.h"
#include "halftone/screens/screen_column_index.h"
#include "halftone/halftone_fixtures.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using test::ByteTableData;
using test::ScreenTableData;

std::vector<uint8_t> Bytes(const PreparedScreen& s) {
    return {s.thresholds.get(), s.thresholds.get() + s.size};
}

// Thresholds of pixel (x, r) stored as t = 10 x (x + 1) + r - k: distinct per
// pixel and level, falling with k.
uint8_t T(int x, int r, int k) { return static_cast<uint8_t>(10 * (x + 1) + r - k); }

// Writes stride bytes per pixel, thresholds first and 0xEE in the rest. With 3 levels and stride
// 4, pixel (0, 0) becomes 10, 9, 8, 0xEE; the marker shows up if padding is copied where a zero is
// expected.
std::vector<uint8_t> TablePixels(int w, int h, int levels, int stride) {
    std::vector<uint8_t> pixels;
    for (int r = 0; r < h; ++r) {
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < stride; ++k) pixels.push_back(k < levels ? T(x, r, k) : 0xEE);
        }
    }
    return pixels;
}

TEST(PrepareScreen, OneBitRowsRepeatTheCellToTheStride) {
    PreparedScreen screen;
    const auto table = ScreenTableData(5, 2, 1, TablePixels(5, 2, 1, 1));
    ASSERT_EQ(PrepareScreenForFormat(&screen, table, kBlack1, ScreenLayout::kInterleaved), 1);
    EXPECT_EQ(screen.rowStride, 32);
    EXPECT_EQ(screen.levels, 1);
    EXPECT_EQ(screen.cellValue, 5);
    const auto bytes = Bytes(screen);
    ASSERT_EQ(bytes.size(), 64u);
    for (int r = 0; r < 2; ++r) {
        // 32 is no multiple of 5, so the row holds six whole cells and ends with columns 0 and 1
        // of a seventh.
        for (int i = 0; i < 32; ++i) EXPECT_EQ(bytes[r * 32 + i], T(i % 5, r, 0)) << r << " " << i;
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(screen.thresholds.get()) % 16, 0u);
}

struct MultiLevelCase {
    int32_t format;
    int levels;
    int tableStride;  // bytes per pixel in a threshold table
};

class PrepareMultiLevel : public ::testing::TestWithParam<MultiLevelCase> {};

TEST_P(PrepareMultiLevel, BothLayoutsHoldEveryThresholdOfTheTable) {
    const MultiLevelCase c = GetParam();
    const int w = 3, h = 2;
    const auto table = ScreenTableData(w, h, c.levels, TablePixels(w, h, c.levels, c.tableStride));
    // A byte table has no padding and counts its width in bytes: 3 pixels of 3 levels make 9, and
    // the preparation has to divide by the level count to get the cell width back.
    const auto byteTable = ByteTableData(static_cast<uint16_t>(w * c.levels), h,
                                         TablePixels(w, h, c.levels, c.levels));
    for (bool fromByteTable : {false, true}) {
        PreparedScreen scalar, sse2;
        auto prepare = [&](PreparedScreen* s, ScreenLayout layout) {
            return fromByteTable ? PrepareByteTableForFormat(s, byteTable, c.format, layout)
                                 : PrepareScreenForFormat(s, table, c.format, layout);
        };
        ASSERT_EQ(prepare(&scalar, ScreenLayout::kInterleaved), 1);
        ASSERT_EQ(prepare(&sse2, ScreenLayout::kLevelRows), 1);
        const int n = InterleavedBytesPerPixel(c.levels);
        EXPECT_EQ(scalar.rowStride, n * w);
        EXPECT_EQ(sse2.rowStride, 32);
        // Width times bits per pixel: 3 x 2 = 6 for three levels, 3 x 4 = 12 for fifteen.
        EXPECT_EQ(scalar.cellValue, w * (c.levels == 3 ? 2 : 4));
        const auto sb = Bytes(scalar);
        const auto vb = Bytes(sse2);
        ASSERT_EQ(vb.size(), static_cast<size_t>(32 * c.levels * h));
        for (int r = 0; r < h; ++r) {
            for (int x = 0; x < w; ++x) {
                for (int k = 0; k < c.levels; ++k) {
                    EXPECT_EQ(sb[r * scalar.rowStride + x * n + k], T(x, r, k));
                }
                EXPECT_EQ(sb[r * scalar.rowStride + x * n + c.levels], 0);  // spare byte
            }
            for (int k = 0; k < c.levels; ++k) {
                for (int i = 0; i < 32; ++i) {
                    // Level k of pixel row r is row r x levels + k. For r = 1, k = 2 and 3 levels
                    // that is row 5, at byte 160, and column 31 there repeats cell column 1.
                    EXPECT_EQ(vb[(r * c.levels + k) * 32 + i], T(i % w, r, k));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourBit, PrepareMultiLevel,
                         ::testing::Values(MultiLevelCase{kBlack2, 3, 4},
                                           MultiLevelCase{kKcmy4x4, 15, 16}));

TEST(PrepareScreen, RefusalsClearTheScreen) {
    PreparedScreen screen;
    // Starts from a filled screen, so that the first refusal has thresholds and a width to clear.
    ASSERT_EQ(BuildDefaultScreen(&screen, kBlack1, ScreenLayout::kInterleaved), 1);
    // Levels 1 for 2-bit output, a byte table not divisible by 3, zero cell
    // width, rows past the data, a format that is no halftone.
    EXPECT_EQ(PrepareScreenForFormat(&screen, ScreenTableData(2, 1, 1, {1, 2}), kBlack2,
                                     ScreenLayout::kInterleaved), 0);
    EXPECT_FALSE(screen.HasThresholds());
    EXPECT_EQ(screen.cellWidth, 0);
    EXPECT_EQ(PrepareByteTableForFormat(&screen, ByteTableData(4, 1, {1, 2, 3, 4}), kBlack2,
                                        ScreenLayout::kLevelRows), 0);
    EXPECT_EQ(PrepareByteTableForFormat(&screen, ByteTableData(0, 4, {}), kBlack1,
                                        ScreenLayout::kLevelRows), 0);
    EXPECT_EQ(PrepareByteTableForFormat(&screen, ByteTableData(3, 2, {1, 2, 3}), kBlack1,
                                        ScreenLayout::kLevelRows), 0);
    EXPECT_EQ(PrepareScreenForFormat(&screen, ScreenTableData(2, 1, 1, {1, 2}), kGray8,
                                     ScreenLayout::kInterleaved), 0);
    EXPECT_FALSE(screen.HasThresholds());
}

TEST(PrepareScreen, CellValueIsKeptOnlyBelow128) {
    PreparedScreen screen;
    ASSERT_EQ(PrepareScreenForFormat(&screen, ScreenTableData(40, 1, 15, std::vector<uint8_t>(640)),
                                     kBlack4, ScreenLayout::kInterleaved), 1);
    EXPECT_EQ(screen.cellValue, 0);  // 40 x 4 = 160
    // 31 is the widest cell whose value is kept at 4 bits, as 32 x 4 reaches 128. The table holds
    // 16 bytes per pixel, 31 x 16 = 496.
    ASSERT_EQ(PrepareScreenForFormat(&screen, ScreenTableData(31, 1, 15, std::vector<uint8_t>(496)),
                                     kBlack4, ScreenLayout::kInterleaved), 1);
    EXPECT_EQ(screen.cellValue, 124);
}

TEST(BuiltinScreens, SizesAndLayoutsOfEveryDepth) {
    struct Expect {
        int32_t format;
        int w, stride, levels;
        size_t bytes;
    };
    // The byte counts are rows x levels x stride: 24 x 3 x 48 = 3456 and 24 x 15 x 48 = 17280. The
    // stride of 48 holds the 24-wide cell twice.
    for (const Expect& e : {Expect{kBlack1, 96, 96, 1, 9216}, Expect{kKcmy2x4, 24, 48, 3, 3456},
                            Expect{kBlack4, 24, 48, 15, 17280}}) {
        PreparedScreen sse2;
        ASSERT_EQ(BuildDefaultScreen(&sse2, e.format, ScreenLayout::kLevelRows), 1);
        EXPECT_EQ(sse2.cellWidth, e.w);
        EXPECT_EQ(sse2.cellHeight, e.w);
        EXPECT_EQ(sse2.rowStride, e.stride);
        EXPECT_EQ(sse2.levels, e.levels);
        EXPECT_EQ(sse2.cellValue, 0);
        EXPECT_EQ(sse2.size, e.bytes);

        // The scalar class holds the same thresholds pixel-interleaved.
        PreparedScreen scalar;
        ASSERT_EQ(BuildDefaultScreen(&scalar, e.format, ScreenLayout::kInterleaved), 1);
        const int n = e.levels == 1 ? 1 : InterleavedBytesPerPixel(e.levels);
        EXPECT_EQ(scalar.rowStride, e.levels == 1 ? 96 : n * 24);
        for (int r = 0; r < e.w; ++r) {
            for (int x = 0; x < e.w; ++x) {
                for (int k = 0; k < e.levels; ++k) {
                    const uint8_t level =
                        sse2.thresholds[(r * e.levels + k) * e.stride + x];
                    ASSERT_EQ(scalar.thresholds[r * scalar.rowStride + x * n + k], level);
                    if (e.levels > 1) {
                        ASSERT_EQ(sse2.thresholds[(r * e.levels + k) * e.stride + x + 24], level);
                    }
                }
            }
        }
    }
}

TEST(BuiltinScreens, ThresholdsFallWithLevelAndCoverTheToneRangeEvenly) {
    for (int bits : {1, 2, 4}) {
        const BuiltinScreen s = GetBuiltinScreen(bits);
        std::map<int, int> histogram;
        for (int r = 0; r < s.cellHeight; ++r) {
            for (int x = 0; x < s.cellWidth; ++x) {
                // One above the largest byte, so the first level passes this check whatever its
                // value; after that, equal neighbours are allowed but no rise.
                int previous = 256;
                for (int k = 0; k < s.levels; ++k) {
                    const int t = s.bytes[(r * s.levels + k) * s.rowStride + x];
                    EXPECT_LE(t, previous);
                    EXPECT_GE(t, 1);  // level 0 always makes a dot
                    previous = t;
                    ++histogram[t];
                }
            }
        }
        // Every threshold value 1..255 occurs, each about equally often.
        const int total = s.cellWidth * s.cellHeight * s.levels;
        // Thresholds are bytes and at least 1, so 255 different keys mean that no value from 1 to
        // 255 is missing.
        EXPECT_EQ(histogram.size(), 255u) << bits;
        for (const auto& [value, count] : histogram) {
            // Allows half the mean plus one. At 2 bits there are 24 x 24 x 3 = 1728 thresholds, a
            // mean of about 6.8 and a tolerance of about 4.4, so counts from 3 to 11 pass.
            EXPECT_NEAR(count, total / 255.0, total / 255.0 / 2 + 1) << bits << " " << value;
        }
    }
}

TEST(ScreenColumnIndex, ScalarEntriesStepByBytesPerPixelSse2ByColumn) {
    PreparedScreen screen;
    ASSERT_EQ(BuildDefaultScreen(&screen, kBlack2, ScreenLayout::kInterleaved), 1);
    ScreenColumnCache cache;
    const uint16_t* scalar = FillScreenColumnIndex(&screen, 50, &cache, 4);
    ASSERT_NE(scalar, nullptr);
    // Column 25 is cell column 1, thus entry 4 with interleaved pixels of 4 bytes, and entry 1
    // below, where neighbours lie one byte apart.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(scalar[i], (i % 24) * 4);

    ScreenColumnCache sse2Cache;
    const uint16_t* sse2 = FillScreenColumnIndex(&screen, 50, &sse2Cache, 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sse2[i], i % 24);
}

TEST(ScreenColumnIndex, RefillsWhenWidthOrSpacingChanges) {
    PreparedScreen two, four, one;
    BuildDefaultScreen(&two, kBlack2, ScreenLayout::kInterleaved);
    BuildDefaultScreen(&four, kBlack4, ScreenLayout::kInterleaved);
    BuildDefaultScreen(&one, kBlack1, ScreenLayout::kInterleaved);
    ScreenColumnCache cache;
    ASSERT_NE(FillScreenColumnIndex(&two, 100, &cache, 4), nullptr);
    // Same width 24, 16 bytes per pixel now: refilled though the count fits.
    const uint16_t* t = FillScreenColumnIndex(&four, 30, &cache, 16);
    // Left over from the fill before, entry 1 would still be 4.
    EXPECT_EQ(t[1], 16);
    EXPECT_EQ(t[25], 16);
    // A request for 30 entries keeps the room for 100, which the next fill of 99 then fits into.
    EXPECT_EQ(cache.capacity, 100);
    t = FillScreenColumnIndex(&one, 99, &cache, 1);
    EXPECT_EQ(t[95], 95);
    EXPECT_EQ(t[96], 0);
    // No pixels, no screen and a screen without thresholds all give null, even with a cache that
    // was filled before.
    EXPECT_EQ(FillScreenColumnIndex(&one, 0, &cache, 1), nullptr);
    EXPECT_EQ(FillScreenColumnIndex(nullptr, 10, &cache, 1), nullptr);
    PreparedScreen empty;
    EXPECT_EQ(FillScreenColumnIndex(&empty, 10, &cache, 1), nullptr);
}

}  // namespace
}  // namespace tvra
