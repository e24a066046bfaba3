#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>

#include "halftone/screens/builtin_screens.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/halftone_fixtures.h"
#include "halftone/kernels/mono_kernel_fixture.h"

namespace tvra {
namespace {

using test::GrayBand;
using test::GrayPage;
using test::OutputBand;

class MonoKernels : public test::MonoKernelTest {
protected:
    // Screen 0 (and 1) from a threshold table of w x h pixels.
    void TableScreen(int index, int32_t format, uint16_t w, uint16_t h, uint16_t levels,
                     const std::vector<uint8_t>& pixels) {
        ASSERT_EQ(PrepareScreenForFormat(&service.screens[index],
                                         test::ScreenTableData(w, h, levels, pixels), format,
                                         service.Layout()),
                  1);
    }
};

TEST_F(MonoKernels, TwoBitValuesCountTheThresholdsAtOrBelowTheLevel) {
    TableScreen(0, kBlack2, 1, 1, 3, {200, 120, 40, 0});
    GrayPage page(4, 1);
    page.levels = {199, 100, 30, 200};
    GrayBand in(page, 0, 1, 0, false);
    OutputBand out(kBlack2, 4, 1);
    EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
    EXPECT_EQ(out.bytes[0], 0x93);  // 2, 1, 0, 3
}

TEST_F(MonoKernels, OneBitDotsBelowTheThresholdOnly) {
    TableScreen(0, kBlack1, 1, 1, 1, {128});
    GrayPage page(4, 1);
    page.levels = {128, 127, 0, 255};
    GrayBand in(page, 0, 1, 0, false);
    OutputBand out(kBlack1, 4, 1);
    EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
    EXPECT_EQ(out.bytes[0], 0x9F);
    // An all-white band leaves the output as it was and reports nothing.
    GrayPage white(4, 2);
    GrayBand whiteBand(white, 0, 2, 0, false);
    OutputBand blank(kBlack1, 4, 2);
    EXPECT_EQ(Run(&HalftoneMonoNo, blank, whiteBand, 0), 0);
    EXPECT_EQ(blank.bytes, std::vector<uint8_t>(2, 0xFF));
}

TEST_F(MonoKernels, ScreenRowsStartAtTheBandsPageLine) {
    TableScreen(0, kBlack1, 1, 4, 1, {10, 20, 30, 40});
    GrayPage page(1, 4, 25);
    GrayBand in(page, 0, 4, 0, false);
    OutputBand out(kBlack1, 1, 4);
    Run(&HalftoneMonoNo, out, in, 5);  // row 1 first: 20, 30, 40, 10
    EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0xFF, 0x7F, 0x7F, 0xFF}));
}

TEST_F(MonoKernels, UntaggedLinesAreSkippedExceptByMethodTwo) {
    TableScreen(0, kBlack1, 1, 1, 1, {200});
    GrayPage page(8, 2, 0);
    for (int32_t method : {0, 1, 2}) {
        settings.iemMethod = method;
        settings.edgeEnhance = method == 0 ? 0 : 1;
        GrayBand in(page, 0, 2, 0, false);
        in.tags[1] = 0;
        OutputBand out(kBlack1, 8, 2);
        EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
        EXPECT_EQ(out.bytes[0], 0x00) << method;
        EXPECT_EQ(out.bytes[1], method == 2 ? 0x00 : 0xFF) << method;
    }
}

TEST_F(MonoKernels, SizeRatiosAndTheirPacking) {
    TableScreen(0, kBlack1, 1, 1, 1, {128});
    GrayPage page(3, 2, 0);
    {
        // Wide, input width 3: bits 7 to 2 of the first byte.
        GrayBand in(page, 0, 1, 0, false);
        OutputBand out(kBlack1, 6, 1);
        EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
        EXPECT_EQ(out.bytes[0], 0x03);
    }
    {
        // Double: two lines of two pixels per input pixel.
        GrayBand in(page, 0, 1, 0, false);
        OutputBand out(kBlack1, 6, 2);
        EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
        EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0x03, 0x03}));
    }
    {
        // HalfHeight: line 0 clears the upper bit, line 1 the lower one.
        GrayPage two(1, 2, 255);
        two.At(0, 0) = 0;
        GrayBand in(two, 0, 2, 0, false);
        OutputBand out(kBlack2, 1, 1);
        EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
        EXPECT_EQ(out.bytes[0], 0x7F);
        two.At(0, 0) = 255;
        two.At(0, 1) = 0;
        GrayBand lower(two, 0, 2, 0, false);
        OutputBand out2(kBlack2, 1, 1);
        Run(&HalftoneMonoNo, out2, lower, 0);
        EXPECT_EQ(out2.bytes[0], 0xBF);
    }
    {
        // Ratios without a case, and zero sizes, fail before any write.
        GrayBand in(page, 0, 2, 0, false);
        for (auto [format, w, l] : {std::tuple{kBlack1, 9, 2}, {kBlack2, 6, 2}, {kBlack1, 0, 2},
                                    {kBlack4, 3, 0}, {kGray8, 3, 2}}) {
            OutputBand out(format, w, l);
            EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 0) << format << " " << w << " " << l;
        }
    }
}

TEST_F(MonoKernels, WritesStayInsideTheOutputBand) {
    BuiltinScreens(kBlack4);
    GrayPage page(10, 6, 0);
    GrayBand in(page, 0, 6, 0, false);
    // BLACK4 takes no ratio test: fewer and narrower output lines clip.
    OutputBand out(kBlack4, 4, 2);
    EXPECT_EQ(Run(&HalftoneMonoNo, out, in, 0), 1);
    EXPECT_EQ(out.bytes, std::vector<uint8_t>(4, 0x00));
    // HalfHeight with an odd number of input lines: the last one is dropped.
    BuiltinScreens(kBlack1);
    GrayBand odd(page, 0, 5, 0, false);
    OutputBand half(kBlack2, 10, 2);
    EXPECT_EQ(Run(&HalftoneMonoNo, half, odd, 0), 1);
    // A 2-bit case with a 1-bit screen is refused rather than read past it.
    OutputBand same2(kBlack2, 10, 5);
    EXPECT_EQ(Run(&HalftoneMonoNo, same2, odd, 0), 0);
}

TEST_F(MonoKernels, ObjectTypesChooseTheScreenOrSkipThePixel) {
    TableScreen(0, kBlack1, 1, 1, 1, {100});
    TableScreen(1, kBlack1, 1, 1, 1, {200});
    GrayPage page(4, 1, 150);
    page.objects = {0x00, 0x01, 0x3F, 0x37};  // default, alternate, skipped, alternate
    GrayBand in(page, 0, 1, 0, true);
    OutputBand out(kBlack1, 4, 1);
    EXPECT_EQ(Run(&HalftoneMonoEx, out, in, 0), 1);
    EXPECT_EQ(out.bytes[0], 0xAF);  // 1 0 1 0: alternate screens dot, the skipped pixel stays
    // The 2-bit doubled kernel reads neither the object plane nor the
    // alternate screen.
    TableScreen(0, kBlack2, 1, 1, 3, {200, 120, 40, 0});
    TableScreen(1, kBlack2, 1, 1, 3, {0, 0, 0, 0});
    OutputBand doubled(kBlack2, 8, 2);
    EXPECT_EQ(Run(&HalftoneMonoEx, doubled, in, 0), 1);
    for (uint8_t b : doubled.bytes) EXPECT_EQ(b, 0xAA);  // every value 2
}

// Thresholds of a built-in screen at or below a level.
int64_t ThresholdsAtOrBelow(int bits, int level) {
    const BuiltinScreen s = GetBuiltinScreen(bits);
    int64_t count = 0;
    for (int r = 0; r < s.cellHeight; ++r) {
        for (int k = 0; k < s.levels; ++k) {
            for (int x = 0; x < s.cellWidth; ++x) {
                count += s.bytes[(r * s.levels + k) * s.rowStride + x] <= level;
            }
        }
    }
    return count;
}

// The sum of the packed values of `bits` bits.
int64_t SumOfValues(const std::vector<uint8_t>& bytes, int bits) {
    int64_t n = 0;
    for (uint8_t b : bytes) {
        for (int shift = 0; shift < 8; shift += bits) n += (b >> shift) & ((1 << bits) - 1);
    }
    return n;
}

struct CoverageCase {
    const char* name;
    int32_t outFormat, screenFormat;
    int32_t inWidth, inLines, outWidth, outLines;
    int bits;  // of the built-in screen
};

TEST_F(MonoKernels, FlatLevelsCoverTheirShareOfThresholdsAtEveryRatio) {
    // Each band covers the cell whole number of times, so the white output
    // bits (or the summed 2- and 4-bit values) count the thresholds at or
    // below the level, whatever screen row the band starts at.
    const CoverageCase cases[] = {
        {"BLACK1 same", kBlack1, kBlack1, 96, 96, 96, 96, 1},
        {"BLACK1 wide", kBlack1, kBlack1, 48, 96, 96, 96, 1},
        {"BLACK1 double", kBlack1, kBlack1, 48, 48, 96, 96, 1},
        {"BLACK2 half height", kBlack2, kBlack1, 96, 192, 96, 96, 1},
        {"BLACK2 same", kBlack2, kBlack2, 24, 24, 24, 24, 2},
        {"BLACK2 double", kBlack2, kBlack2, 12, 12, 24, 24, 2},
        {"BLACK4", kBlack4, kBlack4, 24, 24, 24, 24, 4},
    };
    for (const CoverageCase& c : cases) {
        BuiltinScreens(c.screenFormat);
        for (int level : {0, 1, 64, 128, 200, 254}) {
            for (int32_t firstLine : {0, 5, 37}) {
                GrayPage page(c.inWidth, c.inLines, static_cast<uint8_t>(level));
                GrayBand in(page, 0, c.inLines, 0, false);
                OutputBand out(c.outFormat, c.outWidth, c.outLines);
                Run(&HalftoneMonoNo, out, in, firstLine);
                // Half height puts two cells into one output: both count.
                const bool halfHeight = c.outFormat == kBlack2 && c.screenFormat == kBlack1;
                const int64_t white = halfHeight ? SumOfValues(out.bytes, 1)
                                                 : SumOfValues(out.bytes, GetBitsPerPixel(c.outFormat));
                EXPECT_EQ(white, (halfHeight ? 2 : 1) * ThresholdsAtOrBelow(c.bits, level))
                    << c.name << " level " << level << " line " << firstLine;
            }
        }
    }
}

// A text-like page: strokes, thin white gaps and a gray ramp, with objects.
GrayPage TextLikePage(int32_t w, int32_t h) {
    GrayPage page(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t v = 255;
            if ((x / 5) % 3 == 0 && y % 11 < 8) v = 20;           // strokes
            if (x % 17 == 3) v = 255;                               // one-pixel white gaps
            if (y > h / 2) v = static_cast<uint8_t>((x * 255) / w);  // ramp
            if ((x + y) % 23 == 0) v = 90;
            page.At(x, y) = v;
            page.objects[static_cast<size_t>(y) * w + x] =
                static_cast<uint8_t>((x / 7 + y / 5) % 4 == 0 ? 0x01 : (x / 9) % 5 == 0 ? 0x1B : 0x00);
        }
    }
    return page;
}

struct SplitCase {
    int32_t outFormat, screenFormat;
    int32_t widthFactor, lineFactor;  // output size per input pixel
    int32_t method;
};

TEST_F(MonoKernels, BandsOfAnyHeightGiveThePagesRaster) {
    const SplitCase cases[] = {
        {kBlack1, kBlack1, 1, 1, 0}, {kBlack1, kBlack1, 1, 1, 1}, {kBlack1, kBlack1, 1, 1, 2},
        {kBlack1, kBlack1, 2, 1, 1}, {kBlack1, kBlack1, 2, 2, 3}, {kBlack1, kBlack1, 2, 2, 2},
        {kBlack2, kBlack2, 1, 1, 1}, {kBlack2, kBlack2, 1, 1, 2}, {kBlack2, kBlack2, 2, 2, 3},
        {kBlack4, kBlack4, 1, 1, 1}, {kBlack4, kBlack4, 1, 1, 2},
    };
    const int32_t width = 61, lines = 48;
    const GrayPage page = TextLikePage(width, lines);
    settings.edgeEnhance = 1;
    settings.patternOpt = 1;
    service.iemTables.table3[0x0F0F] = 1;  // give pattern smoothing something to match
    for (bool ex : {false, true}) {
        const HalftoneKernelEntry entry = ex ? &HalftoneMonoEx : &HalftoneMonoNo;
        for (const SplitCase& c : cases) {
            BuiltinScreens(c.screenFormat);
            settings.iemMethod = c.method;
            const int32_t outWidth = width * c.widthFactor;
            const int32_t outBpl = static_cast<int32_t>(GetBytesPerLine(outWidth, c.outFormat));
            auto screenPage = [&](int32_t bandLines) {
                std::vector<uint8_t> raster;
                for (int32_t first = 0; first < lines; first += bandLines) {
                    const int32_t count = std::min(bandLines, lines - first);
                    GrayBand in(page, first, count, 3, ex);
                    OutputBand out(c.outFormat, outWidth, count * c.lineFactor);
                    Run(entry, out, in, first);
                    raster.insert(raster.end(), out.bytes.begin(), out.bytes.end());
                }
                return raster;
            };
            const std::vector<uint8_t> whole = screenPage(lines);
            ASSERT_EQ(whole.size(), static_cast<size_t>(outBpl) * lines * c.lineFactor);
            for (int32_t bandLines : {16, 7, 1}) {
                EXPECT_EQ(screenPage(bandLines), whole)
                    << (ex ? "Ex " : "No ") << c.outFormat << " method " << c.method << " bands of "
                    << bandLines;
            }
        }
    }
}

TEST_F(MonoKernels, EdgeEnhancementChangesEdgesOnly) {
    BuiltinScreens(kBlack2);
    const GrayPage page = TextLikePage(40, 20);
    GrayBand in(page, 0, 20, 3, false);
    settings.edgeEnhance = 1;
    OutputBand plain(kBlack2, 40, 20), enhanced(kBlack2, 40, 20);
    settings.iemMethod = 0;
    Run(&HalftoneMonoNo, plain, in, 0);
    settings.iemMethod = 1;
    Run(&HalftoneMonoNo, enhanced, in, 0);
    EXPECT_NE(plain.bytes, enhanced.bytes);
    // Flat areas keep their screening: the first ramp line's far right part
    // is smooth.
    GrayPage flat(40, 8, 128);
    GrayBand flatBand(flat, 0, 8, 0, false);
    OutputBand a(kBlack2, 40, 8), b(kBlack2, 40, 8);
    settings.iemMethod = 0;
    Run(&HalftoneMonoNo, a, flatBand, 0);
    settings.iemMethod = 1;
    Run(&HalftoneMonoNo, b, flatBand, 0);
    EXPECT_EQ(a.bytes, b.bytes);
}

// 2-bit doubled output has no method-1 or method-2 kernel: both screen as
// method 0 does, untagged lines included, in either family.
TEST_F(MonoKernels, TwoBitDoubleScreensAlikeWithMethodsZeroToTwo) {
    BuiltinScreens(kBlack2);
    const GrayPage page = TextLikePage(40, 20);
    settings.edgeEnhance = 1;
    settings.patternOpt = 1;
    for (bool ex : {false, true}) {
        const HalftoneKernelEntry entry = ex ? &HalftoneMonoEx : &HalftoneMonoNo;
        GrayBand in(page, 0, 20, 3, ex);
        for (int32_t line : {2, 3, 11}) in.tags[static_cast<size_t>(in.above + line)] = 0;
        std::vector<uint8_t> raster[3];
        for (int32_t method : {0, 1, 2}) {
            settings.iemMethod = method;
            OutputBand out(kBlack2, 80, 40);
            EXPECT_EQ(Run(entry, out, in, 0), 1) << method;
            raster[method] = out.bytes;
        }
        EXPECT_EQ(raster[1], raster[0]) << (ex ? "Ex" : "No");
        EXPECT_EQ(raster[2], raster[0]) << (ex ? "Ex" : "No");
        // The untagged lines stay blank.
        const int32_t bpl = static_cast<int32_t>(GetBytesPerLine(80, kBlack2));
        for (int32_t row : {4, 5, 6, 7, 22, 23}) {
            EXPECT_EQ(std::vector<uint8_t>(raster[0].begin() + row * bpl, raster[0].begin() + (row + 1) * bpl),
                      std::vector<uint8_t>(static_cast<size_t>(bpl), 0xFF))
                << row;
        }
    }
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

class MonoExKernels : public test::MonoKernelTest {};

TEST_F(MonoExKernels, ObjectClassesInTheEdgeEnhancementKernels) {
    // Default screen: threshold 100; alternate: 200. Flat level 150, so no
    // edge step changes a level: the screen alone decides.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(PrepareScreenForFormat(&service.screens[i],
                                         test::ScreenTableData(1, 1, 1, {static_cast<uint8_t>(100 * (i + 1))}),
                                         kBlack1, service.Layout()),
                  1);
    }
    struct Case {
        int32_t method;
        uint8_t object;
        uint8_t level;
        uint8_t bits;  // of the first output byte, pixel 0 only
    };
    const Case cases[] = {
        {1, 0x01, 150, 0x00},  // alternate screen: dot
        {1, 0x1B, 150, 0x80},  // class 2 takes the default screen
        {1, 0x3F, 150, 0x80},  // class 255 is screened (default screen)
        {1, 0x01, 255, 0x80},  // level 255 is skipped
        {2, 0x3F, 0, 0x80},    // method 2 skips class 255 whatever the level
        {2, 0x01, 150, 0x00},
        {0, 0x3F, 0, 0x80},    // screening: class 255 untouched
        {0, 0xC1, 150, 0x00},  // only the low six bits count
    };
    settings.edgeEnhance = 1;
    for (const Case& c : cases) {
        settings.iemMethod = c.method;
        GrayPage page(8, 1, c.level);
        for (uint8_t& o : page.objects) o = c.object;
        GrayBand in(page, 0, 1, 0, true);
        OutputBand out(kBlack1, 8, 1);
        Run(&HalftoneMonoEx, out, in, 0);
        EXPECT_EQ(out.bytes[0] & 0x80, c.bits) << "method " << c.method << " object " << int(c.object)
                                              << " level " << int(c.level);
    }
    // Without the object plane or the alternate screen the Ex entry refuses.
    GrayPage page(8, 1, 0);
    GrayBand in(page, 0, 1, 0, false);
    OutputBand out(kBlack1, 8, 1);
    EXPECT_EQ(Run(&HalftoneMonoEx, out, in, 0), 0);
    EXPECT_EQ(out.bytes[0], 0xFF);
}

}  // namespace
}  // namespace tvra
