/*
 * Checks the dot code kernels, which turn RGB bands into CMYK and let a marker colour print K over
 * the colour before it. Fill puts test pixels into an input band, a kernel converts the band, and
 * OutputAt reads the result back in C, M, Y, K order whatever the output layout. The broad test
 * compares that with Model, a slow pixel-by-pixel statement of the rule, while the smaller tests
 * spell out their expected values. Checks for untouched output rely on bands whose buffers start
 * out filled with 255.
 */
#include "colour/dotcode_converters.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "colour/pixel_layout.h"
#include "colour/tetrahedral_interpolation.h"
#include "colour_fixtures.h"

namespace tvra {
namespace {

using test::TestBand;
using Cmyk = std::array<uint8_t, 4>;

constexpr uint8_t kMarker[3] = {1, 3, 2};

struct Pixel {
    // The default for e has both top bits set, so a pixel given as three values never asks for
    // black's colorants.
    uint8_t r, g, b, e = 0xFF;
};

ColorConversionState State() {
    ColorConversionState state;
    test::FillCmykState(state, 7);
    return state;
}

// C, M, Y of the table and curves for a colour; K is never taken.
Cmyk TableCmy(const ColorConversionState& state, const uint8_t rgb[3]) {
    uint8_t v[4];
    InterpolateTetrahedral(state.luts[kLutCmykObject0], rgb, v);
    // Colorants run downwards, 255 being no ink, so the fixed 255 drops the K that the table
    // supplied in v[3].
    return {state.Curve(0)[v[0]], state.Curve(1)[v[1]], state.Curve(2)[v[2]], 255};
}

// The colorants of table node (0, 0, 0) after the curves, without K.
Cmyk BlackCmy(const ColorConversionState& state) {
    // Node (0, 0, 0) is the first of the table, so its four bytes sit at the very start and need
    // no interpolation.
    const uint8_t* node = state.luts[kLutCmykObject0].data.get();
    return {state.Curve(0)[node[0]], state.Curve(1)[node[1]], state.Curve(2)[node[2]], 255};
}

// Pixels are packed with no gap between lines, and the caller must not pass more than the band
// holds. The function returns void because ASSERT_EQ needs that; a failed assertion leaves only
// Fill, not the calling test.
void Fill(TestBand& band, const std::vector<Pixel>& pixels) {
    PixelLayout l;
    ASSERT_EQ(GetPixelLayout(band.band.format, l), 1);
    const RuntimeLayout rl(l);
    for (size_t n = 0; n < pixels.size(); ++n) {
        uint8_t* p = band.buffer.data() + n * rl.bytes;
        p[rl.red] = pixels[n].r, p[rl.green] = pixels[n].g, p[rl.blue] = pixels[n].b;
        // A negative index means that the format has no fourth byte, and e is then dropped.
        if (rl.extra >= 0) p[rl.extra] = pixels[n].e;
    }
}

// Pixel n of a chunky or planar (K, C, M, Y) output of `count` pixels.
Cmyk OutputAt(const TestBand& band, size_t n, size_t count) {
    if (band.band.format == kKcmy8x4 || band.band.format == kKcmy8x4Pe8) {
        // K is the first plane, so it is read last. With count 2 and n 1 the indices are 3, 5, 7
        // and 1; count must be the pixels of the whole band, since it is the plane size.
        return {band.buffer[count + n], band.buffer[2 * count + n], band.buffer[3 * count + n], band.buffer[n]};
    }
    return {band.buffer[4 * n], band.buffer[4 * n + 1], band.buffer[4 * n + 2], band.buffer[4 * n + 3]};
}

// The pixel rule, pixel by pixel: what each output pixel and the side plane
// should hold. `side` is -1 without a side plane, 0 for an object plane of
// an input without object bytes, 1 for the object or E byte; `extra` adds
// black's colorants under E below 0xC0.
struct Expected {
    std::vector<Cmyk> pixels;
    std::vector<uint8_t> plane;
};
Expected Model(const ColorConversionState& state, const std::vector<Pixel>& in, int side, bool extra) {
    Expected out;
    const Cmyk blackCmy = BlackCmy(state);
    // The last colour carries over from line to line. It starts as white, so a marker before any
    // colour gives K alone.
    Cmyk last{255, 255, 255, 255};
    for (const Pixel& p : in) {
        Cmyk v{255, 255, 255, 255};
        if (side >= 0) out.plane.push_back(side == 0 ? 0 : p.e);
        // This survives only on white pixels, because the marker and colour branches below
        // overwrite v. For example 0xBF & 0xC0 is 0x80, which adds the colorants, while 0xC0
        // itself does not.
        if (extra && (p.e & 0xC0) != 0xC0) v = blackCmy;
        const uint8_t rgb[3] = {p.r, p.g, p.b};
        if (p.r == 255 && p.g == 255 && p.b == 255) {
            // White forgets the last colour but leaves v as it is, so colorants set from the E
            // byte stay.
            last = {255, 255, 255, 255};
        } else if (p.r == kMarker[0] && p.g == kMarker[1] && p.b == kMarker[2]) {
            // The last colour is not changed here, so a run of markers repeats the same C, M and
            // Y.
            v = {last[0], last[1], last[2], 0};
        } else {
            v = last = TableCmy(state, rgb);
        }
        out.pixels.push_back(v);
    }
    return out;
}

// Random pixels with markers, white, repeats and black.
std::vector<Pixel> RandomPixels(size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Pixel> pixels(count);
    // Values on both sides of the 0xC0 test: 0x3E, 0xBF and 0x01 fall below it, the other four do
    // not.
    const uint8_t eBytes[] = {0xFF, 0xFE, 0x3E, 0xC0, 0xBF, 0x01, 0xF7};
    for (size_t n = 0; n < count; ++n) {
        Pixel& p = pixels[n];
        p = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), eBytes[rng() % 7]};
        switch (rng() % 8) {
            case 0: p.r = p.g = p.b = 255; break;
            case 1: case 2: p.r = kMarker[0], p.g = kMarker[1], p.b = kMarker[2]; break;
            // A repeat copies the finished neighbour, which may itself be white or a marker, but
            // keeps its own E byte.
            case 3: if (n > 0) p = {pixels[n - 1].r, pixels[n - 1].g, pixels[n - 1].b, p.e}; break;
            case 4: p.r = p.g = p.b = 0; break;
            default: break;
        }
    }
    return pixels;
}

// Every pair the kernels serve, with bands of several lines, against the
// pixel rule.
TEST(DotCode, EveryPairFollowsThePixelRule) {
    const ColorConversionState state = State();
    constexpr int32_t kWidth = 23, kLines = 5;
    const std::vector<Pixel> pixels = RandomPixels(kWidth * kLines, 3);
    int pairs = 0;
    for (int32_t in : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 85, 86, 87, 88}) {
        for (int32_t out : {kCmyk32, kCmyk32Po8, kKcmy8x4, kKcmy8x4Pe8, kCmyk32Pe8}) {
            const ColourKernel kernel = SelectDotCodeKernel(in, out);
            if (kernel == nullptr) continue;
            ++pairs;
            SCOPED_TRACE(testing::Message() << in << " to " << out);
            TestBand input(in, kWidth, kLines), output(out, kWidth, kLines);
            Fill(input, pixels);
            PixelLayout layout;
            GetPixelLayout(in, layout);
            const bool sidePlane = out == kCmyk32Po8 || out == kCmyk32Pe8 || out == kKcmy8x4Pe8;
            // An object byte in a format below 85 is copied to the side plane but adds no
            // colorants; only inputs from 85 up follow that part of the rule.
            const Expected expected =
                Model(state, pixels, sidePlane ? (layout.extraIndex >= 0 ? 1 : 0) : -1, in >= 85);
            EXPECT_EQ(kernel(input.band, output.band, state), 1);
            for (size_t n = 0; n < pixels.size(); ++n) {
                ASSERT_EQ(OutputAt(output, n, pixels.size()), expected.pixels[n]) << "pixel " << n;
                if (sidePlane) {
                    ASSERT_EQ(output.buffer[4 * pixels.size() + n], expected.plane[n]) << "pixel " << n;
                }
            }
            EXPECT_EQ(output.tags, std::vector<uint8_t>(kLines, 4)) << "tags are not written";
        }
    }
    // 34 of the 70 combinations must have a kernel. The loop skips null kernels, so without this
    // count a selector that lost some pairs would still pass.
    EXPECT_EQ(pairs, 10 * 2 + 6 + 4 * 2);
    EXPECT_EQ(SelectDotCodeKernel(22, kKcmy8x4), nullptr);
    EXPECT_EQ(SelectDotCodeKernel(85, kCmyk32), nullptr);
    EXPECT_EQ(SelectDotCodeKernel(20, kCmyk32Pe8), nullptr);
}

TEST(DotCode, MarkersPrintBlackOverTheLastColour) {
    const ColorConversionState state = State();
    const Pixel white{255, 255, 255}, marker{1, 3, 2}, colour{200, 100, 50};
    const uint8_t rgb[3] = {200, 100, 50}, black[3] = {0, 0, 0};
    const Cmyk c = TableCmy(state, rgb);
    const struct {
        const char* what;
        std::vector<Pixel> pixels;  // two lines of two
        std::vector<Cmyk> expected;
    } cases[] = {
        {"marker after a colour", {colour, marker, white, white}, {c, {c[0], c[1], c[2], 0}, {255, 255, 255, 255}, {255, 255, 255, 255}}},
        {"marker first", {marker, colour, white, white}, {{255, 255, 255, 0}, c, {255, 255, 255, 255}, {255, 255, 255, 255}}},
        {"marker after white", {colour, white, marker, white}, {c, {255, 255, 255, 255}, {255, 255, 255, 0}, {255, 255, 255, 255}}},
        {"marker on the next line", {white, colour, marker, white}, {{255, 255, 255, 255}, c, {c[0], c[1], c[2], 0}, {255, 255, 255, 255}}},
        {"black is not the marker", {{0, 0, 0}, white, white, white}, {TableCmy(state, black), {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}},
    };
    for (const auto& cs : cases) {
        TestBand input(kRgb24, 2, 2), output(kCmyk32, 2, 2);
        Fill(input, cs.pixels);
        EXPECT_EQ(DotCodeToCmyk32(input.band, output.band, state), 1) << cs.what;
        for (size_t n = 0; n < 4; ++n) EXPECT_EQ(OutputAt(output, n, 4), cs.expected[n]) << cs.what << " " << n;
    }

    TestBand input(kRgb24, 2, 2), output(kCmyk32, 2, 2);
    Fill(input, {white, white, white, white});
    // The result 0 is also what a refused band gives, so the buffer is checked as well.
    EXPECT_EQ(DotCodeToCmyk32(input.band, output.band, state), 0) << "a white band writes nothing";
    EXPECT_EQ(output.buffer, std::vector<uint8_t>(output.buffer.size(), 255));
}

// The DOTCODE set-up refuses RGB24 to CMYK32PO8; the kernel still serves it
// with object bytes 0.
TEST(DotCode, SidePlanes) {
    const ColorConversionState state = State();
    TestBand input(kRgb24, 3, 2), output(kCmyk32Po8, 3, 2);
    Fill(input, {{255, 255, 255}, {9, 9, 9}, {1, 3, 2}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}});
    EXPECT_EQ(DotCodeToCmyk32(input.band, output.band, state), 1);
    // Six pixels take 24 bytes of CMYK, and the side plane follows. As the buffer starts at 255,
    // the zeros show that the plane is written under white pixels too.
    EXPECT_EQ(std::vector<uint8_t>(output.buffer.begin() + 24, output.buffer.end()), std::vector<uint8_t>(6, 0));

    // E 0x3E on white: the E byte copied, black's colorants without K.
    const Cmyk blackCmy = BlackCmy(state);
    for (const int32_t out : {kCmyk32Pe8, kKcmy8x4Pe8}) {
        TestBand e(85, 2, 1), o(out, 2, 1);
        Fill(e, {{255, 255, 255, 0x3E}, {255, 255, 255, 0xFE}});
        // Both pixels are white, yet the result is 1, unlike for the plain white band above: the E
        // bytes and colorants still have to be written.
        EXPECT_EQ(out == kCmyk32Pe8 ? DotCodeExtraToCmyk32Pe8(e.band, o.band, state)
                                    : DotCodeExtraToKcmy8x4Pe8(e.band, o.band, state),
                  1);
        EXPECT_EQ(OutputAt(o, 0, 2), blackCmy) << out;
        EXPECT_EQ(OutputAt(o, 1, 2), (Cmyk{255, 255, 255, 255})) << out;
        // The side plane starts at 4 * 2 = 8 in both the chunky and the planar layout.
        EXPECT_EQ(o.buffer[8], 0x3E) << out;
        EXPECT_EQ(o.buffer[9], 0xFE) << out;
    }
}

TEST(DotCode, BadBandsAreRefused) {
    const ColorConversionState state = State();
    TestBand input(kRgb24, 4, 2), output(kCmyk32, 4, 2);
    // The pixels are not white, so a result of 0 below cannot come from the rule for all-white
    // bands.
    Fill(input, std::vector<Pixel>(8, Pixel{9, 9, 9}));
    // The copied descriptors still point at output's buffer, so the last check covers all three
    // calls.
    BandDescriptor small = output.band;
    small.bufferSize -= 1;
    EXPECT_EQ(DotCodeToCmyk32(input.band, small, state), 0);
    BandDescriptor other = output.band;
    // This layout also takes four bytes per pixel, so the size fits and the format alone is wrong.
    other.format = kKcmy8x4;
    EXPECT_EQ(DotCodeToCmyk32(input.band, other, state), 0);
    ColorConversionState empty;
    EXPECT_EQ(DotCodeToCmyk32(input.band, output.band, empty), 0) << "no table";
    EXPECT_EQ(output.buffer, std::vector<uint8_t>(output.buffer.size(), 255));
}

}  // namespace
}  // namespace tvra
