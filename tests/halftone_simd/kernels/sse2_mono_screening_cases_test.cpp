// The screening rules pinned by worked values, each checked on the SSE2
// entry and on the per-pixel model alike.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "halftone_simd/kernels/mono_screening_reference.h"

namespace tvra::test {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;

HalftoneKernelEntry EntryOf(F family) {
    return family == F::kNo ? &SSE2HalftoneMonoNo : family == F::kEx ? &SSE2HalftoneMonoEx : &SSE2HalftoneMonoScreen;
}

// Runs entry and model; both must give `bytes` (the whole output band) and `result`.
void Expect(F family, GuardedOutput out, const GrayInput& in, int32_t firstLine, ScreenSet screens,
            const std::vector<uint8_t>& bytes, int32_t result = 1) {
    GuardedOutput model = out;
    HalftoneSettings settings;
    settings.firstLine = firstLine;
    EXPECT_EQ(EntryOf(family)(&out.d, &in.d, nullptr, &settings, &screens), result);
    EXPECT_EQ(out.Band(), bytes);
    EXPECT_TRUE(out.GuardsKept());
    const C kase = DecideSSE2MonoCase(model.d, in.d);
    EXPECT_EQ(reference::MonoScreenBand(family, kase, model.d, in.d, firstLine, screens), result);
    EXPECT_EQ(model.Band(), bytes);
}

// A 1 x 1 cell with the given thresholds on both screens.
void FlatScreens(ScreenPair& pair, std::vector<uint8_t> thresholds) {
    for (auto& s : pair.screens) {
        FillScreen(s, 1, 1, static_cast<int32_t>(thresholds.size()),
                   [&](int32_t, int32_t, int32_t k) { return thresholds[k]; });
    }
}

TEST(SSE2MonoScreeningCases, MultiLevelValuesCountTheThresholdsReached) {
    for (std::vector<uint8_t> t : {std::vector<uint8_t>{64, 128, 192}, std::vector<uint8_t>{192, 64, 128}}) {
        ScreenPair screens;
        FlatScreens(screens, t);
        GrayInput in(kGray8, 16, 2);
        const uint8_t line0[] = {0, 63, 64, 191, 192, 255};
        const uint8_t line1[] = {192, 128, 64, 0};
        for (int x = 0; x < 6; ++x) in.Level(x, 0) = line0[x];
        for (int x = 0; x < 4; ++x) in.Level(x, 1) = line1[x];
        // Values 0 0 1 2 | 3 3 3 3 ..., then 3 2 1 0 = 0xE4.
        Expect(F::kNo, GuardedOutput(kBlack2, 16, 2), in, 0, screens.Set(16, nullptr),
               {0x06, 0xFF, 0xFF, 0xFF, 0xE4, 0xFF, 0xFF, 0xFF});
    }
    std::vector<uint8_t> sixteenths;
    for (int k = 0; k < 15; ++k) sixteenths.push_back(static_cast<uint8_t>(16 * (k + 1)));
    ScreenPair screens;
    FlatScreens(screens, sixteenths);
    GrayInput in(kGray8, 32, 1);
    in.Level(0, 0) = 160;  // value 10
    in.Level(1, 0) = 80;   // value 5
    std::vector<uint8_t> want(16, 0xFF);
    want[0] = 0xA5;
    // The white second block is skipped and keeps its fill.
    Expect(F::kNo, GuardedOutput(kBlack4, 32, 1), in, 0, screens.Set(32, nullptr), want);
}

// Cell 16 x 4 whose row r holds threshold 255 at column r only: level 254
// then clears just that column's bit.
void RowMarkedScreens(ScreenPair& pair) {
    for (auto& s : pair.screens) {
        FillScreen(s, 16, 4, 1, [](int32_t x, int32_t r, int32_t) { return uint8_t(x == r ? 255 : 0); });
    }
}

TEST(SSE2MonoScreeningCases, ScreenRowsFollowThePageLine) {
    ScreenPair screens;
    RowMarkedScreens(screens);
    GrayInput in(kGray8, 16, 4, 0);
    std::fill(in.bytes.begin(), in.bytes.end(), 254);
    in.tags[1] = 0;
    // Page line 5: lines 0, 2, 3 use rows 1, 3, 0; untagged line 1 keeps its fill.
    Expect(F::kNo, GuardedOutput(kBlack1, 16, 4), in, 5, screens.Set(16, nullptr),
           {0xBF, 0xFF, 0xFF, 0xFF, 0xEF, 0xFF, 0x7F, 0xFF});
    // Doubled from page line 3: output lines 0 to 3 use rows 2, 3, 0, 1.
    GrayInput two(kGray8, 8, 2, 0);
    std::fill(two.bytes.begin(), two.bytes.end(), 254);
    Expect(F::kNo, GuardedOutput(kBlack1, 16, 4), two, 3, screens.Set(16, nullptr),
           {0xDF, 0xFF, 0xEF, 0xFF, 0x7F, 0xFF, 0xBF, 0xFF});
}

TEST(SSE2MonoScreeningCases, HalfHeightCombinesTwoLinesPerField) {
    ScreenPair screens;
    FlatScreens(screens, {128});
    GrayInput in(kGray8, 16, 5);
    for (int x = 0; x < 16; ++x) {
        in.Level(x, 0) = 0;    // even line: dot
        in.Level(x, 2) = 255;  // untagged: upper bits stay 1
        in.Level(x, 3) = 0;    // odd line: dot
        in.Level(x, 4) = 0;    // past the output band: dropped
    }
    in.tags[2] = 0;
    // Five lines over two: the fifth line would land past the band.
    Expect(F::kNo, GuardedOutput(kBlack2, 16, 2), in, 0, screens.Set(16, nullptr),
           {0x55, 0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA, 0xAA});
}

TEST(SSE2MonoScreeningCases, TheLastPartialBlockIsScreenedBitsOfMissingPixelsKeepTheirFill) {
    ScreenPair screens;
    FlatScreens(screens, {128});
    GrayInput in(kGray8, 15, 1);
    std::fill(in.bytes.begin(), in.bytes.end(), 0);
    Expect(F::kNo, GuardedOutput(kBlack1, 15, 1), in, 0, screens.Set(15, nullptr), {0x00, 0x01});
    GrayInput wide(kGray8, 40, 1);
    std::fill(wide.bytes.begin(), wide.bytes.end(), 0);
    Expect(F::kNo, GuardedOutput(kBlack1, 40, 1), wide, 0, screens.Set(40, nullptr), {0, 0, 0, 0, 0});
}

TEST(SSE2MonoScreeningCases, ObjectBytesChooseTheAlternateScreen) {
    // Level 254 makes a dot on the default screen (threshold 255) and none
    // on the alternate screen (threshold 0).
    ScreenPair screens;
    FillScreen(screens.screens[0], 1, 1, 1, [](int32_t, int32_t, int32_t) { return uint8_t{255}; });
    FillScreen(screens.screens[1], 1, 1, 1, [](int32_t, int32_t, int32_t) { return uint8_t{0}; });
    struct Row {
        uint8_t object;
        bool exAlternate, screenAlternate;
    };
    const Row rows[] = {{0x37, true, false}, {0x77, true, false}, {0xB7, true, false}, {0xF7, true, false},
                        {0x3D, true, false}, {0xFD, true, false}, {0x01, false, true}, {0x3E, false, false},
                        {0x1B, false, false}};
    for (const Row& row : rows) {
        for (F family : {F::kEx, F::kScreen}) {
            GrayInput in(family == F::kEx ? kGray8Pe8 : kGray8Po8, 16, 1);
            for (int x = 0; x < 16; ++x) {
                in.Level(x, 0) = 254;
                in.Object(x, 0) = row.object;
            }
            const bool alternate = family == F::kEx ? row.exAlternate : row.screenAlternate;
            const uint8_t b = alternate ? 0xFF : 0x00;
            Expect(family, GuardedOutput(kBlack1, 16, 1), in, 0, screens.Set(16, in.objectPlane), {b, b});
        }
    }
    // A blank block is skipped whatever its levels.
    GrayInput blank(kGray8Pe8, 16, 1);
    std::fill_n(blank.bytes.begin(), 16, 0);
    Expect(F::kEx, GuardedOutput(kBlack1, 16, 1), blank, 0, screens.Set(16, blank.objectPlane), {0xFF, 0xFF}, 0);
    // Screen Wide: a blank half beside a marked one takes the alternate screen;
    // Ex Wide leaves it unwritten.
    for (F family : {F::kEx, F::kScreen}) {
        GrayInput in(family == F::kEx ? kGray8Pe8 : kGray8Po8, 16, 1);
        for (int x = 0; x < 16; ++x) in.Level(x, 0) = 254;
        for (int x = 8; x < 16; ++x) in.Object(x, 0) = 0x3E;
        GuardedOutput out(kBlack1, 32, 1);
        out.d.data[0] = 0x12;
        out.d.data[1] = 0x34;
        const bool screened = family == F::kScreen;
        Expect(family, out, in, 0, screens.Set(32, in.objectPlane),
               {uint8_t(screened ? 0xFF : 0x12), uint8_t(screened ? 0xFF : 0x34), 0x00, 0x00});
    }
}

TEST(SSE2MonoScreeningCases, NoFamilyWideWritesOnlyTheDarkHalf) {
    ScreenPair screens;
    FlatScreens(screens, {128});
    GrayInput in(kGray8, 16, 1);
    for (int x = 8; x < 16; ++x) in.Level(x, 0) = 0;
    GuardedOutput out(kBlack1, 32, 1);
    out.d.data[0] = 0x12;  // a skipped half keeps what the buffer held
    Expect(F::kNo, out, in, 0, screens.Set(32, nullptr), {0x12, 0xFF, 0x00, 0x00});
}

// On a flat band whose size is whole cells, the output values add up to the
// cell's thresholds at or below the level, whatever the page-line phase; the
// width of 35 ends in a partial block.
TEST(SSE2MonoScreeningCases, FlatBandsCoverTheShareOfThresholdsReached) {
    std::mt19937 rng(2503);
    struct Case {
        int32_t format, levels, bits;
    };
    for (const Case c : {Case{kBlack1, 1, 1}, Case{kBlack2, 3, 2}, Case{kBlack4, 15, 4}}) {
        std::vector<uint8_t> t(5 * 3 * c.levels);
        for (auto& v : t) v = static_cast<uint8_t>(rng());
        ScreenPair screens;
        for (auto& sc : screens.screens) {
            FillScreen(sc, 5, 3, c.levels, [&](int32_t x, int32_t r, int32_t k) { return t[(r * 5 + x) * c.levels + k]; });
        }
        for (int level : {0, 1, 77, 200, 254}) {
            int64_t reached = 0;
            for (uint8_t v : t) reached += level >= v;
            for (int32_t firstLine : {0, 1, 2}) {
                GrayInput in(kGray8, 35, 6);
                std::fill(in.bytes.begin(), in.bytes.end(), static_cast<uint8_t>(level));
                GuardedOutput out(c.format, 35, 6);
                HalftoneSettings settings;
                settings.firstLine = firstLine;
                const ScreenSet set = screens.Set(35, nullptr);
                ASSERT_EQ(SSE2HalftoneMonoNo(&out.d, &in.d, nullptr, &settings, &set), 1);
                int64_t sum = 0;
                for (int32_t y = 0; y < 6; ++y) {
                    for (int32_t x = 0; x < 35; ++x) {
                        const uint8_t byte = out.d.data[y * out.d.bytesPerLine + x * c.bits / 8];
                        const int shift = 8 - c.bits * (x % (8 / c.bits) + 1);
                        sum += (byte >> shift) & ((1 << c.bits) - 1);
                    }
                }
                EXPECT_EQ(sum, reached * 7 * 2) << c.format << " level " << level << " phase " << firstLine;
            }
        }
    }
}

}  // namespace
}  // namespace tvra::test
