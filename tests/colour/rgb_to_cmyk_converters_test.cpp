#include "colour/rgb_to_cmyk_converters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "colour/colour_kernel_dispatch.h"
#include "colour/pixel_layout.h"
#include "colour/tetrahedral_interpolation.h"
#include "colour_fixtures.h"

namespace tvra {
namespace {

using test::TestBand;

constexpr int32_t kWidth = 37;
constexpr int32_t kLines = 9;

// Pixels with noise, runs of equal colours, white, neutrals and grid
// nodes, the same for every layout.
void PixelAt(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& e) {
    std::mt19937 rng(static_cast<uint32_t>(y * 1000 + x / 3));  // runs of three
    r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng());
    e = uint8_t(rng());
    if (x % 11 == 0) r = g = b = 255;
    if (x % 13 == 0) g = b = r;
    if (x % 17 == 0) r = 16 * (x % 16), g = 0, b = 240;
    if (y == 4) r = g = b = 255;  // a white line
}

using PixelFill = void (*)(int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& e);

void FillLayout(TestBand& band, int32_t format, PixelFill fill = PixelAt) {
    PixelLayout l;
    ASSERT_EQ(GetPixelLayout(format, l), 1);
    const RuntimeLayout rl(l);
    test::FillRgbBand(band, rl.red, rl.green, rl.blue, rl.extra, rl.bytes, fill);
}

// The bytes kind 12 should write for a band filled by `fill`: the generic
// interpolation and the curves, pixel by pixel, white pixels left at 255.
// `used` tells the colorants that a written value puts ink in.
void ExpectTableAndCurves(TestBand& expected, const ColorConversionState& state, PixelFill fill,
                          bool used[4]) {
    const int32_t width = expected.band.width, lines = expected.band.lines;
    const int plane[4] = {1, 2, 3, 0};  // of C, M, Y, K among the planes K, C, M, Y
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t in[3], e, v[4];
            fill(x, y, in[0], in[1], in[2], e);
            if ((in[0] & in[1] & in[2]) == 255) continue;
            InterpolateTetrahedral(state.luts[kLutCmykObject0], in, v);
            const int pos = y * width + x;
            for (int c = 0; c < 4; ++c) {
                v[c] = state.Curve(c)[v[c]];
                used[c] = used[c] || v[c] != 255;
                expected.buffer[expected.band.format == kCmyk32 ? 4 * pos + c : plane[c] * width * lines + pos] = v[c];
            }
        }
    }
}

const int32_t kRgbFamily[] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

TEST(RgbToCmyk, EveryLayoutAndKernelGivesTheBytesOfTheTableAndCurves) {
    for (bool identityCurves : {false, true}) {
        ColorConversionState state;
        test::FillCmykState(state, 21);
        if (identityCurves) {
            for (int c = 0; c < 4; ++c) state.curves[c].reset();
        }
        for (int32_t out : {kCmyk32, kKcmy8x4}) {
            TestBand expected(out, kWidth, kLines);
            bool used[4] = {};
            ExpectTableAndCurves(expected, state, PixelAt, used);
            for (int32_t in : kRgbFamily) {
                TestBand source(in, kWidth, kLines);
                FillLayout(source, in);
                const ColourKernel chosen = SelectColourKernel(12, in, out);
                ASSERT_NE(chosen, nullptr) << in;
                // The fast kernels against the generic ones on the same band.
                for (ColourKernel kernel : {chosen, out == kCmyk32 ? &RgbToCmyk32 : &RgbToKcmy8x4}) {
                    TestBand result(out, kWidth, kLines);
                    EXPECT_EQ(kernel(source.band, result.band, state), 1);
                    EXPECT_EQ(result.buffer, expected.buffer) << "input " << in << " output " << out;
                    EXPECT_EQ(result.tags[4], 0) << "white line";
                    EXPECT_EQ(result.tags[3], 4);
                }
            }
        }
    }
}

// Lines of noise (every pixel a new colour) and flat lines in turn, so that
// lines are converted both with the curves applied per conversion and with
// the curves applied over the line afterwards: the same bytes and the same
// band record either way.
TEST(RgbToCmyk, NoisyAndFlatLinesGiveTheBytesOfTheTableAndCurves) {
    constexpr int32_t kNoiseWidth = 64, kNoiseLines = 7;
    const PixelFill pixel = [](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& e) {
        std::mt19937 rng(static_cast<uint32_t>(y * 1000 + x));
        r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng()), e = 0;
        if (y % 3 == 2) r = 40, g = 90, b = uint8_t(200 + x / 32);  // flat
        if (x % 5 == 0 && y != 0) r = g = b = 255;                   // white among the noise
    };
    ColorConversionState state;
    test::FillCmykState(state, 44);
    for (int32_t out : {kCmyk32, kKcmy8x4}) {
        TestBand expected(out, kNoiseWidth, kNoiseLines);
        bool used[4] = {};
        ExpectTableAndCurves(expected, state, pixel, used);
        for (int32_t in : {20, 21}) {  // RGB24 through the fast kernel, BGR24 through a generic one
            TestBand source(in, kNoiseWidth, kNoiseLines);
            FillLayout(source, in, pixel);
            TestBand result(out, kNoiseWidth, kNoiseLines);
            EXPECT_EQ(SelectColourKernel(12, in, out)(source.band, result.band, state), 1);
            EXPECT_EQ(result.buffer, expected.buffer) << "input " << in << " output " << out;
            EXPECT_EQ(result.side.cEmpty, used[0] ? 0 : 1);
            EXPECT_EQ(result.side.mEmpty, used[1] ? 0 : 1);
            EXPECT_EQ(result.side.yEmpty, used[2] ? 0 : 1);
            EXPECT_EQ(result.side.kEmpty, used[3] ? 0 : 1);
        }
    }
}

// Wide lines in blocks: long runs of one colour (over block and line
// borders), blocks all white, white pixels at every place in a block, noise,
// and a tail past the last block; without curves and with them, for the
// formats with fast kernels and both outputs.
TEST(RgbToCmyk, WideLinesOfRunsWhiteAndNoiseGiveTheBytesOfTheTable) {
    constexpr int32_t kWideWidth = 16 * 9 + 7, kWideLines = 6;
    const PixelFill pixel = [](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& e) {
        std::mt19937 rng(static_cast<uint32_t>(y * 1000 + x));
        r = uint8_t(rng()), g = uint8_t(rng()), b = uint8_t(rng()), e = uint8_t(rng());
        const int block = x / 16;
        if (y % 2 == 1 && x < 80) r = 10, g = 200, b = 30;          // a run through blocks and lines
        if (block == 5) r = g = b = 255;                             // a white block
        if (block == 6 && x % 16 == y + 10) r = g = b = 255;         // one white pixel, at places 10 to 15
        if (block == 7 && x % 16 < y) r = g = b = 255;               // white heads
        if (block == 8 && y == 2) r = 10, g = 200, b = 30;           // the run's colour after others,
        if (x == 127 && y == 2) r = 10, g = 200, b = 30;             // last met at the end of a mixed block
        if (y == 4 && x >= 16) r = g = b = 255;                      // white but for the first block
    };
    for (bool identityCurves : {true, false}) {
        ColorConversionState state;
        test::FillCmykState(state, 57);
        if (identityCurves) {
            for (int c = 0; c < 4; ++c) state.curves[c].reset();
        }
        for (int32_t out : {kCmyk32, kKcmy8x4}) {
            TestBand expected(out, kWideWidth, kWideLines);
            bool used[4] = {};
            ExpectTableAndCurves(expected, state, pixel, used);
            for (int32_t in : {20, 22, 23}) {
                const ColourKernel kernel = SelectColourKernel(12, in, out);
                if (kernel == nullptr) continue;
                TestBand source(in, kWideWidth, kWideLines);
                FillLayout(source, in, pixel);
                TestBand result(out, kWideWidth, kWideLines);
                EXPECT_EQ(kernel(source.band, result.band, state), 1);
                EXPECT_EQ(result.buffer, expected.buffer) << "input " << in << " output " << out;
                EXPECT_EQ(result.side.cEmpty, used[0] ? 0 : 1);
                EXPECT_EQ(result.side.mEmpty, used[1] ? 0 : 1);
                EXPECT_EQ(result.side.yEmpty, used[2] ? 0 : 1);
                EXPECT_EQ(result.side.kEmpty, used[3] ? 0 : 1);
                for (int y = 0; y < kWideLines; ++y) EXPECT_EQ(result.tags[y], 4) << y;
            }
        }
    }
}

// The fast kernels of kinds 16 and 17 against the generic ones on random
// bands of every layout of their family: the same bytes wherever the two
// handle a pixel alike (object bytes 0 to 3; E bytes whose fast type and
// generic class agree, on pixels that are not white).
TEST(RgbToCmyk, ObjectAndEKernelsMatchTheirGenericFormsOnRandomBands) {
    ColorConversionState state;
    test::FillCmykState(state, 31);
    static constexpr uint8_t kAgreeingE[] = {0xFE, 0xF7, 0xFD, 0xDB, 0xEB, 0xFB, 0x3E, 0x1B, 0x37};
    const auto fill = [](bool objects) {
        return [objects](int x, int y, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& e) {
            uint8_t ignored;
            PixelAt(x, y, r, g, b, ignored);
            if ((r & g & b) == 255) b = 254;
            const uint32_t h = static_cast<uint32_t>(x * 7 + y * 13);
            e = objects ? static_cast<uint8_t>(h % 4) : kAgreeingE[h % 9];
        };
    };
    const struct {
        int kind;
        int32_t fastInput;
        std::vector<int32_t> genericInputs;
        std::vector<int32_t> outputs;
    } families[] = {
        {16, 22, {24, 26, 28}, {kCmyk32, kCmyk32Po8}},
        {17, 85, {86, 87, 88}, {kCmyk32Pe8, kKcmy8x4Pe8}},
    };
    for (const auto& family : families) {
        for (int32_t out : family.outputs) {
            TestBand fastIn(family.fastInput, kWidth, kLines);
            PixelLayout l;
            GetPixelLayout(family.fastInput, l);
            const RuntimeLayout fl(l);
            test::FillRgbBand(fastIn, fl.red, fl.green, fl.blue, fl.extra, fl.bytes, fill(family.kind == 16));
            TestBand fastOut(out, kWidth, kLines);
            EXPECT_EQ(SelectColourKernel(family.kind, family.fastInput, out)(fastIn.band, fastOut.band, state), 1);
            for (int32_t input : family.genericInputs) {
                TestBand in(input, kWidth, kLines);
                GetPixelLayout(input, l);
                const RuntimeLayout gl(l);
                test::FillRgbBand(in, gl.red, gl.green, gl.blue, gl.extra, gl.bytes, fill(family.kind == 16));
                TestBand result(out, kWidth, kLines);
                EXPECT_EQ(SelectColourKernel(family.kind, input, out)(in.band, result.band, state), 1);
                EXPECT_EQ(result.buffer, fastOut.buffer) << "kind " << family.kind << " input " << input << " output " << out;
            }
        }
    }
}

TEST(RgbToCmyk, WhiteAndUntaggedBandsWriteNothingAndReturnZero) {
    ColorConversionState state;
    test::FillCmykState(state, 2);
    TestBand white(kRgb24, kWidth, kLines);
    TestBand out(kCmyk32, kWidth, kLines);
    EXPECT_EQ(Rgb24ToCmyk32Fast(white.band, out.band, state), 0);
    EXPECT_TRUE(std::all_of(out.buffer.begin(), out.buffer.end(), [](uint8_t v) { return v == 255; }));
    EXPECT_TRUE(std::all_of(out.tags.begin(), out.tags.end(), [](uint8_t t) { return t == 0; }));
    EXPECT_EQ(out.side.cEmpty + out.side.mEmpty + out.side.yEmpty + out.side.kEmpty, 4);
    EXPECT_EQ(out.side.bandClass, 0);

    TestBand colour(kRgb24, kWidth, kLines);
    FillLayout(colour, kRgb24);
    TestBand skipped(kCmyk32, kWidth, kLines);
    std::fill(skipped.tags.begin(), skipped.tags.end(), 0);
    EXPECT_EQ(Rgb24ToCmyk32Fast(colour.band, skipped.band, state), 0);
    EXPECT_TRUE(std::all_of(skipped.buffer.begin(), skipped.buffer.end(), [](uint8_t v) { return v == 255; }));
}

TEST(RgbToCmyk, BadBandsAreRefused) {
    ColorConversionState state;
    test::FillCmykState(state, 2);
    TestBand in(kRgb24, kWidth, kLines);
    FillLayout(in, kRgb24);
    struct Case {
        const char* what;
        void (*spoil)(BandDescriptor&, BandDescriptor&);
    } cases[] = {
        {"short input buffer", [](BandDescriptor& i, BandDescriptor&) { i.bufferSize -= 1; }},
        {"short output buffer", [](BandDescriptor&, BandDescriptor& o) { o.bufferSize -= 1; }},
        {"output lines too long", [](BandDescriptor&, BandDescriptor& o) { o.bytesPerLine -= 1; }},
        {"negative width", [](BandDescriptor& i, BandDescriptor&) { i.width = -1; }},
        {"null data", [](BandDescriptor& i, BandDescriptor&) { i.data = nullptr; }},
        {"hostile sizes", [](BandDescriptor&, BandDescriptor& o) {
             o.bytesPerLine = o.lines = o.bufferSize = INT32_MAX;
         }},
        {"wrong output format", [](BandDescriptor&, BandDescriptor& o) { o.format = kKcmy8x4; }},
        {"input too narrow for the fast layout", [](BandDescriptor& i, BandDescriptor&) { i.format = kGray8; }},
    };
    for (const Case& c : cases) {
        TestBand out(kCmyk32, kWidth, kLines);
        BandDescriptor inBand = in.band;
        c.spoil(inBand, out.band);
        EXPECT_EQ(Rgb24ToCmyk32Fast(inBand, out.band, state), 0) << c.what;
    }
    ColorConversionState empty;
    TestBand out(kCmyk32, kWidth, kLines);
    EXPECT_EQ(Rgb24ToCmyk32Fast(in.band, out.band, empty), 0) << "no table";
}

// A table whose every node is (c, m, y, k): every non-white pixel gives it.
void FillFlatSlot(LutSlot& slot, const uint8_t cmyk[4]) {
    slot.Reset(4);
    slot.data = AllocateAlignedBytes(kCmykLutBytes);
    for (int n = 0; n < kLutNodes; ++n) std::memcpy(&slot.data[4 * n], cmyk, 4);
}

TEST(RgbToCmyk, BandRecordTellsWhichPlanesTheBandUses) {
    const struct {
        uint8_t node[4];
        int bandClass, cEmpty, mEmpty, yEmpty, kEmpty;
    } cases[] = {
        {{255, 255, 255, 0}, 1, 1, 1, 1, 0},    // K alone, solid
        {{255, 255, 255, 1}, 1, 1, 1, 1, 0},    // K of 1 still counts as solid
        {{255, 255, 255, 128}, 2, 1, 1, 1, 0},  // K alone, not solid
        {{255, 40, 255, 255}, 2, 1, 0, 1, 1},   // M alone
        {{10, 255, 255, 0}, 0, 0, 1, 1, 0},     // C and K
    };
    for (const auto& c : cases) {
        ColorConversionState state;
        FillFlatSlot(state.luts[kLutCmykObject0], c.node);
        TestBand in(kRgb24, 4, 2);
        in.buffer[0] = 10;  // one pixel not white
        TestBand out(kCmyk32, 4, 2);
        EXPECT_EQ(Rgb24ToCmyk32Fast(in.band, out.band, state), 1);
        EXPECT_EQ(out.side.bandClass, c.bandClass) << int(c.node[3]);
        EXPECT_EQ(out.side.cEmpty, c.cEmpty);
        EXPECT_EQ(out.side.mEmpty, c.mEmpty);
        EXPECT_EQ(out.side.yEmpty, c.yEmpty);
        EXPECT_EQ(out.side.kEmpty, c.kEmpty);
    }
}

// The curves go over each converted line after its table values; the band
// record follows the values after the curves, chunky and planar alike, and
// white pixels stay untouched even where a curve maps 255 elsewhere.
TEST(RgbToCmyk, BandRecordFollowsTheValuesAfterTheCurves) {
    const struct {
        uint8_t node[4];
        uint8_t curved[4];  // C, M, Y, K of the converted pixel
        int bandClass, cEmpty, mEmpty, yEmpty, kEmpty;
    } cases[] = {
        {{10, 255, 255, 128}, {255, 255, 255, 0}, 1, 1, 1, 1, 0},  // C leaves, K becomes solid
        {{10, 40, 255, 128}, {255, 40, 7, 0}, 0, 1, 0, 0, 0},      // Y enters through its curve
    };
    for (const auto& c : cases) {
        ColorConversionState state;
        FillFlatSlot(state.luts[kLutCmykObject0], c.node);
        for (int k = 0; k < 4; ++k) state.curves[k] = test::MakeCurve(1, 0);
        (*state.curves[kCurveCyan])[10] = 255;
        (*state.curves[kCurveBlack])[128] = 0;
        if (c.curved[2] != 255) (*state.curves[kCurveYellow])[255] = c.curved[2];
        for (int32_t out : {kCmyk32, kKcmy8x4}) {
            TestBand in(kRgb24, 4, 2);
            in.buffer[0] = 10;  // one pixel not white
            TestBand result(out, 4, 2);
            EXPECT_EQ(SelectColourKernel(12, kRgb24, out)(in.band, result.band, state), 1);
            EXPECT_EQ(result.side.bandClass, c.bandClass) << out;
            EXPECT_EQ(result.side.cEmpty, c.cEmpty) << out;
            EXPECT_EQ(result.side.mEmpty, c.mEmpty) << out;
            EXPECT_EQ(result.side.yEmpty, c.yEmpty) << out;
            EXPECT_EQ(result.side.kEmpty, c.kEmpty) << out;
            const size_t planeBytes = 4 * 2;
            for (int k = 0; k < 4; ++k) {
                // Chunky C, M, Y, K; planes K, C, M, Y.
                const size_t first = out == kCmyk32 ? size_t(k) : ((k + 1) % 4) * planeBytes;
                const size_t second = out == kCmyk32 ? size_t(4 + k) : first + 1;
                EXPECT_EQ(result.buffer[first], c.curved[k]) << out << " colorant " << k;
                EXPECT_EQ(result.buffer[second], 255) << "white pixel written, output " << out;
            }
        }
    }
}

// The first pixel of a band of the RGB family, by its layout.
void SetPixel(TestBand& band, uint8_t r, uint8_t g, uint8_t b, uint8_t extra) {
    PixelLayout l;
    ASSERT_EQ(GetPixelLayout(band.band.format, l), 1);
    const RuntimeLayout rl(l);
    band.buffer[rl.red] = r, band.buffer[rl.green] = g, band.buffer[rl.blue] = b;
    band.buffer[rl.extra] = extra;
}

// Kind 16: one pixel of BGRO32 and of RGBO32, through the fast and the
// generic kernel.
struct ObjectCase {
    const char* what;
    uint8_t r, g, b, object;
    uint8_t fastTag, genericTag;
    bool onlyK;  // C, M, Y stay 255
};

TEST(RgbObjectToCmyk, ObjectTypesPickTablesAndNeutralsBecomePureK) {
    ColorConversionState state;
    test::FillCmykState(state, 5);
    const ObjectCase cases[] = {
        {"neutral type 1", 200, 200, 200, 1, 1, 1, true},
        {"neutral type 2", 90, 90, 90, 2, 2, 2, true},
        {"white type 2", 255, 255, 255, 2, 2, 2, true},
        {"colour type 1", 10, 200, 30, 1, 2, 4, false},
        {"colour type 2", 10, 200, 30, 2, 2, 4, false},
        {"colour type 0", 10, 200, 30, 0, 4, 4, false},
        {"white type 0", 255, 255, 255, 0, 0, 0, false},
        {"unknown type", 10, 200, 30, 3, 0, 0, false},
    };
    for (const ObjectCase& c : cases) {
        for (int32_t format : {22, 24}) {
            for (int32_t out : {kCmyk32, kCmyk32Po8}) {
                TestBand in(format, 1, 1);
                SetPixel(in, c.r, c.g, c.b, c.object);
                TestBand result(out, 1, 1);
                const ColourKernel kernel = SelectColourKernel(16, format, out);
                ASSERT_NE(kernel, nullptr);
                const int32_t written = kernel(in.band, result.band, state);
                const uint8_t tag = format == 22 ? c.fastTag : c.genericTag;
                EXPECT_EQ(result.tags[0], tag) << c.what << " format " << format;
                if (out == kCmyk32Po8) {
                    EXPECT_EQ(result.buffer[4], c.object) << c.what;
                }
                if (tag == 0) {
                    EXPECT_EQ(written, 0) << c.what;
                    EXPECT_EQ(result.buffer[0] & result.buffer[1] & result.buffer[2] & result.buffer[3], 255);
                    continue;
                }
                EXPECT_EQ(written, 1) << c.what;
                if (c.onlyK) {
                    EXPECT_EQ(result.buffer[0] & result.buffer[1] & result.buffer[2], 255) << c.what;
                    EXPECT_EQ(result.buffer[3], state.Curve(kCurveGray + c.object)[c.r]) << c.what;
                } else {
                    const uint8_t rgb[3] = {c.r, c.g, c.b};
                    uint8_t v[4];
                    InterpolateTetrahedral(state.luts[kLutCmykObject0 + c.object], rgb, v);
                    for (int k = 0; k < 4; ++k) EXPECT_EQ(result.buffer[k], state.Curve(k)[v[k]]) << c.what;
                }
            }
        }
    }
}

// Kind 17: E bytes pick the table and force K.
struct ExtraCase {
    const char* what;
    uint8_t r, g, b, e;
    int table;        // -1: no colour
    bool forcedK;
    bool planeWritten;
};

TEST(ExtraRgbToCmyk, EBytesPickTablesAndForceK) {
    ColorConversionState state;
    test::FillCmykState(state, 9);
    const ExtraCase fastCases[] = {
        {"class 0 colour", 10, 200, 30, 0xFE, 0, false, true},
        {"low E forces K", 10, 200, 30, 0x3E, 0, true, true},
        {"type 1 by low bits", 10, 200, 30, 0xF7, 1, false, true},
        {"type 2 by low bits", 10, 200, 30, 0xDB, 2, false, true},
        {"E 255 untouched", 10, 200, 30, 0xFF, -1, false, false},
        {"white high E untouched", 255, 255, 255, 0xFE, -1, false, false},
        {"white low E forces K", 255, 255, 255, 0x10, -1, true, true},
    };
    const ExtraCase genericCases[] = {
        {"class 0 colour", 10, 200, 30, 0xFE, 0, false, true},
        {"low E forces K", 10, 200, 30, 0x3E, 0, true, true},
        {"no class", 10, 200, 30, 0xC1, -1, false, true},
        {"class 2", 10, 200, 30, 0xEB, 2, false, true},
        {"E 255 copied only", 10, 200, 30, 0xFF, -1, false, true},
    };
    const auto run = [&](int32_t format, const ExtraCase& c) {
        for (int32_t out : {kCmyk32Pe8, kKcmy8x4Pe8}) {
            TestBand in(format, 1, 1);
            SetPixel(in, c.r, c.g, c.b, c.e);
            TestBand result(out, 1, 1);
            const ColourKernel kernel = SelectColourKernel(17, format, out);
            ASSERT_NE(kernel, nullptr);
            kernel(in.band, result.band, state);
            // Chunky C, M, Y, K then E; planar K, C, M, Y then E.
            uint8_t cmyk[4];
            if (out == kCmyk32Pe8) {
                std::memcpy(cmyk, result.buffer.data(), 4);
            } else {
                cmyk[0] = result.buffer[1], cmyk[1] = result.buffer[2], cmyk[2] = result.buffer[3];
                cmyk[3] = result.buffer[0];
            }
            EXPECT_EQ(result.buffer[4], c.planeWritten ? c.e : 255) << c.what;
            uint8_t expected[4] = {255, 255, 255, 255};
            if (c.table >= 0) {
                const uint8_t rgb[3] = {c.r, c.g, c.b};
                InterpolateTetrahedral(state.luts[kLutCmykObject0 + c.table], rgb, expected);
                for (int k = 0; k < 4; ++k) expected[k] = state.Curve(k)[expected[k]];
            }
            if (c.forcedK) expected[3] = state.Curve(kCurveBlack)[0];
            EXPECT_EQ(0, std::memcmp(cmyk, expected, 4)) << c.what << " format " << format << " out " << out;
        }
    };
    for (const ExtraCase& c : fastCases) run(85, c);
    for (int32_t format : {86, 87, 88}) {
        for (const ExtraCase& c : genericCases) run(format, c);
    }
}

TEST(ExtraRgbToCmyk, FastKernelMarksSolidKAndOrsOneIntoForcedLines) {
    ColorConversionState state;
    const uint8_t node[4] = {255, 255, 255, 255};
    FillFlatSlot(state.luts[5], node);
    FillFlatSlot(state.luts[6], node);
    FillFlatSlot(state.luts[7], node);
    TestBand in(85, 2, 1);
    in.buffer[0] = in.buffer[1] = in.buffer[2] = 255;
    in.buffer[3] = 0x20;  // white, forced K
    TestBand out(kCmyk32Pe8, 2, 1);
    EXPECT_EQ(Bgre32ToCmyk32Pe8Fast(in.band, out.band, state), 1);
    EXPECT_EQ(out.tags[0], 1);
    EXPECT_EQ(out.buffer[3], 0);
    EXPECT_EQ(out.side.kSolid, 1);
    EXPECT_EQ(out.side.bandClass, 1);
}

}  // namespace
}  // namespace tvra
