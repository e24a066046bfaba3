// The halftoning stage in the chain, through the exported functions.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "halftone/kernels/mono_kernel_fixture.h"
#include "halftone/kernels/object_band_fixture.h"
#include "tvra.h"

namespace tvra {
namespace {

// The creation string configures the handle and the conversion string the job. bits is counted per
// plane, so KCMY1X4 expects 1 and not 4.
struct PipelineCase {
    const char* creation;
    const char* conversion;
    int32_t extraLines;  // as the driver receives them
    int32_t bits;
};

TEST(HalftonePipeline, ConversionInfoReportsTheStageAndItsExtraLines) {
    // Without an edge or pattern option no extra lines are needed. The gray cases with such an
    // option report 4, with or without SIMD. Scalar colour from CMYK32 reports 3, and SIMD colour
    // from RGB24 reports 4.
    const PipelineCase cases[] = {
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", 0, 1},
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2", 4, 2},
        {"ID_EDGEENHANCE=NORMAL,ID_SIMD=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4", 4, 4},
        {"ID_PATTERNOPT=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", 4, 1},
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4", 3, 1},
        {"ID_TRAPPING=MAXIMUM,ID_SIMD=ON", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4", 4, 1},
    };
    for (const PipelineCase& c : cases) {
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(c.creation, &handleInfo);
        ASSERT_NE(handle, nullptr) << c.creation;
        // Zeroed first, so that a nonzero value found later must come from the call.
        ConversionInfo info{};
        ASSERT_EQ(TVRA_InitializeConversion(handle, c.conversion, &info), 1) << c.conversion;
        EXPECT_EQ(info.extraLines, c.extraLines) << c.creation << " " << c.conversion;
        EXPECT_EQ(info.outputBitsPerPixel, c.bits) << c.conversion;
        EXPECT_EQ(TVRA_ReleaseHandle(handle), 1);
    }
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

using test::GrayBand;
using test::GrayPage;
using test::OutputBand;

// A page of `bytesPerPixel` bytes per pixel through processing mode 3 in
// bands, the raster gathered from what each call returns (the planes of
// each band one after the other). across, down: the output's size;
// returnedLines: the lines of each band returned.
std::vector<uint8_t> RasterThroughTheLibrary(const char* creation, const char* conversion,
                                             int32_t inputFormat, int32_t bytesPerPixel,
                                             int32_t width, const std::vector<uint8_t>& page,
                                             int32_t bandLines, int32_t outputFormat,
                                             int32_t planes, int32_t across = 1, int32_t down = 2,
                                             std::vector<int32_t>* returnedLines = nullptr) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation, &handleInfo);
    // A function that returns a value cannot use the ASSERT macros, which return without one, so
    // these checks let it run on.
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion, &info), 1) << creation << " " << conversion;
    const int32_t lineBytes = width * bytesPerPixel;
    // The page has to be a whole number of bands. The loop copies bandLines lines each time, and a
    // shorter last band would read past the end of the page. The callers use 60 lines in bands of
    // 20, 36 in bands of 12 and 48 in bands of 16.
    const int32_t lines = static_cast<int32_t>(page.size()) / lineBytes;
    std::vector<uint8_t> raster;
    for (int32_t first = 0; first < lines; first += bandLines) {
        std::vector<uint8_t> bytes(page.begin() + int64_t{first} * lineBytes,
                                   page.begin() + int64_t{first + bandLines} * lineBytes);
        std::vector<uint8_t> tags(static_cast<size_t>(bandLines), 4);
        BandDescriptor in{};
        in.format = inputFormat;
        in.width = width;
        in.lines = bandLines;
        in.bytesPerLine = lineBytes;
        in.bufferSize = static_cast<int32_t>(bytes.size());
        in.data = bytes.data();
        in.lineTags = tags.data();
        // Output pixels per input pixel across, output lines per two input lines.
        BandDescriptor out = OutputBand(outputFormat, across * width, down * bandLines / 2).d;
        // OutputBand sizes one plane, so the size is multiplied by the number of planes. The line
        // count is down * bandLines / 2: for a band of 16 lines, down 1 gives 8, down 2 gives 16
        // and down 4 gives 32.
        out.bufferSize *= planes;
        // The pointer was copied from a temporary OutputBand whose memory is already gone. It is
        // cleared here, and the one read after the call is the one the library put in.
        out.data = nullptr;
        // A result of 0 adds nothing to the raster. Otherwise the line count and stride are read
        // from the returned descriptor, since a band held up for its context lines can return a
        // different number of lines than it was given.
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
            // Copied at once, before the next call can reuse the memory. The planes lie one after
            // the other, so a single range covers them.
            raster.insert(raster.end(), out.data, out.data + int64_t{planes} * out.lines * out.bytesPerLine);
            if (returnedLines != nullptr) returnedLines->push_back(out.lines);
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
}

// Gray pages take one byte per pixel and give one plane, at the same size as the input.
std::vector<uint8_t> ScreenThroughTheLibrary(const char* creation, const char* conversion,
                                             const GrayPage& page, int32_t bandLines,
                                             int32_t format) {
    return RasterThroughTheLibrary(creation, conversion, kGray8, 1, page.width, page.levels, bandLines,
                                   format, 1);
}

// Adds no members: the settings and the screens come from the kernel fixture, so that a kernel can
// be run directly beside the library.
class HalftoneMode3 : public test::MonoKernelTest {};

TEST_F(HalftoneMode3, GrayPagesComeOutAsScreenedRaster) {
    // A page of 60 lines in three bands, screened with and without edge
    // enhancement; the reference is the kernel on the whole page with the
    // white context lines the band engine gives a page's edges.
    GrayPage page(50, 60);
    // Blocks of value 30, four pixels wide and six lines high, break up a ramp of 5 * x, which
    // gives the edge and pattern methods something to work on. At (9, 0), 9 / 4 is 2 and even, so
    // the pixel is 30; at (5, 0) it is 25.
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 50; ++x) {
            page.At(x, y) = static_cast<uint8_t>((x / 4) % 2 == 0 && y % 9 < 6 ? 30 : (x * 5) % 256);
        }
    }
    GrayPage padded(50, 68, 255);
    std::copy(page.levels.begin(), page.levels.end(), padded.levels.begin() + 4 * 50);

    struct Case {
        const char* creation;
        const char* conversion;
        int32_t format;
        int32_t method;
    };
    const Case cases[] = {
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SOURCEHEIGHT=60", kBlack1, 0},
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SOURCEHEIGHT=60",
         kBlack1, 1},
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2,N_SOURCEHEIGHT=60",
         kBlack2, 1},
        {"ID_PATTERNOPT=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4,N_SOURCEHEIGHT=60",
         kBlack4, 2},
    };
    for (const Case& c : cases) {
        // The screens depend on the output format, so they are built anew for each case.
        BuiltinScreens(c.format);
        // Sets by hand what the creation string asks of the library: ID_EDGEENHANCE goes with
        // method 1 and ID_PATTERNOPT with method 2. All three fields are written each time, so
        // nothing carries over from the case before.
        settings.iemMethod = c.method;
        settings.edgeEnhance = c.method == 1 ? 1 : 0;
        settings.patternOpt = c.method == 2 ? 1 : 0;
        GrayBand whole(padded, 4, 60, 4, false);
        OutputBand expected(c.format, 50, 60);
        Run(&HalftoneMonoNo, expected, whole, 0);
        // Three bands of 20 lines have to add up to the raster of one run over the page. A wrong
        // context line at a join between bands would show as a difference.
        const std::vector<uint8_t> raster =
            ScreenThroughTheLibrary(c.creation, c.conversion, page, 20, c.format);
        EXPECT_EQ(raster, expected.bytes) << c.creation << " " << c.conversion;
    }
}

// A CMYK page with object plane, 40 x 48, and its bands through processing
// mode 3: each plane's lines in page order as the calls return them.
class ColourMode3 : public test::ObjectBandTest {
protected:
    static constexpr int32_t kWidth = 40, kLines = 48;

    ColourMode3() : page(kCmyk32Pe8, 4, kWidth, kLines) {
        for (int32_t y = 0; y < kLines; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Strokes cover 3 of every 10 columns and 8 of every 12 lines. The period of 12
                // lines does not divide a band of 16, so band joins fall at different places in
                // the pattern.
                const bool stroke = x % 10 < 3 && y % 12 < 8;
                // The largest values are 234 for 6 * x, 235 for 5 * y and 186 for the sum, so none
                // of the casts wraps.
                const uint8_t pixel[4] = {static_cast<uint8_t>(stroke ? 255 : 6 * x), static_cast<uint8_t>(5 * y),
                                          static_cast<uint8_t>(100 + x + y), static_cast<uint8_t>(stroke ? 0 : 230)};
                std::copy(pixel, pixel + 4, page.Pixel(x, y));
                // Three object values are mixed: 0x01 on the strokes, 0x3F on diagonals such as
                // (4, 9), where x + y is 13, and 0 elsewhere.
                page.Objects()[y * kWidth + x] = static_cast<uint8_t>(stroke ? 0x01 : (x + y) % 13 == 0 ? 0x3F : 0);
            }
        }
    }

    // widthFactor and linesFactor / linesDivisor: the output band's size.
    std::vector<uint8_t> ThroughTheLibrary(const std::string& creation, const std::string& conversion,
                                           int32_t input, int32_t format, int32_t bandLines,
                                           int32_t widthFactor = 1, int32_t linesFactor = 1,
                                           int32_t linesDivisor = 1) {
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
        EXPECT_NE(handle, nullptr);
        ConversionInfo info{};
        EXPECT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &info), 1) << conversion;
        // Planes are gathered separately over all bands. The library returns the four planes of
        // one band together, so simply appending the calls would give an order that depends on the
        // band height, and rasters of different band heights could not be compared.
        std::vector<std::vector<uint8_t>> planes(4);
        const bool objects = input != kCmyk32;
        for (int32_t first = 0; first < kLines; first += bandLines) {
            // Takes the pixels from the first line up to the start of the line after the band,
            // which relies on the lines of the page lying without gaps. A band of 16 lines holds
            // 2560 bytes.
            std::vector<uint8_t> band(page.Pixel(0, first), page.Pixel(0, first + bandLines));
            if (objects) {
                // The object plane follows the pixels of its own band: 640 more bytes for 16
                // lines. It has to be cut out band by band, because on the page it lies behind all
                // the pixel lines.
                band.insert(band.end(), page.Objects() + first * kWidth, page.Objects() + (first + bandLines) * kWidth);
            }
            std::vector<uint8_t> tags(static_cast<size_t>(bandLines), 4);
            BandDescriptor in{};
            in.format = input;
            in.width = kWidth;
            in.lines = bandLines;
            in.bytesPerLine = 4 * kWidth;
            // Counts the object plane too when there is one, so 3200 bytes for 16 lines.
            in.bufferSize = static_cast<int32_t>(band.size());
            in.data = band.data();
            in.lineTags = tags.data();
            // The output lines follow the size ratio: 24 input lines at a ratio of 1 to 2 ask for
            // 12.
            BandDescriptor out =
                test::Output(format, widthFactor * kWidth, bandLines * linesFactor / linesDivisor, 4).d;
            // Both pointers come from a temporary Output that no longer exists, so neither may
            // reach the library.
            out.data = nullptr;
            out.side = nullptr;
            if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
                for (int p = 0; p < 4; ++p) {
                    // The distance between planes follows from the returned line count, not from
                    // the one asked for.
                    const uint8_t* from = out.data + int64_t{p} * out.lines * out.bytesPerLine;
                    planes[p].insert(planes[p].end(), from, from + int64_t{out.lines} * out.bytesPerLine);
                }
            }
        }
        TVRA_ReleaseHandle(handle);
        std::vector<uint8_t> raster;
        // The planes are joined in order, which is the layout of the Output that the kernel fills
        // for a whole page.
        for (const auto& plane : planes) raster.insert(raster.end(), plane.begin(), plane.end());
        return raster;
    }

    test::ObjectBand page;
};

// Screening: the raster of the kernel on the whole page with the built-in
// screens.
TEST_F(ColourMode3, ScreeningMatchesTheKernelWithTheBuiltInScreens) {
    struct Case {
        const char* conversion;
        int32_t input, format;
        HalftoneKernelEntry entry;
    };
    const Case cases[] = {
        {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,N_SOURCEHEIGHT=48", kCmyk32, kKcmy2x4, &HalftoneColorMultiNo},
        {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4,N_SOURCEHEIGHT=48", kCmyk32, kKcmy4x4, &HalftoneColorMultiNo},
        {"ID_INPUTFORMAT=CMYK32PO8,ID_OUTPUTFORMAT=KCMY2X4,N_SOURCEHEIGHT=48", kCmyk32Po8, kKcmy2x4,
         &HalftoneColorMultiScreen},
        {"ID_INPUTFORMAT=CMYK32PO8,ID_OUTPUTFORMAT=KCMY4X4,N_SOURCEHEIGHT=48", kCmyk32Po8, kKcmy4x4,
         &HalftoneColorMultiScreen},
        {"ID_INPUTFORMAT=CMYK32PO8,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=48", kCmyk32Po8, kKcmy1x4,
         &HalftoneColorBiScreen},
    };
    for (const Case& c : cases) {
        // The screens are set up per output format, and the settings are put back to their
        // defaults to match the empty creation string.
        Screens(c.format, false);
        settings = HalftoneSettings{};
        // The case works on a copy of the page with another format in its descriptor, so the same
        // pixels serve the kernels with and without an object plane.
        test::ObjectBand whole = page;
        whole.d.format = c.input;
        test::Output expected(c.format, kWidth, kLines, 4);
        ASSERT_EQ(Run(c.entry, expected, whole, 0, false, &dither), 1);
        // Three calls of 16 lines are compared with one kernel run over 48 lines.
        EXPECT_EQ(ThroughTheLibrary("", c.conversion, c.input, c.format, 16), expected.bytes) << c.conversion;
    }
}

// With edge enhancement, and at the HalfHeight and doubled ratios, every
// page line comes out once, whatever the band height.
TEST_F(ColourMode3, PagesComeOutTheSameInAnyBandHeight) {
    struct Case {
        const char* creation;
        const char* conversion;
        int32_t input, format, widthFactor, linesFactor, linesDivisor;
    };
    // The last three fields give the output size. The 300 dpi case doubles both directions (2, 2,
    // 1), and the two 12X6X2L cases keep the width and halve the lines (1, 1, 2).
    const Case cases[] = {
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4", kCmyk32, kKcmy2x4, 1, 1, 1},
        {"ID_EDGEENHANCE=MAXIMUM,ID_TRAPPING=MEDIUM", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4", kCmyk32,
         kKcmy4x4, 1, 1, 1},
        {"ID_PATTERNOPT=ON", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4", kCmyk32, kKcmy2x4, 1, 1, 1},
        {"ID_EDGEENHANCE=NORMAL",
         "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=300", kCmyk32,
         kKcmy2x4, 2, 2, 1},
        {"ID_EDGEENHANCE=NORMAL",
         "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=1200", kCmyk32,
         kKcmy2x4, 1, 1, 2},
        {"", "ID_INPUTFORMAT=CMYK32PO8,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=1200",
         kCmyk32Po8, kKcmy2x4, 1, 1, 2},
    };
    for (const Case& c : cases) {
        // The height is added for every case, so the library knows that the page ends after 48
        // lines.
        const std::string conversion = std::string(c.conversion) + ",N_SOURCEHEIGHT=48";
        // The reference is itself made in two bands of 24 lines, so this test compares banded runs
        // with one another and not with a kernel run.
        const std::vector<uint8_t> whole = ThroughTheLibrary(c.creation, conversion, c.input, c.format, 24,
                                                             c.widthFactor, c.linesFactor, c.linesDivisor);
        const int32_t stride = static_cast<int32_t>(GetBytesPerLine(c.widthFactor * kWidth, c.format));
        // Checked before the contents: lines still held back at the end of the page, or lines
        // returned twice, change the size. At half height each plane has 48 / 2 = 24 lines.
        ASSERT_EQ(whole.size(), static_cast<size_t>(4 * stride * kLines * c.linesFactor / c.linesDivisor))
            << c.creation << " " << c.conversion;
        // A blank raster would be the same in any band height, so the comparisons below would
        // prove nothing.
        EXPECT_NE(whole, std::vector<uint8_t>(whole.size(), 0xFF)) << c.conversion;
        // Bands of 16 and then of 12 lines make three and four calls, which moves the joins to
        // other lines than in the reference.
        EXPECT_EQ(ThroughTheLibrary(c.creation, conversion, c.input, c.format, 16, c.widthFactor, c.linesFactor,
                                    c.linesDivisor),
                  whole)
            << c.creation << " " << c.conversion;
        EXPECT_EQ(ThroughTheLibrary(c.creation, conversion, c.input, c.format, 12, c.widthFactor, c.linesFactor,
                                    c.linesDivisor),
                  whole)
            << c.creation << " " << c.conversion;
    }
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

using test::GrayBand;
using test::GrayPage;
using test::OutputBand;

// ID_SIMD=ON runs the scalar kernels where no SSE2 kernel is built: the same
// raster as without it.
TEST(HalftonePipeline, SimdGivesTheScalarRaster) {
    constexpr int32_t kWidth = 44, kLines = 36;
    std::vector<uint8_t> gray(kWidth * kLines), cmyk(kWidth * kLines * 4), rgb(kWidth * kLines * 3),
        bgro(kWidth * kLines * 4);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t i = y * kWidth + x;
            const bool stroke = x % 9 < 2 || y % 13 == 6;
            gray[i] = static_cast<uint8_t>(stroke ? 20 : (x * 6 + y * 3) % 256);
            // The third value passes 255 near the lower right corner: at x + y = 72 it is 256 and
            // wraps to 0, which adds a hard step to the page.
            const uint8_t c[4] = {static_cast<uint8_t>(stroke ? 255 : 5 * x), static_cast<uint8_t>(7 * y),
                                  static_cast<uint8_t>(40 + 3 * (x + y)),
                                  static_cast<uint8_t>(stroke ? 0 : y > 20 ? 120 : 240)};
            // One set of values serves three pages: four bytes as CMYK, the first three as RGB,
            // and the same three reversed with an object byte behind them.
            std::copy(c, c + 4, cmyk.begin() + 4 * i);
            std::copy(c, c + 3, rgb.begin() + 3 * i);
            // The fourth byte is 0x01 on strokes, 0xFF in every seventh column outside them and 0
            // elsewhere. The cases read this page as both BGRO32 and BGRE32.
            const uint8_t o[4] = {c[2], c[1], c[0], static_cast<uint8_t>(stroke ? 0x01 : x % 7 == 0 ? 0xFF : 0)};
            std::copy(o, o + 4, bgro.begin() + 4 * i);
        }
    }
    struct Case {
        const char* creation;
        const char* conversion;
        int32_t inputFormat, bytesPerPixel;
        const std::vector<uint8_t>* page;
        int32_t outputFormat, planes;
    };
    const Case cases[] = {
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SOURCEHEIGHT=36", kGray8, 1, &gray, kBlack1, 1},
        {"ID_PATTERNOPT=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2,N_SOURCEHEIGHT=36", kGray8, 1, &gray, kBlack2, 1},
        {"ID_EDGEENHANCE=MAXIMUM", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4,N_SOURCEHEIGHT=36", kGray8, 1, &gray, kBlack4, 1},
        {"ID_EDGEENHANCE=NORMAL,ID_TRAPPING=MEDIUM", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=36", kCmyk32, 4,
         &cmyk, kKcmy1x4, 4},
        {"ID_TRAPPING=MAXIMUM", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=36", kRgb24, 3, &rgb, kKcmy1x4, 4},
        {"", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=36", kRgb24, 3, &rgb, kKcmy1x4, 4},
        // Multi-level colour and the object-plane screening families.
        {"ID_EDGEENHANCE=NORMAL", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,N_SOURCEHEIGHT=36", kCmyk32, 4,
         &cmyk, kKcmy2x4, 4},
        {"ID_TRAPPING=MEDIUM,ID_PATTERNOPT=ON", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY4X4,N_SOURCEHEIGHT=36",
         kRgb24, 3, &rgb, kKcmy4x4, 4},
        {"", "ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=KCMY2X4,ID_HALFTONELPI=NORMAL,N_SOURCEHEIGHT=36", kBgro32, 4,
         &bgro, kKcmy2x4, 4},
        {"ID_EDGEENHANCE=MAXIMUM", "ID_INPUTFORMAT=BGRE32,ID_OUTPUTFORMAT=KCMY4X4,N_SOURCEHEIGHT=36", kBgre32, 4,
         &bgro, kKcmy4x4, 4},
        {"", "ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=BLACK2,ID_HALFTONELPI=NORMAL,N_SOURCEHEIGHT=36", kBgro32, 4,
         &bgro, kBlack2, 1},
        {"", "ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=KCMY1X4,ID_HALFTONELPI=NORMAL,N_SOURCEHEIGHT=36", kBgro32, 4,
         &bgro, kKcmy1x4, 4},
    };
    for (const Case& c : cases) {
        // The comma is added just when there is something before it: an empty creation string
        // becomes plain ID_SIMD=ON.
        const std::string simd = std::string(c.creation) + (c.creation[0] != 0 ? "," : "") + "ID_SIMD=ON";
        // Both rasters keep the planes of each band together. They can be compared because both
        // runs use the same bands of 12 lines.
        const std::vector<uint8_t> scalar = RasterThroughTheLibrary(
            c.creation, c.conversion, c.inputFormat, c.bytesPerPixel, kWidth, *c.page, 12, c.outputFormat, c.planes);
        int dots = 0;
        // Blank output is all ones, so the zero bits are the printed ones: a byte of 0xF0 adds 4.
        // Without this count, two blank or empty rasters would pass as equal.
        for (uint8_t byte : scalar) dots += 8 - std::popcount(byte);
        EXPECT_GT(dots, 0) << c.conversion;
        EXPECT_EQ(RasterThroughTheLibrary(simd.c_str(), c.conversion, c.inputFormat, c.bytesPerPixel, kWidth,
                                          *c.page, 12, c.outputFormat, c.planes),
                  scalar)
            << simd << " " << c.conversion;
    }
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

// The share of full colorant in each plane of a KCMY raster of bands of
// `bandLines` lines of `width` fields each, inside a margin of `margin`
// fields and lines: per plane the sum of (largest field - field) over the
// largest field times the fields.
std::vector<double> PlaneCoverage(const std::vector<uint8_t>& raster, const std::vector<int32_t>& bandLines,
                                  int32_t width, int bits, int32_t margin) {
    std::vector<double> coverage(4, 0.0);
    int32_t total = 0;
    for (int32_t lines : bandLines) total += lines;
    // An empty raster gives zero coverage instead of a division by zero, so callers have to rule
    // it out themselves if zero is not to pass as a result.
    if (raster.empty() || total == 0) return coverage;
    // The stride is not passed in but derived from the size, so bandLines has to list exactly the
    // lines that the raster holds.
    const size_t stride = raster.size() / (4 * static_cast<size_t>(total));
    // The value of a field without colorant: 1, 3 or 15 for 1, 2 or 4 bits.
    const int largest = (1 << bits) - 1;
    for (int p = 0; p < 4; ++p) {
        double sum = 0, fields = 0;
        size_t bandStart = 0;
        int32_t first = 0;
        for (int32_t lines : bandLines) {
            for (int32_t y = std::max(first, margin); y < std::min(first + lines, total - margin); ++y) {
                // Within a band, plane p starts p * lines rows after the band's start, and y -
                // first is the row inside that plane.
                const uint8_t* line = &raster[bandStart + (static_cast<size_t>(p) * lines + (y - first)) * stride];
                for (int32_t x = margin; x < width - margin; ++x) {
                    // Fields are packed from the high bits down. With 2 bits, x = 5 lies in byte 1
                    // at bit offset 2, so the shift is 8 - 2 - 2 = 4. The shift binds tighter than
                    // the mask. A field of 0 is full colorant, hence the subtraction.
                    sum += largest - (line[x * bits / 8] >> (8 - bits - x * bits % 8) & largest);
                    ++fields;
                }
            }
            // Moves past all four planes of the band.
            bandStart += 4 * static_cast<size_t>(lines) * stride;
            first += lines;
        }
        // The margin has to leave at least one field, or this divides zero by zero. At 64x48 with
        // a margin of 6, 52 x 36 = 1872 fields are counted.
        coverage[p] = sum / (largest * fields);
    }
    return coverage;
}

// With an edge method, the SSE2 kernels give every plane of a flat page the
// coverage that the scalar kernels give it, within 1/255, away from the
// page's edges (where the two read the pixels past a line differently): at
// each size ratio, with and without object plane.
TEST(HalftonePipeline, SimdEdgeMethodsKeepTheScalarCoverageOfFlatPages) {
    constexpr int32_t kWidth = 64, kLines = 48, kBand = 16;
    const uint8_t kColours[][3] = {{200, 120, 60}, {30, 200, 180}, {90, 90, 90}, {250, 250, 10}};
    struct Case {
        const char* creation;
        const char* conversion;  // with ID_INPUTFORMAT and N_SOURCEHEIGHT added
        int bits;
        int32_t across = 1;  // output pixels per input pixel
        int32_t down = 2;    // output lines per two input lines
    };
    // Rows that stop after the bits keep the size of the input. Across 1 and down 1 halve the
    // lines, and across 2 and down 4 double both directions.
    const Case cases[] = {
        {"ID_EDGEENHANCE=NORMAL", "ID_OUTPUTFORMAT=KCMY2X4", 2},
        {"ID_TRAPPING=MAXIMUM", "ID_OUTPUTFORMAT=KCMY2X4", 2},
        {"ID_TRAPPING=MEDIUM,ID_PATTERNOPT=ON", "ID_OUTPUTFORMAT=KCMY4X4", 4},
        {"ID_EDGEENHANCE=MAXIMUM,ID_TRAPPING=MINIMUM", "ID_OUTPUTFORMAT=KCMY4X4", 4},
        {"ID_EDGEENHANCE=NORMAL", "ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L", 2, 1, 1},
        {"ID_EDGEENHANCE=NORMAL,ID_TRAPPING=MEDIUM", "ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=300", 2,
         2, 4},
        {"ID_EDGEENHANCE=NORMAL", "ID_OUTPUTFORMAT=KCMY1X4", 1},
        {"ID_TRAPPING=MAXIMUM,ID_PATTERNOPT=ON", "ID_OUTPUTFORMAT=KCMY1X4", 1},
        {"ID_EDGEENHANCE=MAXIMUM", "ID_OUTPUTFORMAT=KCMY1X4,ID_RESOLUTION=6X6X1,N_SRCXR=300,N_SRCYR=300", 1, 2, 4},
    };
    for (const auto& colour : kColours) {
        // RGB24, and BGRE32 with one object byte for the page (0x37 takes
        // the alternate screens).
        for (const int object : {-1, 0x00, 0x37}) {
            const bool objects = object >= 0;
            std::vector<uint8_t> page;
            for (int32_t i = 0; i < kWidth * kLines; ++i) {
                if (objects) {
                    // BGRE order, so the colour is written backwards to stay the same colour as on
                    // the RGB page.
                    page.insert(page.end(), {colour[2], colour[1], colour[0], static_cast<uint8_t>(object)});
                } else {
                    page.insert(page.end(), colour, colour + 3);
                }
            }
            for (const Case& c : cases) {
                const std::string conversion = std::string(objects ? "ID_INPUTFORMAT=BGRE32," : "ID_INPUTFORMAT=RGB24,") +
                                               c.conversion + ",N_SOURCEHEIGHT=48";
                // Every case has a creation string, so the comma needs no condition here.
                const std::string simd = std::string(c.creation) + ",ID_SIMD=ON";
                const int32_t format = c.bits == 1 ? kKcmy1x4 : c.bits == 2 ? kKcmy2x4 : kKcmy4x4;
                const int32_t input = objects ? kBgre32 : kRgb24;
                const int32_t bytes = objects ? 4 : 3;
                std::vector<int32_t> scalarLines, sse2Lines;
                const std::vector<uint8_t> scalar =
                    RasterThroughTheLibrary(c.creation, conversion.c_str(), input, bytes, kWidth, page, kBand, format, 4,
                                            c.across, c.down, &scalarLines);
                const std::vector<uint8_t> sse2 = RasterThroughTheLibrary(
                    simd.c_str(), conversion.c_str(), input, bytes, kWidth, page, kBand, format, 4, c.across, c.down, &sse2Lines);
                // PlaneCoverage works from the raster's size and the list of band lines. Both have
                // to agree between the runs, or the same position would mean different pixels in
                // the two.
                ASSERT_EQ(sse2.size(), scalar.size()) << simd << " " << conversion;
                ASSERT_EQ(sse2Lines, scalarLines) << simd << " " << conversion;
                // Two empty rasters would both give zero coverage and pass.
                ASSERT_FALSE(scalar.empty()) << simd << " " << conversion;
                // The margin grows with the output, so 6 input pixels are left out at the sides at
                // either width. The same number is used for lines: at half height, 6 of the 24
                // output lines go at the top and at the bottom, and 12 remain.
                const int32_t width = c.across * kWidth, margin = 6 * c.across;
                const std::vector<double> want = PlaneCoverage(scalar, scalarLines, width, c.bits, margin);
                const std::vector<double> got = PlaneCoverage(sse2, sse2Lines, width, c.bits, margin);
                for (int p = 0; p < 4; ++p) {
                    // The comparison is by coverage and not by byte, so the two kernels may place
                    // their dots differently as long as each plane keeps its tone to within one
                    // step of an 8-bit level.
                    EXPECT_NEAR(got[p], want[p], 1.0 / 255) << simd << " " << conversion << " plane " << p << " object " << object << " colour " << int{colour[0]};
                }
            }
        }
    }
}

}  // namespace
}  // namespace tvra
