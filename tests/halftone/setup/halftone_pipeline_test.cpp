// The halftoning stage in the chain, through the exported functions.
#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "halftone/kernels/mono_kernel_fixture.h"
#include "tvra.h"

namespace tvra {
namespace {

struct PipelineCase {
    const char* creation;
    const char* conversion;
    int32_t extraLines;  // as the driver receives them
    int32_t bits;
};

TEST(HalftonePipeline, ConversionInfoReportsTheStageAndItsExtraLines) {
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
// each band one after the other).
std::vector<uint8_t> RasterThroughTheLibrary(const char* creation, const char* conversion,
                                             int32_t inputFormat, int32_t bytesPerPixel,
                                             int32_t width, const std::vector<uint8_t>& page,
                                             int32_t bandLines, int32_t outputFormat,
                                             int32_t planes) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation, &handleInfo);
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion, &info), 1) << creation << " " << conversion;
    const int32_t lineBytes = width * bytesPerPixel;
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
        BandDescriptor out = OutputBand(outputFormat, width, bandLines).d;
        out.bufferSize *= planes;
        out.data = nullptr;
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
            raster.insert(raster.end(), out.data, out.data + int64_t{planes} * out.lines * out.bytesPerLine);
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
}

std::vector<uint8_t> ScreenThroughTheLibrary(const char* creation, const char* conversion,
                                             const GrayPage& page, int32_t bandLines,
                                             int32_t format) {
    return RasterThroughTheLibrary(creation, conversion, kGray8, 1, page.width, page.levels, bandLines,
                                   format, 1);
}

class HalftoneMode3 : public test::MonoKernelTest {};

TEST_F(HalftoneMode3, GrayPagesComeOutAsScreenedRaster) {
    // A page of 60 lines in three bands, screened with and without edge
    // enhancement; the reference is the kernel on the whole page with the
    // white context lines the band engine gives a page's edges.
    GrayPage page(50, 60);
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
        BuiltinScreens(c.format);
        settings.iemMethod = c.method;
        settings.edgeEnhance = c.method == 1 ? 1 : 0;
        settings.patternOpt = c.method == 2 ? 1 : 0;
        GrayBand whole(padded, 4, 60, 4, false);
        OutputBand expected(c.format, 50, 60);
        Run(&HalftoneMonoNo, expected, whole, 0);
        const std::vector<uint8_t> raster =
            ScreenThroughTheLibrary(c.creation, c.conversion, page, 20, c.format);
        EXPECT_EQ(raster, expected.bytes) << c.creation << " " << c.conversion;
    }
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

using test::GrayBand;
using test::GrayPage;
using test::OutputBand;

// What no built kernel serves is refused at set-up, and no band runs; the
// handle takes a conversion that can run afterwards.
TEST(HalftonePipeline, ConversionsWithoutABuiltKernelAreRefused) {
    struct Case {
        const char* creation;
        const char* conversion;
    };
    const Case cases[] = {
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4"},
        {"", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY4X4"},
        {"ID_SIMD=ON", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY2X4"},
        {"ID_TRAPPING=MAXIMUM,ID_SIMD=ON", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4"},
    };
    const GrayPage page(8, 4, 0);
    GrayBand band(page, 0, 4, 0, false);
    for (const Case& c : cases) {
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(c.creation, &handleInfo);
        ASSERT_NE(handle, nullptr);
        ConversionInfo info{};
        ASSERT_EQ(TVRA_InitializeConversion(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", &info), 1);
        EXPECT_EQ(TVRA_InitializeConversion(handle, c.conversion, &info), 0) << c.creation << " " << c.conversion;
        // Asked again, it is refused again.
        EXPECT_EQ(TVRA_InitializeConversion(handle, c.conversion, &info), 0) << c.conversion;
        BandDescriptor out = OutputBand(kBlack1, 8, 4).d;
        out.data = nullptr;
        EXPECT_EQ(TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &band.d, &out), 0) << c.conversion;
        ASSERT_EQ(TVRA_InitializeConversion(handle, "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", &info), 1);
        EXPECT_EQ(TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &band.d, &out), 1) << c.conversion;
        EXPECT_EQ(TVRA_ReleaseHandle(handle), 1);
    }
}

// ID_SIMD=ON runs the scalar kernels where no SSE2 kernel is built: the same
// raster as without it.
TEST(HalftonePipeline, SimdGivesTheScalarRaster) {
    constexpr int32_t kWidth = 44, kLines = 36;
    std::vector<uint8_t> gray(kWidth * kLines), cmyk(kWidth * kLines * 4), rgb(kWidth * kLines * 3);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const int32_t i = y * kWidth + x;
            const bool stroke = x % 9 < 2 || y % 13 == 6;
            gray[i] = static_cast<uint8_t>(stroke ? 20 : (x * 6 + y * 3) % 256);
            const uint8_t c[4] = {static_cast<uint8_t>(stroke ? 255 : 5 * x), static_cast<uint8_t>(7 * y),
                                  static_cast<uint8_t>(40 + 3 * (x + y)),
                                  static_cast<uint8_t>(stroke ? 0 : y > 20 ? 120 : 240)};
            std::copy(c, c + 4, cmyk.begin() + 4 * i);
            std::copy(c, c + 3, rgb.begin() + 3 * i);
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
    };
    for (const Case& c : cases) {
        const std::string simd = std::string(c.creation) + (c.creation[0] != 0 ? "," : "") + "ID_SIMD=ON";
        const std::vector<uint8_t> scalar = RasterThroughTheLibrary(
            c.creation, c.conversion, c.inputFormat, c.bytesPerPixel, kWidth, *c.page, 12, c.outputFormat, c.planes);
        int dots = 0;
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
