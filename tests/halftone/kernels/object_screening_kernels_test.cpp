// The screening families whose object plane only picks screens: GRAY8PO8 to
// BLACK1/2/4 and CMYK32PO8 to KCMY1X4, KCMY2X4 and KCMY4X4.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "halftone/halftone_fixtures.h"
#include "halftone/kernels/object_band_fixture.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using ObjectScreening = test::ObjectBandTest;
using test::ObjectBand;
using test::Output;

struct Shape {
    int32_t format, screenFormat, outWidth, outLines;  // output size for an 40 x 12 input
};

// With object bytes 0 the object-plane screening gives the raster of the
// screening-only kernels without object plane.
TEST_F(ObjectScreening, ObjectBytesZeroGiveTheRasterOfTheKernelsWithoutObjectPlane) {
    const Shape gray[] = {{kBlack1, kBlack1, 40, 12}, {kBlack1, kBlack1, 80, 12}, {kBlack1, kBlack1, 80, 24},
                          {kBlack2, kBlack2, 40, 6},  {kBlack2, kBlack2, 40, 12}, {kBlack4, kBlack4, 40, 12}};
    for (const Shape& c : gray) {
        Screens(c.screenFormat);
        ObjectBand in(kGray8Po8, 1, 40, 12);
        in.Random(7);
        Output a(c.format, c.outWidth, c.outLines, 1), b(c.format, c.outWidth, c.outLines, 1);
        EXPECT_EQ(Run(&HalftoneMonoScreen, a, in, 37), 1) << c.format << " " << c.outWidth;
        settings.iemMethod = kIemScreenOnly;
        Run(&HalftoneMonoNo, b, in, 37);
        EXPECT_EQ(a.bytes, b.bytes) << c.format << " " << c.outWidth << "x" << c.outLines;
    }
    const Shape colour[] = {{kKcmy1x4, kKcmy1x4, 40, 12}, {kKcmy1x4, kKcmy1x4, 80, 12}, {kKcmy1x4, kKcmy1x4, 80, 24}};
    for (const Shape& c : colour) {
        Screens(c.screenFormat);
        ObjectBand in(kCmyk32Po8, 4, 40, 12);
        in.Random(11);
        Output a(c.format, c.outWidth, c.outLines, 4), b(c.format, c.outWidth, c.outLines, 4);
        EXPECT_EQ(Run(&HalftoneColorBiScreen, a, in, 5), 1);
        Run(&HalftoneColorBiNo, b, in, 5);
        EXPECT_EQ(a.bytes, b.bytes) << c.outWidth << "x" << c.outLines;
    }
}

// Per family, each object byte leaves the pixel, takes the alternate screens
// or the default ones.
TEST_F(ObjectScreening, ObjectBytesPickTheScreensPerFamily) {
    enum Pick { kSkip, kAlternate, kDefault };
    struct Case {
        HalftoneKernelEntry entry;
        int32_t input, channels, format, screenFormat, outLines, planes;
        Pick picks[6];  // object bytes 0xFF, 1, 0x37, 0x3F, 0x1B, 0x3E
    };
    const Case cases[] = {
        {&HalftoneMonoScreen, kGray8Po8, 1, kBlack1, kBlack1, 8, 1, {kSkip, kAlternate, kDefault, kDefault, kDefault, kDefault}},
        {&HalftoneMonoScreen, kGray8Po8, 1, kBlack2, kBlack2, 4, 1, {kSkip, kAlternate, kDefault, kDefault, kDefault, kDefault}},
        {&HalftoneMonoScreen, kGray8Po8, 1, kBlack4, kBlack4, 8, 1, {kSkip, kAlternate, kDefault, kDefault, kDefault, kDefault}},
        {&HalftoneColorBiScreen, kCmyk32Po8, 4, kKcmy1x4, kKcmy1x4, 8, 4, {kSkip, kAlternate, kDefault, kDefault, kDefault, kDefault}},
        {&HalftoneColorMultiScreen, kCmyk32Po8, 4, kKcmy2x4, kKcmy2x4, 8, 4, {kSkip, kAlternate, kDefault, kDefault, kDefault, kDefault}},
        {&HalftoneColorMultiScreen, kCmyk32Po8, 4, kKcmy2x4, kKcmy2x4, 4, 4, {kSkip, kAlternate, kDefault, kDefault, kDefault, kDefault}},
        {&HalftoneColorMultiScreen, kCmyk32Po8, 4, kKcmy4x4, kKcmy4x4, 8, 4, {kSkip, kAlternate, kAlternate, kSkip, kDefault, kDefault}},
    };
    const uint8_t objectBytes[6] = {0xFF, 1, 0x37, 0x3F, 0x1B, 0x3E};
    for (const Case& c : cases) {
        Screens(c.screenFormat);
        for (int i = 0; i < 6; ++i) {
            ObjectBand in(c.input, c.channels, 24, 8);
            in.Random(3);
            Output plain(c.format, 24, c.outLines, c.planes);
            ASSERT_EQ(Run(c.entry, plain, in, 2, c.picks[i] == kAlternate), 1);
            std::fill(in.Objects(), in.Objects() + 24 * 8, objectBytes[i]);
            Output out(c.format, 24, c.outLines, c.planes);
            const int32_t result = Run(c.entry, out, in, 2);
            EXPECT_EQ(result, c.picks[i] == kSkip ? 0 : 1) << c.format << " object " << int(objectBytes[i]);
            if (c.picks[i] == kSkip) {
                EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 0xFF)) << c.format;
            } else {
                EXPECT_EQ(out.bytes, plain.bytes) << c.format << " object " << int(objectBytes[i]);
            }
        }
    }
}

TEST_F(ObjectScreening, MultiLevelValuesFromTheirThresholds) {
    // 2-bit: t0 200, t1 150, t2 100; 4-bit: 232 down to 8 in steps of 16.
    OnePixelScreens(kKcmy2x4, {200, 150, 100});
    ObjectBand in(kCmyk32Po8, 4, 4, 1);
    const uint8_t levels[4] = {220, 170, 120, 50};  // values 3, 2, 1, 0
    for (int x = 0; x < 4; ++x) std::fill_n(in.Pixel(x, 0), 4, levels[x]);
    Output two(kKcmy2x4, 4, 1, 4);
    ASSERT_EQ(Run(&HalftoneColorMultiScreen, two, in, 0), 1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(two.Line(p, 0)[0], 0xE4) << p;

    std::vector<uint8_t> falling;
    for (int t = 232; t >= 8; t -= 16) falling.push_back(static_cast<uint8_t>(t));
    OnePixelScreens(kKcmy4x4, falling);
    ObjectBand one(kCmyk32Po8, 4, 2, 1);
    one.Fill({100, 100, 100, 100});
    std::fill_n(one.Pixel(1, 0), 4, 255);
    Output four(kKcmy4x4, 2, 1, 4);
    ASSERT_EQ(Run(&HalftoneColorMultiScreen, four, one, 0), 1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(four.Line(p, 0)[0], 0x6F) << p;  // 6, then 15
}

// The level caps act on C and M only, by the code of the dark colorants,
// only when switched on and with the dither object's parameters.
TEST_F(ObjectScreening, LevelCapsLimitCyanAndMagentaNextToDarkColorants) {
    OnePixelScreens(kKcmy2x4, {250, 240, 230});  // level 255 gives 3, 235 gives 1
    uint8_t params[11] = {1, 0, 255, 255, 255, 1, 1, 0, 1, 1, 0};
    dither.iemParams = params;
    struct Case {
        uint8_t c, m, k;
        int32_t param0;
        const CIEMService* dither;
        uint8_t wantC, wantM;  // 2-bit values of pixel 0
    };
    const Case cases[] = {
        {255, 255, 100, 1, &dither, 1, 1},    // code 1: C by P[5], M by P[8]
        {100, 255, 100, 1, &dither, 0, 0},    // code 5: M by P[10]; C is dark itself (0)
        {255, 255, 100, 0, &dither, 3, 3},    // switched off
        {255, 255, 100, 1, nullptr, 3, 3},    // no parameters
        {255, 255, 255, 1, &dither, 3, 3},    // code 0
    };
    for (const Case& c : cases) {
        ObjectBand in(kCmyk32Po8, 4, 4, 1);
        in.Fill({c.c, c.m, 255, c.k});
        Output out(kKcmy2x4, 4, 1, 4);
        settings.iemParam0 = c.param0;
        ASSERT_EQ(Run(&HalftoneColorMultiScreen, out, in, 0, false, c.dither), 1);
        EXPECT_EQ(out.Line(1, 0)[0] >> 6, c.wantC) << int(c.c) << " " << int(c.k) << " " << c.param0;
        EXPECT_EQ(out.Line(2, 0)[0] >> 6, c.wantM) << int(c.c) << " " << int(c.k) << " " << c.param0;
        EXPECT_EQ(out.Line(3, 0)[0] >> 6, 3);  // Y never capped
    }
    // Code 5 with cyan not dark itself: M capped, C kept.
    params[2] = 120;
    ObjectBand in(kCmyk32Po8, 4, 4, 1);
    in.Fill({110, 255, 255, 100});
    Output out(kKcmy2x4, 4, 1, 4);
    settings.iemParam0 = 1;
    ASSERT_EQ(Run(&HalftoneColorMultiScreen, out, in, 0, false, &dither), 1);
    EXPECT_EQ(out.Line(1, 0)[0] >> 6, 0);   // 110 < 230: value 0 whatever the cap
    EXPECT_EQ(out.Line(2, 0)[0] >> 6, 0);   // code 5: P[10] = 0
}

// A flat patch over whole cells: the mean value of each plane is the mean
// count of thresholds at or below the level in the prepared cell.
TEST_F(ObjectScreening, FlatPatchesGiveTheShareOfTheirThresholds) {
    struct Case {
        int32_t format, levels, bits;
    };
    for (const Case c : {Case{kKcmy2x4, 3, 2}, Case{kKcmy4x4, 15, 4}}) {
        Screens(c.format);
        const PreparedScreen& s = service.screens[0];
        for (const uint8_t level : {uint8_t{0}, uint8_t{40}, uint8_t{128}, uint8_t{201}, uint8_t{255}}) {
            int64_t share = 0;
            for (int32_t r = 0; r < s.cellHeight; ++r)
                for (int32_t x = 0; x < s.cellWidth; ++x)
                    for (int k = 0; k < c.levels; ++k)
                        share += s.thresholds[r * s.rowStride + x * (c.levels + 1) + k] <= level;
            ObjectBand in(kCmyk32Po8, 4, s.cellWidth, s.cellHeight);
            in.Fill({level, level, level, level});
            Output out(c.format, s.cellWidth, s.cellHeight, 4);
            Run(&HalftoneColorMultiScreen, out, in, 0);
            for (int p = 0; p < 4; ++p) {
                int64_t sum = 0;
                for (int32_t y = 0; y < s.cellHeight; ++y)
                    for (int32_t x = 0; x < s.cellWidth; ++x) {
                        const int perByte = 8 / c.bits;
                        sum += out.Line(p, y)[x / perByte] >> (8 - c.bits * (x % perByte + 1)) & ((1 << c.bits) - 1);
                    }
                EXPECT_EQ(sum, share) << c.format << " level " << int(level) << " plane " << p;
            }
        }
    }
}

// Bands cut from a page give the page's raster: screen rows follow the page
// line, HalfHeight parity the band line (even band heights).
TEST_F(ObjectScreening, BandSplitsGiveThePagesRaster) {
    struct Case {
        HalftoneKernelEntry entry;
        int32_t input, channels, format, widthFactor, linesFactor, linesDivisor, planes, band;
    };
    const Case cases[] = {
        {&HalftoneMonoScreen, kGray8Po8, 1, kBlack1, 2, 2, 1, 1, 5},
        {&HalftoneMonoScreen, kGray8Po8, 1, kBlack2, 1, 1, 2, 1, 6},
        {&HalftoneMonoScreen, kGray8Po8, 1, kBlack4, 1, 1, 1, 1, 7},
        {&HalftoneColorBiScreen, kCmyk32Po8, 4, kKcmy1x4, 2, 1, 1, 4, 5},
        {&HalftoneColorMultiScreen, kCmyk32Po8, 4, kKcmy2x4, 1, 1, 1, 4, 7},
        {&HalftoneColorMultiScreen, kCmyk32Po8, 4, kKcmy2x4, 1, 1, 2, 4, 4},
        {&HalftoneColorMultiScreen, kCmyk32Po8, 4, kKcmy4x4, 1, 1, 1, 4, 3},
    };
    constexpr int32_t kWidth = 30, kLines = 84;
    for (const Case& c : cases) {
        Screens(c.format);
        settings.iemParam0 = 1;
        ObjectBand page(c.input, c.channels, kWidth, kLines);
        page.Random(19);
        for (int i = 0; i < kWidth * kLines; i += 7) page.Objects()[i] = static_cast<uint8_t>(i % 3 == 0 ? 0xFF : 1);
        const int32_t outWidth = kWidth * c.widthFactor;
        auto outLines = [&](int32_t lines) { return lines * c.linesFactor / c.linesDivisor; };
        Output whole(c.format, outWidth, outLines(kLines), c.planes);
        ASSERT_EQ(Run(c.entry, whole, page, 0, false, &dither), 1);
        for (int32_t first = 0; first < kLines; first += c.band) {
            const int32_t count = std::min(c.band, kLines - first);
            ObjectBand part = page.Lines(first, count);
            Output out(c.format, outWidth, outLines(count), c.planes);
            Run(c.entry, out, part, first, false, &dither);
            for (int p = 0; p < c.planes; ++p)
                for (int32_t y = 0; y < out.d.lines; ++y)
                    ASSERT_EQ(0, std::memcmp(out.Line(p, y), whole.Line(p, outLines(first) + y), out.d.bytesPerLine))
                        << c.format << " band at " << first << " plane " << p << " line " << y;
        }
    }
}

// What the entries refuse, and the lines they write at most.
TEST_F(ObjectScreening, BadCallsWriteNothingOutsideTheOutput) {
    Screens(kKcmy2x4);
    ObjectBand in(kCmyk32Po8, 4, 16, 5);
    in.Fill({0, 0, 0, 0});
    // HalfHeight: 5 lines into 2 output lines leave the fifth unwritten; the
    // output holds exactly the two lines.
    Output half(kKcmy2x4, 16, 2, 4);
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, half, in, 0), 1);
    for (uint8_t b : half.bytes) EXPECT_EQ(b, 0x00);
    // 4-bit output of fewer lines than the input: only its lines.
    Screens(kKcmy4x4);
    Output shortFour(kKcmy4x4, 16, 3, 4);
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, shortFour, in, 0), 1);
    for (uint8_t b : shortFour.bytes) EXPECT_EQ(b, 0x00);
    // 2-bit doubled output has no case in this family.
    Screens(kKcmy2x4);
    Output doubled(kKcmy2x4, 32, 10, 4);
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, doubled, in, 0), 0);
    // Zero sizes, a short output buffer, a 1-bit screen for 2-bit output,
    // an object plane past the buffer.
    Output same(kKcmy2x4, 16, 5, 4);
    in.d.width = 0;
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, same, in, 0), 0);
    in.d.width = 16;
    same.d.bufferSize -= 1;
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, same, in, 0), 0);
    same.d.bufferSize += 1;
    Screens(kKcmy1x4);
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, same, in, 0), 0);
    Screens(kKcmy2x4);
    in.d.bufferSize -= 1;
    EXPECT_EQ(Run(&HalftoneColorMultiScreen, same, in, 0), 0);
    EXPECT_EQ(Run(&HalftoneColorBiScreen, same, in, 0), 0);
    in.d.bufferSize += 1;
    for (uint8_t b : same.bytes) EXPECT_EQ(b, 0xFF);
    // KCMY2X4 output is no case of the bi-level entry.
    EXPECT_EQ(Run(&HalftoneColorBiScreen, same, in, 0), 0);
}

// Screens in the SSE2 class's layout are refused by the scalar multi-level
// kernels instead of being misread.
TEST_F(ObjectScreening, ScreensOfTheOtherLayoutAreRefused) {
    CSSE2HalftoningService sse2;
    ObjectBand in(kCmyk32Po8, 4, 16, 4);
    in.Fill({0, 0, 0, 0});
    for (int32_t format : {kKcmy2x4, kKcmy4x4}) {
        ScreenSet screens;
        for (int i = 0; i < kScreenCount; ++i) {
            ASSERT_EQ(BuildDefaultScreen(&sse2.screens[i], format, sse2.Layout()), 1);
            screens.screens[i] = &sse2.screens[i];
            screens.columns[i] = sse2.GetColumnIndex(i, 16);
        }
        screens.objectPlane = in.Objects();
        Output out(format, 16, 4, 4);
        EXPECT_EQ(HalftoneColorMultiScreen(&out.d, &in.d, nullptr, &settings, &screens), 0) << format;
        EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 0xFF));
    }
    ObjectBand gray(kGray8Po8, 1, 16, 4);
    for (int32_t format : {kBlack2, kBlack4}) {
        ScreenSet screens;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(BuildDefaultScreen(&sse2.screens[i], format, sse2.Layout()), 1);
            screens.screens[i] = &sse2.screens[i];
            screens.columns[i] = sse2.GetColumnIndex(i, 16);
        }
        screens.objectPlane = gray.Objects();
        std::fill(gray.bytes.begin(), gray.bytes.begin() + 64, 0);
        Output out(format, 16, 4, 1);
        EXPECT_EQ(HalftoneMonoScreen(&out.d, &gray.d, nullptr, &settings, &screens), 0) << format;
        EXPECT_EQ(out.bytes, std::vector<uint8_t>(out.bytes.size(), 0xFF));
    }
}

}  // namespace
}  // namespace tvra
