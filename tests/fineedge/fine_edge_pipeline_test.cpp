// The fine-edge stage in the chain, through the exported functions in
// processing mode 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra {
namespace {

// A page through processing mode 3 in bands of `bandLines`, the raster of
// each plane gathered from what the calls return, plane after plane.
std::vector<uint8_t> Raster(const std::string& creation, const std::string& conversion,
                            int32_t inputFormat, int32_t bytesPerPixel, int32_t width,
                            const std::vector<uint8_t>& page, int32_t bandLines,
                            int32_t outputFormat, int32_t planes) {
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(creation.c_str(), &handleInfo);
    EXPECT_NE(handle, nullptr);
    ConversionInfo info{};
    EXPECT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &info), 1) << conversion;
    const int32_t lineBytes = width * bytesPerPixel;
    const int32_t lines = static_cast<int32_t>(page.size()) / lineBytes;
    const int32_t outLineBytes = static_cast<int32_t>(GetBytesPerLine(width, outputFormat));
    const int64_t planeBytes = int64_t{lines} * outLineBytes;
    std::vector<uint8_t> raster(static_cast<size_t>(planes * planeBytes), 0);
    int32_t produced = 0;
    for (int32_t first = 0; first < lines; first += bandLines) {
        std::vector<uint8_t> bytes(page.begin() + int64_t{first} * lineBytes,
                                   page.begin() + int64_t{first + bandLines} * lineBytes);
        BandDescriptor in{};
        in.format = inputFormat;
        in.width = width;
        in.lines = bandLines;
        in.bytesPerLine = lineBytes;
        in.bufferSize = static_cast<int32_t>(bytes.size());
        in.data = bytes.data();
        BandDescriptor out{};
        out.format = outputFormat;
        out.width = width;
        out.lines = bandLines;
        out.bytesPerLine = outLineBytes;
        out.bufferSize = outLineBytes * bandLines * planes;
        // With context lines a band's raster comes one call late, and the
        // page's last call returns both remaining bands; a band that the
        // screening leaves blank returns 0 with its white raster.
        TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out);
        if (out.data == nullptr || out.lines <= 0) continue;
        EXPECT_LE(produced + out.lines, lines);
        if (produced + out.lines > lines) break;
        const int64_t bandPlane = int64_t{out.lines} * out.bytesPerLine;
        for (int32_t plane = 0; plane < planes; ++plane) {
            std::copy_n(out.data + plane * bandPlane, bandPlane,
                        raster.begin() + plane * planeBytes + int64_t{produced} * outLineBytes);
        }
        produced += out.lines;
    }
    EXPECT_EQ(produced, lines);
    TVRA_ReleaseHandle(handle);
    return raster;
}

// One conversion through the library and the checks its pages share.
struct Chain {
    std::string conversion;
    int32_t inputFormat, bytesPerPixel, width, outputFormat, planes;

    std::vector<uint8_t> Run(const char* creation, const std::vector<uint8_t>& page,
                             int32_t bandLines) const {
        return Raster(creation, conversion, inputFormat, bytesPerPixel, width, page, bandLines,
                      outputFormat, planes);
    }

    // "ON" gives the same raster in bands of 5, 16 and 128 lines, and one
    // that differs from "OFF".
    void ExpectSmoothedInEveryBandHeight(const std::vector<uint8_t>& page) const {
        const std::vector<uint8_t> whole = Run("ID_FINEEDGE=ON", page, 128);
        const int32_t lineBytes = static_cast<int32_t>(GetBytesPerLine(width, outputFormat));
        for (int32_t bandLines : {5, 16}) {
            ExpectSameRaster(Run("ID_FINEEDGE=ON", page, bandLines), whole, lineBytes, bandLines);
        }
        EXPECT_NE(Run("ID_FINEEDGE=OFF", page, 128), whole);
    }

    // A page without edges comes out as without the stage.
    void ExpectUnchanged(const std::vector<uint8_t>& page) const {
        const int32_t lineBytes = static_cast<int32_t>(GetBytesPerLine(width, outputFormat));
        ExpectSameRaster(Run("ID_FINEEDGE=ON", page, 16), Run("ID_FINEEDGE=OFF", page, 16), lineBytes,
                         16);
    }

    static void ExpectSameRaster(const std::vector<uint8_t>& raster, const std::vector<uint8_t>& expected,
                                 int32_t lineBytes, int32_t bandLines) {
        ASSERT_EQ(raster.size(), expected.size()) << bandLines;
        const auto diff = std::mismatch(raster.begin(), raster.end(), expected.begin());
        EXPECT_EQ(diff.first, raster.end())
            << bandLines << "-line bands: line " << (diff.first - raster.begin()) / lineBytes;
    }
};

// A smooth hill that meets white at the page's edges: no edge anywhere.
// `channels` levels per pixel, each falling by its step per pixel from the
// edge down to its floor.
std::vector<uint8_t> Hill(int32_t width, int32_t lines, std::initializer_list<std::pair<int, int>> channels) {
    std::vector<uint8_t> page(static_cast<size_t>(width) * lines * channels.size());
    size_t i = 0;
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t border = std::min({x, y, width - 1 - x, lines - 1 - y});
            for (const auto& [step, floor] : channels) {
                page[i++] = static_cast<uint8_t>(std::max(floor, 255 - step * border));
            }
        }
    }
    return page;
}

// Text-like gray content: thin lines, dots, stairs and bars of several
// levels on white.
std::vector<uint8_t> GrayTextPage(int32_t width, int32_t lines) {
    std::vector<uint8_t> page(static_cast<size_t>(width) * lines, 255);
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return page[static_cast<size_t>(y) * width + x]; };
    for (int32_t y = 0; y < lines; ++y) {
        const uint8_t level = static_cast<uint8_t>((y / 40) * 37 % 230);
        at(5 + y % 50, y) = level;                    // diagonal lines
        if (y % 40 < 20) at(60 + (y % 40) / 4, y) = level;  // stairs
        for (int32_t x = 70; x < 76; ++x) at(x, y) = y % 16 < 8 ? level : 255;  // bars
        if (y % 7 == 3) at(80 + y % 3, y) = level;     // dots
        at(90, y) = level;                             // a vertical line
    }
    return page;
}

TEST(FineEdgePipeline, GrayPagesSmoothTheSameInEveryBandHeight) {
    const int32_t width = 100, lines = 640;
    const Chain chain{"ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SOURCEHEIGHT=" + std::to_string(lines),
                      kGray8, 1, width, kBlack1, 1};
    chain.ExpectSmoothedInEveryBandHeight(GrayTextPage(width, lines));
    chain.ExpectUnchanged(Hill(width, lines, {{3, 60}}));
}

TEST(FineEdgePipeline, ColourPagesSmoothTheSameInEveryBandHeight) {
    // Black text, thin coloured lines and dots on white, RGB in.
    const int32_t width = 80, lines = 640;
    std::vector<uint8_t> page(static_cast<size_t>(width) * lines * 3, 255);
    auto put = [&](int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &page[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    };
    for (int32_t y = 0; y < lines; ++y) {
        put(4 + y % 40, y, 0, 0, 0);                       // black diagonals
        put(50, y, 0, 160, 255);                           // a blue line
        for (int32_t x = 56; x < 62; ++x) {
            if (y % 24 < 12) put(x, y, 20, 20, 20);        // black bars
        }
        if (y % 9 == 4) put(66 + y % 5, y, 255, 0, 0);     // red dots
    }
    const Chain chain{"ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=KCMY1X4,N_SOURCEHEIGHT=" + std::to_string(lines),
                      kRgb24, 3, width, kKcmy1x4, 4};
    chain.ExpectSmoothedInEveryBandHeight(page);
    chain.ExpectUnchanged(Hill(width, lines, {{2, 80}, {0, 255}, {1, 140}}));
}

}  // namespace
}  // namespace tvra
