// Resolutions and source resolutions through the exported functions: a
// conversion whose bands the halftoning kernels cannot screen with the
// screens its set-up prepares is refused at set-up; every other one screens
// its bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colour/cts_writer.h"
#include "halftone/halftone_fixtures.h"
#include "halftone/kernels/object_band_fixture.h"
#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra {
namespace {

constexpr int32_t kWidth = 40, kLines = 24;

struct Band {
    int32_t result = 0;
    int32_t lines = 0;
    std::vector<uint8_t> raster;  // every plane of the band returned
};

// A page of `format` (`channels` bytes per pixel, with an object plane or
// object bytes of default-screen pixels) in mid and dark levels, as one
// band of `outputWidth` x `outputLines` output.
Band SendPage(void* handle, int32_t format, int32_t channels, int32_t outputFormat, int32_t outputWidth,
              int32_t outputLines) {
    test::ObjectBand page(format, channels, kWidth, kLines);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            std::fill_n(page.Pixel(x, y), channels, static_cast<uint8_t>(40 + (x * 7 + y * 5) % 160));
            // The object byte of a BGRO32 pixel: graphics, the default screen.
            if (format == kBgro32) page.Pixel(x, y)[3] = 0x02;
        }
    }
    test::Output out(outputFormat, outputWidth, outputLines, GetPlaneCount(outputFormat));
    const BandDescriptor& b = out.d;
    Band band;
    band.result = TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &page.d, &out.d);
    if (b.data != nullptr && b.lines > 0 && b.bufferSize > 0) {
        band.lines = b.lines;
        band.raster.assign(b.data, b.data + b.bufferSize);
    }
    return band;
}

bool HasInk(const std::vector<uint8_t>& raster) {
    return std::any_of(raster.begin(), raster.end(), [](uint8_t b) { return b != 0xFF; });
}

struct Resolution {
    const char* items;  // of the conversion string
    int32_t xDpi, yDpi;  // the device raster it names
    bool pseudo;         // 12X6X2L: 2-bit output from 1-bit screens, two lines to one
};

const Resolution kResolutions[] = {
    {"", 600, 600, false},
    {"ID_RESOLUTION=6X6X1", 600, 600, false},
    {"ID_RESOLUTION=6X6X2", 600, 600, false},
    {"ID_RESOLUTION=6X6X4", 600, 600, false},
    {"ID_RESOLUTION=12X6X1", 1200, 600, false},
    {"ID_RESOLUTION=12X12X1", 1200, 1200, false},
    {"ID_RESOLUTION=12X6X2", 1200, 600, false},
    {"ID_RESOLUTION=12X6X4", 600, 600, false},
    {"ID_RESOLUTION=12X6X2L", 1200, 600, true},
    {"ID_RESOLUTION=12X12X2", 1200, 1200, false},
    {"ID_RESOLUTION=12X12X4", 600, 600, false},
    {"N_RESOLUTION=10", 300, 300, false},
    // Named with the code, N_XRES and N_YRES change nothing.
    {"ID_RESOLUTION=12X6X2,N_XRES=1200,N_YRES=600", 1200, 600, false},
    {"ID_RESOLUTION=12X6X2L,N_XRES=1200,N_YRES=600", 1200, 600, true},
    {"ID_RESOLUTION=12X12X1,N_XRES=1200,N_YRES=1200", 1200, 1200, false},
    // Without a code they derive it.
    {"N_XRES=600,N_YRES=600", 600, 600, false},
    {"N_XRES=1200,N_YRES=600", 1200, 600, false},
    {"N_XRES=1200,N_YRES=600,ID_PSEUDOMODE=ON", 1200, 600, true},
    {"N_XRES=1200,N_YRES=1200", 1200, 1200, false},
    {"N_XRES=300,N_YRES=300", 300, 300, false},
};

struct Source {
    const char* items;
    int32_t x, y;  // 0: not named
};

const Source kSources[] = {
    {"", 0, 0},
    {",N_SRCXR=300,N_SRCYR=300", 300, 300},
    {",N_SRCXR=600,N_SRCYR=600", 600, 600},
    {",N_SRCXR=1200,N_SRCYR=600", 1200, 600},
    {",N_SRCXR=600,N_SRCYR=1200", 600, 1200},
    {",N_SRCXR=1200,N_SRCYR=1200", 1200, 1200},
};

struct Conversion {
    const char* items;  // formats and what else chooses the set-up
    int32_t inputFormat, channels;
    int32_t outputFormat;
};

// Gray and colour, without object plane and with the screening-only
// object-plane kernels (BGRO32 pages with a screen choice, CMYK32PO8); RGB
// pages reach the SSE2 planar kernels.
const Conversion kConversions[] = {
    {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", kGray8, 1, kBlack1},
    {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2", kGray8, 1, kBlack2},
    {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4", kGray8, 1, kBlack4},
    {"ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=BLACK2,ID_HALFTONELPI=NORMAL", kBgro32, 4, kBlack2},
    {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4", kCmyk32, 4, kKcmy1x4},
    {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4", kCmyk32, 4, kKcmy2x4},
    {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4", kCmyk32, 4, kKcmy4x4},
    {"ID_INPUTFORMAT=CMYK32PO8,ID_OUTPUTFORMAT=KCMY2X4", kCmyk32Po8, 4, kKcmy2x4},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4", kRgb24, 3, kKcmy1x4},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY2X4", kRgb24, 3, kKcmy2x4},
    {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY4X4", kRgb24, 3, kKcmy4x4},
};

bool TwoBit(int32_t format) { return format == kBlack2 || format == kKcmy2x4; }

// Every accepted set-up screens a page sent in the geometry it names: the
// device raster over the source resolution, or without a source resolution
// the device raster itself (at 12X6X2L two source lines to each 2-bit line,
// which is what that resolution is for); with and without edge
// enhancement. The scalar and SSE2 classes accept the same conversions, and
// screen RGB pages to 2-bit output from 2-bit screens at two lines to one
// alike, as they screen every RGB page without edge enhancement.
TEST(HalftoneResolution, EveryAcceptedSetupScreensTheBandsItNames) {
    int accepted = 0, refused = 0;
    for (const Resolution& r : kResolutions) {
        for (const Source& s : kSources) {
            for (const Conversion& c : kConversions) {
                const std::string conversion =
                    std::string(c.items) + ",N_SOURCEHEIGHT=24" + (*r.items ? "," : "") + r.items + s.items;
                int32_t outputWidth = kWidth, outputLines = kLines;
                if (s.x != 0) {
                    outputWidth = kWidth * r.xDpi / s.x;
                    outputLines = kLines * r.yDpi / s.y;
                } else if (r.pseudo && TwoBit(c.outputFormat)) {
                    outputLines = kLines / 2;
                }
                for (const char* edge : {"", "ID_EDGEENHANCE=NORMAL,"}) {
                    int32_t verdicts[2] = {0, 0};
                    Band bands[2];
                    for (int simd = 0; simd < 2; ++simd) {
                        const std::string creation = std::string(edge) + (simd ? "ID_SIMD=ON" : "ID_SIMD=OFF");
                        HandleInfo handleInfo{};
                        void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
                        ASSERT_NE(handle, nullptr);
                        ConversionInfo info{};
                        verdicts[simd] = TVRA_InitializeConversion(handle, conversion.c_str(), &info);
                        if (verdicts[simd] != 0) {
                            bands[simd] = SendPage(handle, c.inputFormat, c.channels, c.outputFormat, outputWidth,
                                                   outputLines);
                            const std::string what = creation + " " + conversion + " into " +
                                                     std::to_string(outputWidth) + " x " +
                                                     std::to_string(outputLines);
                            EXPECT_EQ(bands[simd].result, 1) << what;
                            EXPECT_EQ(bands[simd].lines, outputLines) << what;
                            EXPECT_TRUE(HasInk(bands[simd].raster)) << what;
                        }
                        TVRA_ReleaseHandle(handle);
                    }
                    EXPECT_EQ(verdicts[1], verdicts[0]) << edge << conversion;
                    if (*edge == 0 && (c.inputFormat == kRgb24 || c.outputFormat == kBlack1)) {
                        EXPECT_TRUE(bands[1].raster == bands[0].raster) << "SSE2 raster differs: " << conversion;
                    }
                    ++(verdicts[0] != 0 ? accepted : refused);
                }
            }
        }
    }
    // Both outcomes are common: no resolution refuses everything.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
}

// Which named source resolutions are screened and which are refused, case
// by case (gray through the scalar kernels, colour through both classes).
TEST(HalftoneResolution, NamedSourcesTheKernelsDoNotScreenAreRefused) {
    struct Case {
        const char* creation;
        const char* conversion;
        int32_t expected;
    };
    const Case cases[] = {
        // 12X6X2L screens 2-bit output with 1-bit screens, two source lines
        // to one: a 1200 x 1200 source only.
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=1200", 1},
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=600", 0},
        {"ID_SIMD=ON", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=600",
         0},
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_SRCXR=1200,N_SRCYR=600", 0},
        {"ID_SIMD=ON", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L,N_SRCXR=600,N_SRCYR=600",
         0},
        // The same output from 2-bit screens: the same size and two lines to
        // one; twice across is no case of 2-bit output.
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2,ID_RESOLUTION=12X6X2,N_SRCXR=1200,N_SRCYR=600", 1},
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2,N_SRCXR=1200,N_SRCYR=1200", 1},
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2,N_SRCXR=600,N_SRCYR=600", 0},
        // Half the size each way is no case of any output.
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,ID_RESOLUTION=6X6X1,N_SRCXR=1200,N_SRCYR=1200", 0},
        {"ID_SIMD=ON", "ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=6X6X2,N_SRCXR=1200,N_SRCYR=1200",
         0},
        // 1-bit output twice across and twice both ways; not two lines to one.
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4,ID_RESOLUTION=12X6X1,N_SRCXR=600,N_SRCYR=600", 1},
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,ID_RESOLUTION=12X12X1,N_SRCXR=600,N_SRCYR=600", 1},
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4,ID_RESOLUTION=12X6X1,N_SRCXR=1200,N_SRCYR=1200", 0},
        // Doubled 2-bit output, except from the screening-only object-plane
        // kernels.
        {"", "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=6X6X2,N_SRCXR=300,N_SRCYR=300", 1},
        {"", "ID_INPUTFORMAT=CMYK32PO8,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=6X6X2,N_SRCXR=300,N_SRCYR=300", 0},
        {"", "ID_INPUTFORMAT=BGRO32,ID_OUTPUTFORMAT=BLACK2,ID_HALFTONELPI=NORMAL,ID_RESOLUTION=6X6X2,N_SRCXR=300,"
             "N_SRCYR=300", 0},
        // 4-bit output at the same size only.
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4,ID_RESOLUTION=6X6X4,N_SRCXR=600,N_SRCYR=600", 1},
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4,ID_RESOLUTION=6X6X4,N_SRCXR=300,N_SRCYR=300", 0},
        // A source resolution that is no whole ratio of the device's.
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SRCXR=400,N_SRCYR=400", 0},
        // One of the two alone names no source: the bands say it.
        {"", "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SRCXR=1200", 1},
    };
    for (const Case& c : cases) {
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(c.creation, &handleInfo);
        ASSERT_NE(handle, nullptr);
        ConversionInfo info{};
        EXPECT_EQ(TVRA_InitializeConversion(handle, c.conversion, &info), c.expected)
            << c.creation << " " << c.conversion;
        TVRA_ReleaseHandle(handle);
    }
}

// A handle set up anew keeps no screen of its earlier conversion: with a
// colour-table image that holds no screens, each conversion screens as it
// does on a fresh handle, whatever came before it (1-bit screens before
// 2-bit output, 2-bit before 4-bit and back).
TEST(HalftoneResolution, EachConversionOfAHandleScreensWithItsOwnScreens) {
    CCTSWriter writer;
    writer.AddTable(1010, std::vector<uint8_t>(8, 0), test::ParameterBlock({0, 1, 0xFF, 0xFF, 0xFF, 1, 1, 0, 1, 1, 0}));
    const std::vector<uint8_t> image = writer.Write(CtsByteOrder::Native);
    struct Step {
        const char* conversion;
        int32_t inputFormat, channels, outputFormat, outputLines;
    };
    const Step steps[] = {
        {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1", kGray8, 1, kBlack1, kLines},
        {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2,ID_RESOLUTION=12X6X2L", kGray8, 1, kBlack2, kLines / 2},
        {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK2", kGray8, 1, kBlack2, kLines},
        {"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK4", kGray8, 1, kBlack4, kLines},
        {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY1X4", kCmyk32, 4, kKcmy1x4, kLines},
        {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY2X4", kCmyk32, 4, kKcmy2x4, kLines},
        {"ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=KCMY4X4", kCmyk32, 4, kKcmy4x4, kLines},
        {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY2X4,ID_RESOLUTION=12X6X2L", kRgb24, 3, kKcmy2x4, kLines / 2},
        {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY2X4", kRgb24, 3, kKcmy2x4, kLines},
        {"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY4X4", kRgb24, 3, kKcmy4x4, kLines},
    };
    const auto run = [&](void* handle, const Step& step) {
        ConversionInfo info{};
        info.externalTable = image.data();
        info.externalTableSize = image.size();
        EXPECT_EQ(TVRA_InitializeConversion(handle, step.conversion, &info), 1) << step.conversion;
        return SendPage(handle, step.inputFormat, step.channels, step.outputFormat, kWidth, step.outputLines);
    };
    for (const char* creation : {"", "ID_SIMD=ON"}) {
        std::vector<Band> fresh;
        for (const Step& step : steps) {
            HandleInfo handleInfo{};
            void* handle = TVRA_CreateHandle(creation, &handleInfo);
            ASSERT_NE(handle, nullptr);
            fresh.push_back(run(handle, step));
            EXPECT_EQ(fresh.back().result, 1) << creation << " " << step.conversion;
            EXPECT_TRUE(HasInk(fresh.back().raster)) << creation << " " << step.conversion;
            TVRA_ReleaseHandle(handle);
        }
        HandleInfo handleInfo{};
        void* handle = TVRA_CreateHandle(creation, &handleInfo);
        ASSERT_NE(handle, nullptr);
        const int count = static_cast<int>(std::size(steps));
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < count; ++i) {
                const int at = pass == 0 ? i : count - 1 - i;
                const Band band = run(handle, steps[at]);
                EXPECT_EQ(band.result, 1) << creation << " " << steps[at].conversion;
                EXPECT_TRUE(band.raster == fresh[at].raster) << creation << " " << steps[at].conversion;
            }
        }
        TVRA_ReleaseHandle(handle);
    }
}

}  // namespace
}  // namespace tvra
