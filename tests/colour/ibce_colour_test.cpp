// Contrast enhancement of colour pages: the page's gains, the sector matrix
// and hue gain, the colour map with its composed CMYK tables, and the
// colour kernels that read them.
#include "colour/ibce_colour_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "colour/image_processing_converters.h"
#include "colour/tetrahedral_interpolation.h"
#include "colour_fixtures.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// Yellow maxima above 120 keep gY at 256 and the hue gains at 16; at 80 gY
// is 280, gain 1 becomes 15 and gain 2 becomes 17. In every sector the
// three weights of each output channel add up to L.
TEST(IbceColourMap, GainsFromThePageMeasures) {
    for (const auto& [yellow, g1, g2] : {std::tuple{121, 16, 16}, std::tuple{80, 15, 17}}) {
        IbceHueGains gains = kIbceStartHueGains;
        IbcePageMeasures measures;
        measures.yellowChroma = yellow;
        measures.lumaMaximum = 250;
        const IbceSectorMatrix m = DecideIbceColorGains(gains, measures);
        EXPECT_EQ(gains[1], g1) << yellow;
        EXPECT_EQ(gains[2], g2) << yellow;
        EXPECT_EQ(gains[0], 16);
        EXPECT_EQ(gains[5], 16);
        for (int s = 0; s < 6; ++s) {
            for (int o = 0; o < 3; ++o) EXPECT_EQ(m[3 * o][s] + m[3 * o + 1][s] + m[3 * o + 2][s], 262) << s << " " << o;
        }
    }
}

// A neutral v maps to min(255, (L v + 128) >> 8), white to white; the hue
// gain leaves neutral colours alone and moves a saturated one.
TEST(IbceColourMap, NeutralColoursScaleByTheWhitePointGain) {
    IbceHueGains gains = kIbceStartHueGains;
    IbcePageMeasures measures;
    measures.lumaMaximum = 240;  // L = 273, limited to 270
    const IbceSectorMatrix m = DecideIbceColorGains(gains, measures);
    for (int v = 0; v < 256; ++v) {
        int32_t rgb[3] = {v, v, v};
        ApplyIbceSectorMatrix(m, rgb);
        const int expected = std::min(255, (270 * v + 128) >> 8);
        ASSERT_EQ(rgb[0], expected) << v;
        ASSERT_EQ(rgb[1], expected) << v;
        ASSERT_EQ(rgb[2], expected) << v;
        EXPECT_EQ(ApplyIbceHueGain(gains, rgb), 0);
    }
    int32_t green[3] = {60, 170, 60};
    EXPECT_EQ(ApplyIbceHueGain(gains, green), 1);
    EXPECT_GT(green[1] - green[0], 110) << "green grows more saturated";
    gains[7] = 1;
    int32_t off[3] = {60, 170, 60};
    EXPECT_EQ(ApplyIbceHueGain(gains, off), 0);
    EXPECT_EQ(off[1], 170);
}

// Without either correction the map is the identity and the composed tables
// equal slots 5 to 7; with the matrix a changed node of a composed table is
// its source table at the corrected colour.
TEST(IbceColourMap, ColourMapAndComposedTables) {
    ColorConversionState state;
    test::FillCmykState(state, 21);
    ASSERT_EQ(BuildIbceColorMap(state, nullptr, nullptr), 1);
    ASSERT_TRUE(state.luts[0].HasData());
    for (int n = 0; n < kLutNodes; ++n) {
        const int i0 = n / 289, i1 = n / 17 % 17, i2 = n % 17;
        ASSERT_EQ(state.luts[0].data[4 * n], NodeLevel(i0));
        ASSERT_EQ(state.luts[0].data[4 * n + 1], NodeLevel(i1));
        ASSERT_EQ(state.luts[0].data[4 * n + 2], NodeLevel(i2));
        ASSERT_EQ(state.luts[0].data[4 * n + 3], 255);
    }
    for (int t = 0; t < 3; ++t) {
        ASSERT_TRUE(state.luts[1 + t].HasData());
        EXPECT_EQ(0, std::memcmp(state.luts[1 + t].data.get(), state.luts[5 + t].data.get(), kCmykLutBytes)) << t;
    }

    IbceHueGains gains = kIbceStartHueGains;
    IbcePageMeasures measures;
    measures.lumaMaximum = 200;
    const IbceSectorMatrix m = DecideIbceColorGains(gains, measures);
    ASSERT_EQ(BuildIbceColorMap(state, &m, &gains), 1);
    int changed = 0;
    for (int n = 0; n < kLutNodes; n += 37) {
        int32_t colour[3] = {NodeLevel(n / 289), NodeLevel(n / 17 % 17), NodeLevel(n % 17)};
        const int32_t input[3] = {colour[0], colour[1], colour[2]};
        ApplyIbceSectorMatrix(m, colour);
        ApplyIbceHueGain(gains, colour);
        for (int c = 0; c < 3; ++c) ASSERT_EQ(state.luts[0].data[4 * n + c], colour[c]) << n;
        const uint8_t at[3] = {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2])};
        uint8_t expected[4];
        InterpolateTetrahedral(state.luts[6], at, expected);
        const bool same = colour[0] == input[0] && colour[1] == input[1] && colour[2] == input[2];
        changed += !same;
        for (int c = 0; c < 4; ++c) {
            ASSERT_EQ(state.luts[2].data[4 * n + c], same ? state.luts[6].data[4 * n + c] : expected[c]) << n;
        }
    }
    EXPECT_GT(changed, 50);
}

// The colour analysis with bytes 25 and 26 set gives the identity map; the
// page notice of a colour conversion builds the map.
TEST(IbceColourMap, AnalysisWithoutCorrectionsKeepsTheColours) {
    std::vector<uint8_t> pixels(24 * 24 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    IbcePageImage image{};
    image.format = kRgb24;
    image.width = image.lines = 24;
    image.bytesPerLine = 72;
    image.data = pixels.data();
    image.noHueGains = image.noPageMeasures = 1;
    ColorConversionState state;
    test::FillCmykState(state, 2);
    EXPECT_EQ(AnalyzeIbcePageColor(state, &image, 16), 1);
    ASSERT_TRUE(state.ibceStatistics);
    EXPECT_EQ(state.ibceStatistics->mappingOff, 0);
    EXPECT_EQ(0, std::memcmp(state.luts[1].data.get(), state.luts[5].data.get(), kCmykLutBytes));
    image.noBlockMapping = 1;
    EXPECT_EQ(AnalyzeIbcePageColor(state, &image, 8), 1);
    EXPECT_EQ(state.ibceStatistics->mappingOff, 1);
    image.data = nullptr;
    EXPECT_EQ(AnalyzeIbcePageColor(state, &image, 8), 1);
    EXPECT_FALSE(state.ibceStatistics);
    EXPECT_FALSE(state.luts[0].HasData()) << "no colour map of an earlier page";
}

// A flat band (nothing to smooth or sharpen) whose blocks are all left out
// of the tone mapping: kind 22 writes the colour map's colour, kind 24 the
// composed table's; without statistics both convert as without contrast
// enhancement.
TEST(IbceColourKernels, ColoursGoThroughTheColourMapAndComposedTables) {
    ColorConversionState state;
    test::FillCmykState(state, 4);
    state.rgbipMode = kRgbipIbce;
    IbceHueGains gains = kIbceStartHueGains;
    IbcePageMeasures measures;
    measures.lumaMaximum = 220;
    const IbceSectorMatrix m = DecideIbceColorGains(gains, measures);
    const uint8_t colour[3] = {50, 100, 200};
    std::vector<uint8_t> flat(20 * 22 * 3);
    for (size_t i = 0; i < flat.size(); ++i) flat[i] = colour[i % 3];
    BandDescriptor in{};
    in.format = kRgb24;
    in.width = 20;
    in.lines = 22;
    in.bytesPerLine = 60;
    in.bufferSize = static_cast<int32_t>(flat.size());
    in.data = flat.data();
    in.contextAbove = in.contextBelow = 6;
    for (const bool analysed : {true, false}) {
        if (analysed) {
            BuildIbceColorMap(state, &m, &gains);
            auto s = std::make_unique<IbceStatistics>();
            s->blocksAcross = s->blocksDown = 1;
            s->planes.reset(new uint8_t[4]{0, 0, 0, 1});
            state.ibceStatistics = std::move(s);
        } else {
            state.ibceStatistics.reset();
        }
        uint8_t mapped[4], cmyk[4];
        InterpolateTetrahedral(state.luts[0], colour, mapped);
        // The composed table holds the colour map already.
        InterpolateTetrahedral(state.luts[analysed ? 1 : 5], colour, cmyk);
        test::TestBand rgb(kRgb24, 20, 10), out(kCmyk32, 20, 10);
        ASSERT_EQ(EnhanceRgbToRgb(in, rgb.band, state, {.resolutionClass = 1}), 1);
        ASSERT_EQ(EnhanceRgb24ToCmyk32Fast(in, out.band, state, {.resolutionClass = 1}), 1);
        for (int i = 0; i < 200; ++i) {
            for (int c = 0; c < 3; ++c) ASSERT_EQ(rgb.buffer[3 * i + c], analysed ? mapped[c] : colour[c]) << i;
            for (int c = 0; c < 4; ++c) ASSERT_EQ(out.buffer[4 * i + c], state.Curve(kCurveCyan + c)[cmyk[c]]) << i;
        }
    }
}

}  // namespace
}  // namespace tvra
