/*
 * Tests the kernels that take a band's pixels from a raw file on disk and put them through the
 * tone curves. Each test writes a file of predictable bytes and describes it in a RawSourceInfo.
 * The kernel gets that description through the ColourBandContext, next to an input band that
 * carries only a format and a context line count. One test checks bytes and tags against the
 * curves; the other checks that a description the file can't satisfy returns 0 and leaves the
 * output at 255.
 */
#include "colour/raw_source_converters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "colour_fixtures.h"
#include "interface/library_paths.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

using test::TestBand;

// Byte c of pixel x on line y of the raw files.
uint8_t RawByte(int y, int x, int c) { return static_cast<uint8_t>(7 * y + 3 * x + 50 * c + 1); }

// Writes a raw file and keeps the description that goes with it. Contexts from Source() point into
// this object, so it must outlive them and stay in place.
class RawFile {
public:
    // A file of `height` lines of `width` pixels of `bytes` bytes, cut to
    // `size` bytes when given.
    RawFile(int32_t width, int32_t height, int bytes, long size = -1) {
        std::string contents;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                for (int c = 0; c < bytes; ++c) contents.push_back(static_cast<char>(RawByte(y, x, c)));
            }
        }
        // The description set below keeps the full width and height, so a cut file disagrees with
        // it.
        if (size >= 0) contents.resize(static_cast<size_t>(size));
        const std::string path = dir_.Write("page.raw", contents);
        info_.width = width;
        info_.height = height;
        std::snprintf(info_.path, sizeof info_.path, "%s", path.c_str());
    }
    ColourBandContext Source(int32_t pageLine) const { return {.pageLine = pageLine, .rawSource = &info_}; }
    RawSourceInfo& Info() { return info_; }

private:
    testing::TempDir dir_;
    RawSourceInfo info_{};
};

// Width, lines and data stay zero or null, so the kernel can't be reading pixels from the input
// band.
BandDescriptor DirectBand(int32_t format, int32_t contextAbove) {
    BandDescriptor in{};
    in.format = format;
    in.contextAbove = contextAbove;
    return in;
}

ColorConversionState State() {
    ColorConversionState state;
    test::FillCmykState(state, 11);
    state.curves[kCurveGray] = test::MakeCurve(255, 9);
    return state;
}

// Page line 40 and two context lines: output lines 0 to 15 come from file
// lines 38 to 53; those at or past the file's 50 lines stay 255 (CMYK
// lines still get tag 4). A band wider than the file fills the first
// pixels only.
TEST(RawSource, LinesComeFromTheFileThroughTheCurves) {
    const ColorConversionState state = State();
    constexpr int32_t kFileWidth = 6, kBandWidth = 9, kLines = 16;
    for (const int32_t outFormat : {kGray8, kCmyk32, kKcmy8x4}) {
        SCOPED_TRACE(outFormat);
        const bool gray = outFormat == kGray8;
        const int bytes = gray ? 1 : 4;
        RawFile file(kFileWidth, 50, bytes);
        TestBand out(outFormat, kBandWidth, kLines);
        // Starting at 0 proves that the kernel itself sets the 4 expected on CMYK lines, and that
        // a 0 tag doesn't make it skip a line.
        std::fill(out.tags.begin(), out.tags.end(), 0);
        const BandDescriptor in = DirectBand(gray ? kGray8Direct : kCmyk32Direct, 2);
        const BandContextKernel kernel = SelectRawSourceKernel(in.format, outFormat);
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(kernel(in, out.band, state, file.Source(40)), 1);
        for (int i = 0; i < kLines; ++i) {
            const int fileLine = 38 + i;
            for (int x = 0; x < kBandWidth; ++x) {
                for (int c = 0; c < bytes; ++c) {
                    const bool inFile = fileLine < 50 && x < kFileWidth;
                    const uint8_t expected =
                        inFile ? state.Curve(gray ? kCurveGray : kCurveCyan + c)[RawByte(fileLine, x, c)] : 255;
                    // Planes lie in the order K, C, M, Y, each 9 * 16 = 144 bytes: C (c = 0)
                    // starts at 144 and K (c = 3) wraps round to 0.
                    const size_t at = outFormat == kKcmy8x4
                                          ? size_t((c + 1) % 4) * kBandWidth * kLines + i * kBandWidth + x
                                          : size_t(i * kBandWidth + x) * bytes + c;
                    ASSERT_EQ(out.buffer[at], expected) << "line " << i << " pixel " << x << " byte " << c;
                }
            }
            EXPECT_EQ(out.tags[i], gray ? 0 : 4) << i;
        }
    }
}

TEST(RawSource, DescriptionsThatDoNotFitTheFileFailEveryBand) {
    const ColorConversionState state = State();
    // The full size is 100 * 50 * 4 = 20000 bytes. The four lines asked for below end at byte
    // 1600, well inside the file, so the failure must come from checking the whole size.
    RawFile shortFile(100, 50, 4, 19999);
    RawFile gray(100, 50, 1);
    RawFile zeroWidth(100, 50, 4);
    zeroWidth.Info().width = 0;
    RawFile missing(10, 10, 4);
    std::snprintf(missing.Info().path, sizeof missing.Info().path, "/nonexistent/page.raw");
    const struct {
        const char* what;
        ColourBandContext source;
        int32_t outFormat;
    } cases[] = {
        {"one byte short", shortFile.Source(0), kCmyk32},
        {"gray file as CMYK", gray.Source(0), kKcmy8x4},
        {"zero width", zeroWidth.Source(0), kCmyk32},
        {"no file", missing.Source(0), kCmyk32},
        {"no description", ColourBandContext{}, kCmyk32},
    };
    for (const auto& c : cases) {
        TestBand out(c.outFormat, 8, 4);
        const BandDescriptor in = DirectBand(kCmyk32Direct, 0);
        EXPECT_EQ(SelectRawSourceKernel(kCmyk32Direct, c.outFormat)(in, out.band, state, c.source), 0) << c.what;
        EXPECT_EQ(out.buffer, std::vector<uint8_t>(out.buffer.size(), 255)) << c.what;
    }

    // With a fitting description, having nothing to convert still counts as success, unlike the
    // failures above.
    TestBand out(kGray8, 8, 0);
    const BandDescriptor in = DirectBand(kGray8Direct, 0);
    EXPECT_EQ(RawGrayToGray8(in, out.band, state, gray.Source(0)), 1) << "a band without lines";
    EXPECT_EQ(SelectRawSourceKernel(kGray8Direct, kCmyk32), nullptr);
    EXPECT_EQ(SelectRawSourceKernel(kRgb24, kCmyk32), nullptr);
}

}  // namespace
}  // namespace tvra
