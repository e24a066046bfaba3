// Processing mode 3 through the exports with the real services: a band the
// chain does not process comes back with result 0 and b's geometry and data
// all 0, so that no driver takes raster the library did not make; a band
// that is processed but holds no ink returns 0 with its blank raster.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kPageLines = 99;

struct Conversion {
    const char* name;
    const char* creation;
    int32_t input, output;  // formats
    int32_t extraLines;     // 0: the straight engine
};

// Gray and colour, straight and through line windows (3 and 4 context lines).
const Conversion kConversions[] = {
    {"gray", "", kGray8, kBlack1, 0},
    {"gray, edge enhancement", "ID_EDGEENHANCE=NORMAL", kGray8, kBlack1, 4},
    {"colour, 2-bit", "", kRgb24, kKcmy2x4, 0},
    {"colour, edge enhancement", "ID_EDGEENHANCE=NORMAL", kRgb24, kKcmy1x4, 3},
    {"colour, SSE2 edge enhancement", "ID_SIMD=ON,ID_EDGEENHANCE=NORMAL", kRgb24, kKcmy4x4, 3},
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

struct Band {
    BandDescriptor d{};
    std::vector<uint8_t> bytes;
    Band(int32_t format, int32_t width, int32_t lines, uint8_t fill) {
        d.format = format;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format));
        d.bufferSize = static_cast<int32_t>(GetBandBufferSize(lines, d.bytesPerLine, width, format));
        bytes.assign(static_cast<size_t>(d.bufferSize), fill);
        d.data = bytes.data();
    }
};

// The driver's output band: no buffer of its own, the library's comes back.
BandDescriptor OutputBand(int32_t format, int32_t width, int32_t lines) {
    Band band(format, width, lines, 0);
    BandDescriptor b = band.d;
    b.data = nullptr;
    return b;
}

bool Cleared(const BandDescriptor& b) {
    return b.format == 0 && b.width == 0 && b.lines == 0 && b.bytesPerLine == 0 && b.bufferSize == 0 &&
           b.data == nullptr;
}

bool HasInk(const BandDescriptor& b) {
    return b.data != nullptr &&
           std::any_of(b.data, b.data + b.bufferSize, [](uint8_t byte) { return byte != 0xFF; });
}

class RefusedBandsTest : public ::testing::TestWithParam<Conversion> {
protected:
    void SetUp() override {
        const Conversion& c = GetParam();
        HandleInfo info{};
        handle = TVRA_CreateHandle(c.creation, &info);
        ASSERT_NE(handle, nullptr);
        const std::string conversion = "N_INPUTFORMAT=" + std::to_string(c.input) + ",N_OUTPUTFORMAT=" +
                                       std::to_string(c.output) + ",N_SOURCEHEIGHT=" + std::to_string(kPageLines);
        ConversionInfo conversionInfo{};
        ASSERT_EQ(TVRA_InitializeConversion(handle, conversion.c_str(), &conversionInfo), 1);
        ASSERT_EQ(conversionInfo.extraLines, c.extraLines);
    }
    void TearDown() override {
        if (handle != nullptr) TVRA_ReleaseHandle(handle);
    }
    int32_t Send(Band& a, BandDescriptor& b) { return TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &a.d, &b); }

    void* handle = nullptr;
};

// A page of one band without context lines, in every geometry the halftoning
// stage does or does not screen into the output band the driver gives.
TEST_P(RefusedBandsTest, OneBandPageComesBackWholeOrNotAtAll) {
    const Conversion& c = GetParam();
    struct Case {
        const char* name;
        int32_t lines;       // of the driver's band
        int32_t outWidth;    // of the output band
        int32_t outLines;
        uint8_t fill;        // 0 dark, 0xFF white
        int32_t result;
        bool raster;         // b hands back the band
    };
    const Case cases[] = {
        {"a band longer than the page", 107, kWidth, kPageLines, 0, 0, false},
        {"an output band a line short", kPageLines, kWidth, kPageLines - 1, 0, 0, false},
        {"an output band four times the size", kPageLines, 4 * kWidth, 4 * kPageLines, 0, 0, false},
        {"the page's own size", kPageLines, kWidth, kPageLines, 0, 1, true},
        {"a white page", kPageLines, kWidth, kPageLines, 0xFF, 0, true},
    };
    for (const Case& k : cases) {
        Band a(c.input, kWidth, k.lines, k.fill);
        BandDescriptor b = OutputBand(c.output, k.outWidth, k.outLines);
        EXPECT_EQ(Send(a, b), k.result) << c.name << ", " << k.name;
        if (k.raster) {
            EXPECT_EQ(b.lines, k.outLines) << c.name << ", " << k.name;
            EXPECT_NE(b.data, nullptr) << c.name << ", " << k.name;
            EXPECT_EQ(HasInk(b), k.fill == 0) << c.name << ", " << k.name;
        } else {
            EXPECT_TRUE(Cleared(b)) << c.name << ", " << k.name;
        }
    }
}

// A band whose output band the stage cannot screen into is not processed;
// the page goes on, and its other bands come back.
TEST_P(RefusedBandsTest, PageGoesOnPastABandNotProcessed) {
    const Conversion& c = GetParam();
    const bool windowed = c.extraLines != 0;
    const int32_t bandLines[] = {40, 40, 19};
    const int32_t outLines[] = {40, 30, 19};  // the second is in no ratio to its band
    std::vector<int32_t> results;
    std::vector<int32_t> lines;
    for (int i = 0; i < 3; ++i) {
        Band a(c.input, kWidth, bandLines[i], 0);
        BandDescriptor b = OutputBand(c.output, kWidth, outLines[i]);
        results.push_back(Send(a, b));
        lines.push_back(b.lines);
        if (b.lines == 0) {
            EXPECT_TRUE(Cleared(b)) << c.name << ", band " << i;
        }
    }
    // Through line windows each band comes back one call late, the last
    // two together: the second band's output band was the one refused.
    if (windowed) {
        EXPECT_EQ(results, (std::vector<int32_t>{0, 1, 0})) << c.name;
        EXPECT_EQ(lines, (std::vector<int32_t>{0, 40, 0})) << c.name;
    } else {
        EXPECT_EQ(results, (std::vector<int32_t>{1, 0, 1})) << c.name;
        EXPECT_EQ(lines, (std::vector<int32_t>{40, 0, 19})) << c.name;
    }
    // The next page starts afresh.
    Band page(c.input, kWidth, kPageLines, 0);
    BandDescriptor b = OutputBand(c.output, kWidth, kPageLines);
    EXPECT_EQ(Send(page, b), 1) << c.name;
    EXPECT_EQ(b.lines, kPageLines) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Conversions, RefusedBandsTest, ::testing::ValuesIn(kConversions),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tvra
