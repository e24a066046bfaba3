// Colour pages through processing mode 3: with ID_SIMD=ON the SSE2 screening
// kernels serve planar colour and give, byte for byte, the raster of the
// scalar kernels (ID_SIMD=OFF) with the built-in screens, at every size
// ratio and width; chunky CMYK input keeps the scalar kernels' raster too.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra::test {
namespace {

// Output size relative to an input band. With halfHeight set, linesFactor is not used: a band of
// 12 lines then gives 6 output lines, while the "double" ratio gives 24.
struct Ratio {
    const char* name;
    int32_t widthFactor, linesFactor;  // output = input x factor; lines / 2 for half height
    bool halfHeight;
};

// A page of `bytesPerPixel` bytes per pixel through mode 3 in bands of
// `bandLines`, the output band sized by the ratio; the returned raster is
// every band's planes as the library hands them back.
std::vector<uint8_t> Raster(const std::string& creation, const std::string& conversion, int32_t inputFormat,
                            int32_t bytesPerPixel, int32_t width, const std::vector<uint8_t>& page,
                            int32_t bandLines, int32_t outputFormat, const Ratio& ratio, int* failures) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot stand in a
    // function that returns the raster.
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &info), 1) << creation << " " << conversion;
    const int32_t lineBytes = width * bytesPerPixel;
    // The page carries no height, so it is derived from its size: 2664 bytes at width 37 and 3
    // bytes per pixel are 111 bytes a line and 24 lines.
    const int32_t lines = static_cast<int32_t>(page.size()) / lineBytes;
    std::vector<uint8_t> raster;
    // bandLines must divide the page height. Each band copies bandLines full lines, so a shorter
    // last band would read past the end of page; the callers use 12 or 48 lines in bands of 4 or
    // the whole page, and 24 lines in bands of 8.
    for (int32_t first = 0; first < lines; first += bandLines) {
        std::vector<uint8_t> bytes(page.begin() + int64_t{first} * lineBytes,
                                   page.begin() + int64_t{first + bandLines} * lineBytes);
        // Each line gets a tag other than 0; the screening model skips lines tagged 0, and such
        // lines would leave nothing to compare.
        std::vector<uint8_t> tags(static_cast<size_t>(bandLines), 4);
        BandDescriptor in{};
        in.format = inputFormat;
        in.width = width;
        in.lines = bandLines;
        in.bytesPerLine = lineBytes;
        in.bufferSize = static_cast<int32_t>(bytes.size());
        in.data = bytes.data();
        in.lineTags = tags.data();
        // No buffer is assigned to out.data here. It is read only after a call has returned 0, and
        // the size fields describe the four planes expected there, one after the other.
        BandDescriptor out{};
        out.format = outputFormat;
        out.width = width * ratio.widthFactor;
        out.lines = ratio.halfHeight ? bandLines / 2 : bandLines * ratio.linesFactor;
        out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(out.width, outputFormat));
        out.bufferSize = 4 * out.bytesPerLine * out.lines;
        if (TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out) != 0) {
            // The planes are copied before the next call and before the handle is released, so the
            // raster does not depend on how long the returned pointer stays valid.
            raster.insert(raster.end(), out.data, out.data + int64_t{4} * out.lines * out.bytesPerLine);
        } else {
            // A call without a band adds no bytes, so the raster just gets shorter. The counter is
            // only incremented: the caller has to start it at 0 and may share it between runs.
            ++*failures;
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
}

// Strokes, ramps and flat areas in every colorant, white margins.
std::vector<uint8_t> Page(int32_t width, int32_t lines, int32_t bytesPerPixel) {
    std::vector<uint8_t> page(static_cast<size_t>(width) * lines * bytesPerPixel);
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool stroke = x % 11 < 2 || y % 13 == 6;
            const bool margin = x < 2 || y % 17 == 0;
            uint8_t* px = &page[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
            // The casts wrap the ramps at 256, which gives hard steps as well as slopes: 6 * x is
            // 252 at x = 42 and 2 at x = 43. The fourth value reaches the page only with 4 bytes
            // per pixel.
            const uint8_t v[4] = {static_cast<uint8_t>(stroke ? 10 : 6 * x), static_cast<uint8_t>(9 * y + x),
                                  static_cast<uint8_t>(margin ? 255 : 40 + 3 * (x + y)),
                                  static_cast<uint8_t>(stroke ? 0 : y > 20 ? 120 : 230)};
            for (int32_t b = 0; b < bytesPerPixel; ++b) px[b] = margin ? 255 : v[b];
        }
    }
    return page;
}

// Counts clear bits, since a dot is a 0 bit in the raster: 0xF0 counts 4. In 2-bit and 4-bit
// formats this is not a pixel count, but the tests only ask whether it is above 0, so that two
// blank rasters cannot pass as equal.
int Dots(const std::vector<uint8_t>& raster) {
    int dots = 0;
    for (uint8_t b : raster) dots += 8 - std::popcount(b);
    return dots;
}

// Runs each page twice with the same conversion string, once with ID_SIMD=ON in the creation
// string, for 7 ratios, 34 widths and two band heights.
TEST(SSE2ColourScreeningMode3, RgbPagesGiveTheScalarRasterAtEveryRatioAndWidth) {
    struct Case {
        const char* format;
        int32_t outputFormat;
        Ratio ratio;
        const char* resolution;  // the screens' depth follows it at 12X6X2L
    };
    const Case cases[] = {
        {"KCMY1X4", kKcmy1x4, {"same", 1, 1, false}, ""},
        {"KCMY1X4", kKcmy1x4, {"wide", 2, 1, false}, ""},
        {"KCMY1X4", kKcmy1x4, {"double", 2, 2, false}, ""},
        {"KCMY2X4", kKcmy2x4, {"same", 1, 1, false}, ""},
        {"KCMY2X4", kKcmy2x4, {"double", 2, 2, false}, ""},
        {"KCMY2X4", kKcmy2x4, {"half height", 1, 1, true}, ",ID_RESOLUTION=12X6X2L"},
        {"KCMY4X4", kKcmy4x4, {"same", 1, 1, false}, ""},
    };
    std::vector<int32_t> widths;
    // Widths 1 to 33 give every remainder of a 16-pixel block, with no, one and two full blocks
    // before it; 203 is 12 full blocks and 11 pixels.
    for (int32_t w = 1; w <= 33; ++w) widths.push_back(w);
    widths.push_back(203);
    for (const Case& c : cases) {
        for (int32_t width : widths) {
            // Both heights divide by the band height 4, and bands stay even, as half height needs
            // two input lines per output line.
            const int32_t lines = width == 203 ? 48 : 12;
            const std::vector<uint8_t> page = Page(width, lines, 3);
            const std::string conversion = std::string("ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=") + c.format +
                                           c.resolution + ",N_SOURCEHEIGHT=" + std::to_string(lines);
            for (int32_t bandLines : {lines, 4}) {
                int scalarFailures = 0, simdFailures = 0;
                const std::vector<uint8_t> scalar =
                    Raster("", conversion, kRgb24, 3, width, page, bandLines, c.outputFormat, c.ratio, &scalarFailures);
                const std::vector<uint8_t> simd = Raster("ID_SIMD=ON", conversion, kRgb24, 3, width, page, bandLines,
                                                         c.outputFormat, c.ratio, &simdFailures);
                const std::string what = std::string(c.format) + " " + c.ratio.name + " width " +
                                         std::to_string(width) + " bands of " + std::to_string(bandLines);
                // The counts are compared as well as the rasters: a raster that lacks bands does
                // not tell which calls gave none.
                EXPECT_EQ(simdFailures, scalarFailures) << what;
                // Pages 1 or 2 pixels wide are all margin, every byte 255, so no dot is demanded
                // of them.
                if (width > 2) {
                    EXPECT_GT(Dots(scalar), 0) << what;
                }
                EXPECT_EQ(simd, scalar) << what;
            }
        }
    }
}

TEST(SSE2ColourScreeningMode3, ChunkyCmykKeepsTheScalarRaster) {
    constexpr int32_t kWidth = 45, kLines = 24;
    const std::vector<uint8_t> page = Page(kWidth, kLines, 4);
    for (const char* format : {"KCMY2X4", "KCMY4X4"}) {
        // Index 4 of the format name is its bit depth digit, as in "KCMY2X4".
        const int32_t outputFormat = format[4] == '2' ? kKcmy2x4 : kKcmy4x4;
        const std::string conversion =
            std::string("ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=") + format + ",N_SOURCEHEIGHT=24";
        // One counter serves both runs, so the final check for 0 covers the scalar and the SIMD
        // calls together.
        int failures = 0;
        const Ratio same{"same", 1, 1, false};
        const std::vector<uint8_t> scalar =
            Raster("", conversion, kCmyk32, 4, kWidth, page, 8, outputFormat, same, &failures);
        EXPECT_GT(Dots(scalar), 0) << format;
        EXPECT_EQ(Raster("ID_SIMD=ON", conversion, kCmyk32, 4, kWidth, page, 8, outputFormat, same, &failures), scalar)
            << format;
        EXPECT_EQ(failures, 0) << format;
    }
}

// Conversions that run an edge method keep the scalar kernels under
// ID_SIMD=ON: real raster, the same as without it, never blank bands.
TEST(SSE2ColourScreeningMode3, EdgeMethodsGiveTheScalarRaster) {
    constexpr int32_t kWidth = 37, kLines = 24;
    const std::vector<uint8_t> page = Page(kWidth, kLines, 3);
    const Ratio same{"same", 1, 1, false};
    // The options go into the creation string of both runs; the second only appends ID_SIMD=ON, so
    // the edge method is the same on both sides.
    for (const char* options : {"ID_EDGEENHANCE=NORMAL", "ID_TRAPPING=MEDIUM", "ID_PATTERNOPT=ON"}) {
        for (const char* format : {"KCMY1X4", "KCMY2X4", "KCMY4X4"}) {
            const int32_t outputFormat = format[4] == '1' ? kKcmy1x4 : format[4] == '2' ? kKcmy2x4 : kKcmy4x4;
            const std::string conversion =
                std::string("ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=") + format + ",N_SOURCEHEIGHT=24";
            // The line window holds bands back at the page's ends: some
            // calls return no band, the same with and without SIMD.
            int scalarFailures = 0, simdFailures = 0;
            const std::vector<uint8_t> scalar =
                Raster(options, conversion, kRgb24, 3, kWidth, page, 8, outputFormat, same, &scalarFailures);
            EXPECT_GT(Dots(scalar), 0) << options << " " << format;
            EXPECT_EQ(Raster(std::string(options) + ",ID_SIMD=ON", conversion, kRgb24, 3, kWidth, page, 8,
                             outputFormat, same, &simdFailures),
                      scalar)
                << options << " " << format;
            EXPECT_EQ(simdFailures, scalarFailures) << options << " " << format;
        }
    }
}

}  // namespace
}  // namespace tvra::test
