// The fine-edge stage in the chain, through the exported functions in
// processing mode 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra {
namespace {

// A page through processing mode 3 in bands of `bandLines`, the raster
// gathered from what the calls return (planes one after the other).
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
    std::vector<uint8_t> raster;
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
        if (out.data != nullptr) {
            raster.insert(raster.end(), out.data,
                          out.data + int64_t{planes} * out.lines * out.bytesPerLine);
        }
    }
    TVRA_ReleaseHandle(handle);
    return raster;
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
    const std::vector<uint8_t> page = GrayTextPage(width, lines);
    const std::string conversion =
        "ID_INPUTFORMAT=GRAY8,ID_OUTPUTFORMAT=BLACK1,N_SOURCEHEIGHT=" + std::to_string(lines);
    const std::vector<uint8_t> whole =
        Raster("ID_FINEEDGE=ON", conversion, kGray8, 1, width, page, 128, kBlack1, 1);
    ASSERT_EQ(whole.size(), static_cast<size_t>(lines) * 13);
    for (int32_t bandLines : {5, 16}) {
        const std::vector<uint8_t> banded =
            Raster("ID_FINEEDGE=ON", conversion, kGray8, 1, width, page, bandLines, kBlack1, 1);
        ASSERT_EQ(banded.size(), whole.size()) << bandLines;
        const auto diff = std::mismatch(banded.begin(), banded.end(), whole.begin());
        EXPECT_EQ(diff.first, banded.end())
            << bandLines << ": line " << (diff.first - banded.begin()) / 13;
    }
    // The stage did smooth: the raster differs from the one without it.
    EXPECT_NE(Raster("ID_FINEEDGE=OFF", conversion, kGray8, 1, width, page, 128, kBlack1, 1), whole);

    // A page without edges (a smooth hill that meets white at the page's
    // edges) comes out as without the stage.
    std::vector<uint8_t> ramp(page.size());
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t border = std::min({x, y, width - 1 - x, lines - 1 - y});
            ramp[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(std::max(60, 255 - 3 * border));
        }
    }
    EXPECT_EQ(Raster("ID_FINEEDGE=ON", conversion, kGray8, 1, width, ramp, 16, kBlack1, 1),
              Raster("ID_FINEEDGE=OFF", conversion, kGray8, 1, width, ramp, 16, kBlack1, 1));
}

}  // namespace
}  // namespace tvra
