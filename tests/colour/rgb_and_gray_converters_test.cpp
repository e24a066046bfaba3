#include "colour/rgb_and_gray_converters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "colour/builtin_colour_tables.h"
#include "colour/colour_kernel_dispatch.h"
#include "colour/tetrahedral_interpolation.h"
#include "colour_fixtures.h"

namespace tvra {
namespace {

using test::TestBand;

// One band through the kernel that a set-up would choose for the kind.
int32_t ConvertAs(int32_t kind, TestBand& in, TestBand& out, const ColorConversionState& state) {
    return ConvertColourBand(ChooseColourKernel(kind, in.band.format, out.band.format), in.band, out.band, state);
}

bool AllWhite(const std::vector<uint8_t>& v) {
    return std::all_of(v.begin(), v.end(), [](uint8_t b) { return b == 255; });
}

TEST(RgbAndGrayKernels, WhiteBandsThroughPreviewAndGrayLeaveTheBufferAndReturnZero) {
    ColorConversionState state;
    test::FillRandomRgbSlot(state.luts[kLutRgbPreview], 4);
    state.curves[kCurveGray] = test::MakeCurve(255, 7);
    for (int kind : {1, 7}) {
        TestBand in(kRgb24, 8, 3);
        TestBand out(kind == 1 ? kRgb24 : kGray8, 8, 3);
        EXPECT_EQ(ConvertAs(kind, in, out, state), 0) << kind;
        EXPECT_TRUE(AllWhite(out.buffer)) << kind;
    }
}

TEST(RgbAndGrayKernels, PreviewTableWritesAtTheOutputColourPositions) {
    ColorConversionState state;
    test::FillRandomRgbSlot(state.luts[kLutRgbPreview], 4);
    TestBand in(kRgb24, 1, 1);
    in.buffer = {10, 100, 200};
    TestBand out(23, 1, 1);  // BGRA32
    EXPECT_EQ(RgbToRgbThroughLut(in.band, out.band, state), 1);
    const uint8_t rgb[3] = {10, 100, 200};
    uint8_t v[3];
    InterpolateTetrahedral(state.luts[kLutRgbPreview], rgb, v);
    EXPECT_EQ(out.buffer, (std::vector<uint8_t>{v[2], v[1], v[0], 255}));
}

TEST(RgbAndGrayKernels, ReorderingAndCopies) {
    ColorConversionState state;
    // BGR24 to RGBA32: bytes 0 to 2 written, byte 3 stays.
    TestBand bgr(kBgr24, 1, 1);
    bgr.buffer = {1, 2, 3};
    TestBand rgba(25, 1, 1);
    EXPECT_EQ(ConvertAs(2, bgr, rgba, state), 1);
    EXPECT_EQ(rgba.buffer, (std::vector<uint8_t>{3, 2, 1, 255}));
    // BGRA32 under its internal id to BGRA32: a plain copy.
    TestBand alias(23, 2, 1);
    alias.band.format = 96;
    alias.buffer = {1, 2, 3, 4, 5, 6, 7, 8};
    TestBand copy(23, 2, 1);
    EXPECT_EQ(ConvertAs(2, alias, copy, state), 1);
    EXPECT_EQ(copy.buffer, alias.buffer);
    // E formats keep their E byte.
    TestBand ergb(87, 1, 1);
    ergb.buffer = {0xFE, 1, 2, 3};
    TestBand bgre(85, 1, 1);
    EXPECT_EQ(ConvertAs(6, ergb, bgre, state), 1);
    EXPECT_EQ(bgre.buffer, (std::vector<uint8_t>{3, 2, 1, 0xFE}));
}

TEST(RgbAndGrayKernels, ExtraRgbToInternalRgbTagsLinesByClass) {
    ColorConversionState state;
    TestBand in(86, 3, 3);  // RGBE32
    in.buffer = {1, 2, 3, 0xFE, 4, 5, 6, 0x37, 255, 255, 255, 0xFE,   // classes 0, 1, white
                 255, 255, 255, 0xFE, 255, 255, 255, 0xDB, 255, 255, 255, 0xFE,  // all white
                 9, 9, 9, 0x00, 9, 9, 9, 0x1B, 9, 9, 9, 0x41};  // none, class 2, none
    TestBand out(98, 3, 3);
    EXPECT_EQ(ExtraRgbToInternalRgb(in.band, out.band, state), 1);
    EXPECT_EQ(out.tags, (std::vector<uint8_t>{4 | 1, 0, 2}));
    EXPECT_EQ(out.buffer[0], 1);
    EXPECT_EQ(out.buffer[9 * 3], 0xFE);  // E plane after the colour plane
    EXPECT_EQ(out.buffer[9 * 3 + 2], 255);  // white pixel: no E written

    // Pixels without a class are written too, and the band with them: it
    // is not dropped for want of a class.
    TestBand unclassed(86, 2, 1);
    unclassed.buffer = {1, 2, 3, 0x00, 255, 255, 255, 0xFE};
    TestBand converted(98, 2, 1);
    EXPECT_EQ(ExtraRgbToInternalRgb(unclassed.band, converted.band, state), 1);
    EXPECT_EQ(converted.buffer, (std::vector<uint8_t>{1, 2, 3, 255, 255, 255, 0x00, 255}));
    EXPECT_EQ(converted.tags, (std::vector<uint8_t>{0}));
    // A white band writes nothing.
    TestBand white(86, 2, 1);
    white.buffer = {255, 255, 255, 0xFE, 255, 255, 255, 0x00};
    TestBand none(98, 2, 1);
    EXPECT_EQ(ExtraRgbToInternalRgb(white.band, none.band, state), 0);
}

TEST(RgbAndGrayKernels, GrayKernelsFollowTheirCurvesAndTags) {
    ColorConversionState state;
    for (int c = kCurveGray; c <= kCurveGrayObject2; ++c) state.curves[c] = test::MakeCurve(1, 10 * c);
    const ToneCurve& g0 = *state.curves[kCurveGray];
    const ToneCurve& g1 = *state.curves[kCurveGrayObject1];

    // RGB to gray by luminance, white skipped, tags 4 or 0.
    TestBand rgb(kRgb24, 2, 2);
    rgb.buffer = {100, 50, 20, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    TestBand gray(kGray8, 2, 2);
    EXPECT_EQ(ConvertAs(7, rgb, gray, state), 1);
    EXPECT_EQ(gray.buffer[0], g0[(5 * 100 + 9 * 50 + 2 * 20) >> 4]);
    EXPECT_EQ(gray.tags, (std::vector<uint8_t>{4, 0}));

    // GRAYE16 to GRAY8: every converted line ends tagged 0.
    TestBand e16(kGrayE16, 2, 2);
    e16.buffer = {7, 0xFE, 8, 0xFE, 9, 0xFE, 10, 0xFE};
    TestBand g8(kGray8, 2, 2);
    g8.tags = {4, 0};
    EXPECT_EQ(ConvertAs(7, e16, g8, state), 1);
    EXPECT_EQ(g8.buffer, (std::vector<uint8_t>{g0[7], g0[8], 255, 255}));
    EXPECT_EQ(g8.tags, (std::vector<uint8_t>{0, 0}));

    // GRAY8PO8: object byte copied; type 3 writes no gray; a line of only
    // such pixels ends tagged 0.
    TestBand po8(kGray8Po8, 2, 2);
    po8.buffer = {20, 30, 40, 50, /*objects*/ 1, 3, 3, 3};
    TestBand po8Out(kGray8Po8, 2, 2);
    EXPECT_EQ(ConvertAs(9, po8, po8Out, state), 1);
    EXPECT_EQ(po8Out.buffer, (std::vector<uint8_t>{g1[20], 255, 255, 255, 1, 3, 3, 3}));
    EXPECT_EQ(po8Out.tags, (std::vector<uint8_t>{4, 0}));

    // GRAY8PE8: E 255 copied without gray, 0xFE through the type-0 curve.
    TestBand pe8(kGray8Pe8, 2, 1);
    pe8.buffer = {20, 30, 0xFF, 0xFE};
    TestBand pe8Out(kGray8Pe8, 2, 1);
    EXPECT_EQ(ConvertAs(10, pe8, pe8Out, state), 1);
    EXPECT_EQ(pe8Out.buffer, (std::vector<uint8_t>{255, g0[30], 0xFF, 0xFE}));

    // A missing curve fails the object kernels before anything is written.
    state.curves[kCurveGrayObject2].reset();
    TestBand untouched(kGray8Po8, 2, 2);
    EXPECT_EQ(ConvertAs(9, po8, untouched, state), 0);
    EXPECT_TRUE(AllWhite(untouched.buffer));
}

TEST(RgbAndGrayKernels, PairsWithoutKernel) {
    const struct {
        int kind;
        int32_t in, out;
    } none[] = {
        {8, kGray8Po8, 93}, {8, kGray8Direct, 93}, {16, 22, kKcmy8x4}, {16, 85, kCmyk32},
        {12, 22, kCmyk32Po8}, {12, 20, kKcmy8x4Pe8}, {7, kGray8Direct, kGray8}, {12, kCmyk32Direct, kCmyk32},
        {3, 20, 20}, {31, 20, 20},
    };
    for (const auto& c : none) {
        EXPECT_EQ(SelectColourKernel(c.kind, c.in, c.out), nullptr) << c.kind << " " << c.in << " " << c.out;
    }
}

TEST(BuiltinColourTables, SeparationAndPreviewsKeepBlackAndWhite) {
    const auto cmyk = DefaultCmykTable();
    ASSERT_EQ(cmyk.size(), size_t(kCmykLutBytes));
    EXPECT_EQ(cmyk[3], 0);                       // black input: full black
    EXPECT_GT(cmyk[0], 0);                       // with partial cyan
    EXPECT_LT(cmyk[0], 255);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cmyk[kCmykLutBytes - 4 + c], 255);  // white: no colorant
    // Pure red input: no cyan, full magenta and yellow, no black.
    const size_t red = (16 * 289 + 0 * 17 + 0) * 4;
    EXPECT_EQ(cmyk[red], 255);
    EXPECT_EQ(cmyk[red + 1], 0);
    EXPECT_EQ(cmyk[red + 3], 255);
    for (PreviewRendering r : {PreviewRendering::kVivid, PreviewRendering::kDevice, PreviewRendering::k17,
                               PreviewRendering::k18, PreviewRendering::k19}) {
        const auto block = PreviewTable(r);
        ASSERT_EQ(block.size(), size_t(6 + 2 * kRgbLutBytes));
        EXPECT_EQ(block[0], 17);
        EXPECT_EQ(block[2], 3);
        EXPECT_EQ(block[4], 2);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(block[6 + 2 * (kRgbLutBytes - 3 + c) + 1], 255);  // white
        EXPECT_EQ(block[7], 0);  // black
    }
}

}  // namespace
}  // namespace tvra
