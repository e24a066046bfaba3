/*
 * Paints synthetic bands from pixel functions and checks the class that CPrintFormat::ClassifyBand
 * gives them. The answer depends on the pixel format, the plane mask, the number of levels and the
 * edges found in the band's interior. Bands whose description does not fit their buffer must give
 * 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "output/print_format.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// One painted band and its expected class; pixel is called for each channel, so gray functions
// ignore c.
struct ClassifierCase {
    const char* name;
    int32_t format;
    int32_t width;
    int32_t lines;
    uint8_t planeMask;
    // Channel c of pixel (x, y).
    std::function<uint8_t(int32_t x, int32_t y, int32_t c)> pixel;
    int32_t expected;
};

// Each line ends in 5 filler bytes of 0x11, a level a blank band does not contain, so reading past
// the width would disturb the result. bufferCut only understates the declared size; the memory
// stays whole.
int32_t Classify(const ClassifierCase& c, int32_t bufferCut = 0) {
    const int32_t pixelBytes = (c.format == 20 || c.format == 98) ? 3 : 1;
    const int32_t stride = c.width * pixelBytes + 5;  // lines with a fill
    Bytes data(static_cast<size_t>(stride) * c.lines, 0x11);
    for (int32_t y = 0; y < c.lines; ++y) {
        for (int32_t x = 0; x < c.width; ++x) {
            for (int32_t ch = 0; ch < pixelBytes; ++ch) {
                data[static_cast<size_t>(y) * stride + x * pixelBytes + ch] = c.pixel(x, y, ch);
            }
        }
    }
    OutputBandRecord band;
    band.format = c.format;
    band.width = c.width;
    band.lines = c.lines;
    band.bytesPerLine = stride;
    band.bufferSize = static_cast<int32_t>(data.size()) - bufferCut;
    band.data = data.data();
    return CPrintFormat::ClassifyBand(band, c.planeMask);
}

uint8_t White(int32_t, int32_t, int32_t) { return 255; }
uint8_t Text(int32_t x, int32_t y, int32_t) { return (x % 9 < 2 || y % 11 == 0) ? 0 : 255; }
// More than 15 levels, steps of 1, nothing white.
uint8_t Ramp(int32_t x, int32_t y, int32_t) { return static_cast<uint8_t>(40 + (x + y) / 4); }
// A light ramp that runs into white, which then fills half the band.
uint8_t RampOnWhite(int32_t x, int32_t, int32_t) { return static_cast<uint8_t>(std::min(255, 200 + x / 4)); }
// All channels are equal, which keeps the RGB neutral: the levels are 0, 40, 80, 120, 160 and 200.
uint8_t NeutralLevels(int32_t x, int32_t, int32_t) { return static_cast<uint8_t>(x / 8 % 6 * 40); }
// Channels lie 30 apart, so no pixel is neutral; the highest value is 60 + 125 / 4 = 91.
uint8_t ColourRamp(int32_t x, int32_t y, int32_t c) { return static_cast<uint8_t>(30 * c + (x + 2 * y) / 4); }

// The mask steers the result: a blank gray band gives 1 with mask 6 but 2 with mask 4.
TEST(BandClassifierTest, ClassifiesBandsByLevelsAndEdges) {
    const ClassifierCase cases[] = {
        {"blank gray, mask 6", 10, 64, 32, 6, &White, 1},
        {"blank gray, mask 4", 10, 64, 32, 4, &White, 2},
        {"black text on white", 10, 64, 32, 7, &Text, 0},
        {"gray ramp, little white", 10, 64, 32, 7, &Ramp, 2},
        {"gray ramp on white, mask 6", 80, 400, 32, 6, &RampOnWhite, 1},
        {"gray ramp on white, mask 5", 80, 400, 32, 5, &RampOnWhite, 2},
        {"neutral RGB of 6 levels", 20, 64, 32, 7, &NeutralLevels, 0},
        {"RGB ramp", 20, 64, 32, 7, &ColourRamp, 2},
        {"blank RGB with objects, mask 4", 98, 64, 32, 4, &White, 4},
        {"blank RGB without objects, mask 4", 20, 64, 32, 4, &White, 2},
        {"CMYK is not classified", 30, 64, 32, 7, &White, 0},
        {"one line: no interior", 10, 64, 1, 7, &White, 1},
        {"two pixels: no interior", 20, 2, 32, 6, &White, 1},
        // Without an interior no edge is seen: few levels count as smooth.
        {"one line of text", 10, 64, 1, 7, &Text, 1},
    };
    for (const ClassifierCase& c : cases) EXPECT_EQ(Classify(c), c.expected) << c.name;
}

TEST(BandClassifierTest, RefusesBandsOutsideTheirBuffer) {
    // This band gives 1 in the table above; declared one byte short, it must give 0.
    const ClassifierCase blank{"blank", 10, 64, 32, 6, &White, 1};
    EXPECT_EQ(Classify(blank, 1), 0);
    OutputBandRecord band;
    band.format = 10;
    band.width = 64;
    band.lines = 4;
    band.bytesPerLine = 32;  // shorter than the pixels
    // Far more than the lines need, so the short bytesPerLine is the only reason to refuse.
    band.bufferSize = 1 << 20;
    Bytes data(1 << 20, 255);
    band.data = data.data();
    EXPECT_EQ(CPrintFormat::ClassifyBand(band, 6), 0);
    // Restores a valid stride, leaving the null data pointer as the sole cause.
    band.bytesPerLine = 64;
    band.data = nullptr;
    EXPECT_EQ(CPrintFormat::ClassifyBand(band, 6), 0);
}

}  // namespace
}  // namespace tvra
