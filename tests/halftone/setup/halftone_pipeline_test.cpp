// The halftoning stage in the chain, through the exported functions.
#include <gtest/gtest.h>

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
        {"ID_TRAPPING=MAXIMUM,ID_SIMD=ON", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4", 4, 4},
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

// A page through processing mode 3 in bands, the raster gathered from what
// each call returns.
std::vector<uint8_t> ScreenThroughTheLibrary(const char* creation, const char* conversion,
                                             const GrayPage& page, int32_t bandLines,
                                             int32_t format) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation, &handleInfo);
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion, &info), 1);
    std::vector<uint8_t> raster;
    for (int32_t first = 0; first < page.lines; first += bandLines) {
        GrayBand band(page, first, bandLines, 0, false);
        BandDescriptor out = OutputBand(format, page.width, bandLines).d;
        out.data = nullptr;
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &band.d, &out) != 0) {
            raster.insert(raster.end(), out.data, out.data + int64_t{out.lines} * out.bytesPerLine);
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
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
