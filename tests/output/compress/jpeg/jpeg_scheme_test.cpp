// Schemes 22 and 200 of the buffered compressor, judged by libjpeg and djpeg:
// every image decodes with no warning, to its size, close to its source and
// to libjpeg-turbo's own image at the same tables.
#include <gtest/gtest.h>

#include "output/compress/band_fixtures.h"
#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jpeg/jpeg_judge.h"

namespace tvra {
namespace {

// Copies the bytes out, so that the result no longer depends on what the compressor does with its
// buffer in the next call.
std::vector<uint8_t> Output(ICompressor& compressor) {
    return std::vector<uint8_t>(compressor.GetOutput(), compressor.GetOutput() + compressor.GetSize());
}

// Photo-like pixels of `bytesPerPixel` bytes; a fourth byte is noise.
std::vector<uint8_t> PhotoPixels(int32_t width, int32_t lines, int bytesPerPixel, uint32_t seed) {
    std::vector<std::vector<uint8_t>> planes;
    for (int c = 0; c < bytesPerPixel; ++c) {
        planes.push_back(c == 3 ? testing::NoiseBand(static_cast<size_t>(width) * lines, seed + 9)
                                : testing::PhotoLikeBand(width, lines, seed + static_cast<uint32_t>(c)));
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * lines * bytesPerPixel);
    // Interleaves the planes: with 4 bytes per pixel, byte 10 is pixel 2, channel 2, and comes
    // from planes[2][2]. Channels 0 to 2 have different seeds, so swapped channels would show up
    // as a low PSNR.
    for (size_t i = 0; i < static_cast<size_t>(width) * lines; ++i) {
        for (int c = 0; c < bytesPerPixel; ++c) {
            pixels[i * bytesPerPixel + c] = planes[static_cast<size_t>(c)][i];
        }
    }
    return pixels;
}

// What the decoder should give back: gray as it is, RGB as it is, BGRX as
// R, G, B.
std::vector<uint8_t> ExpectedPixels(const std::vector<uint8_t>& pixels, int bytesPerPixel) {
    if (bytesPerPixel != 4) {
        return pixels;
    }
    std::vector<uint8_t> rgb;
    // Bytes 10 20 30 40 become 30 20 10. The fourth byte is dropped here, so a coder that let that
    // noise into the colours would lose PSNR. Writing the test as i + 3 < size also keeps an empty
    // input from wrapping below zero.
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        rgb.insert(rgb.end(), {pixels[i + 2], pixels[i + 1], pixels[i]});
    }
    return rgb;
}

// The defaults are what Judge returns after a failure: a PSNR of 0 and a size of 0 then miss the
// callers' lower bounds too.
struct Judged {
    int warnings = -1;
    double psnr = 0;
    size_t size = 0;
};

Judged Judge(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& expected, int32_t width,
             int32_t lines, int components, const std::string& name) {
    const auto decoded = testing::DecodeWithLibjpeg(jpeg);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void; the
    // early return below takes the place of the abort.
    EXPECT_TRUE(decoded.has_value()) << name;
    if (!decoded) {
        return {};
    }
    EXPECT_EQ(decoded->width, width) << name;
    EXPECT_EQ(decoded->height, lines) << name;
    EXPECT_EQ(decoded->components, components) << name;
    EXPECT_EQ(decoded->warnings, 0) << name;
    // A second check through the command line tool. A 333x150 colour image must give "P6 333 150";
    // a djpeg warning gives an empty string and so fails here as well.
    EXPECT_EQ(testing::DjpegHeader(jpeg, name),
              std::string(components == 1 ? "P5 " : "P6 ") + std::to_string(width) + " " + std::to_string(lines))
        << name;
    // Psnr indexes the decoded pixels by the length of the source, so unequal sizes must not reach
    // it.
    if (decoded->pixels.size() != expected.size()) {
        ADD_FAILURE() << name;
        return {};
    }
    return {decoded->warnings, testing::Psnr(expected, decoded->pixels), jpeg.size()};
}

TEST(JpegSchemeTest, BandImagesDecodeAtEverySizeAndQuality) {
    // The sizes lie below, at and just above multiples of 8 and 16, where partly filled blocks
    // occur: 8x8 fills one block exactly, while 17x16 runs one column past the second.
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {7, 3}, {8, 8}, {17, 16}, {20, 11}, {21, 19}};
    for (const int bytesPerPixel : {1, 3, 4}) {
        for (const int32_t qualityParam : {0, 1, 2, 3, 4}) {
            for (const auto& [width, lines] : sizes) {
                const auto pixels = PhotoPixels(width, lines, bytesPerPixel, 5);
                auto compressor = BufferedCompressor::Create(kSchemeJPEG, 1);
                compressor->SetParam(kParamJpegQuality, qualityParam);
                const std::string name = "band_" + std::to_string(bytesPerPixel) + "_" +
                                         std::to_string(qualityParam) + "_" + std::to_string(width) + "x" +
                                         std::to_string(lines);
                ASSERT_EQ(compressor->Compress(pixels.data(), width, lines, width * bytesPerPixel), kSchemeJPEG)
                    << name;
                const Judged judged = Judge(Output(*compressor), ExpectedPixels(pixels, bytesPerPixel), width,
                                            lines, bytesPerPixel == 1 ? 1 : 3, name);
                // Positions outside the image keep what the previous block
                // left, zero in the band's first block: an image smaller
                // than one block codes an edge against black and reaches
                // only 28-34 dB in colour.
                if (qualityParam <= 1) {
                    // Both dimensions must reach 8 for the stricter limit: 7x3 needs 27 dB, 20x11
                    // needs 35 dB. Parameters 2 to 4 have no PSNR limit here; the next test
                    // compares them with libjpeg.
                    EXPECT_GE(judged.psnr, width >= 8 && lines >= 8 ? 35.0 : 27.0) << name;
                }
            }
        }
    }
}

TEST(JpegSchemeTest, A4BandsMatchLibjpegTurboAtTheSameTables) {
    const int32_t width = 4960;
    const int32_t lines = 128;
    for (const int bytesPerPixel : {1, 3, 4}) {
        const auto pixels = PhotoPixels(width, lines, bytesPerPixel, 11);
        const auto expected = ExpectedPixels(pixels, bytesPerPixel);
        const int components = bytesPerPixel == 1 ? 1 : 3;
        for (const int32_t qualityParam : {0, 1, 2, 3, 4}) {
            auto compressor = BufferedCompressor::Create(kSchemeJPEG, 1);
            compressor->SetParam(kParamJpegQuality, qualityParam);
            compressor->SetParam(kParamBandHeight, lines);
            const std::string name = "a4_" + std::to_string(bytesPerPixel) + "_" + std::to_string(qualityParam);
            ASSERT_EQ(compressor->Compress(pixels.data(), width, lines, width * bytesPerPixel), kSchemeJPEG);
            const Judged ours = Judge(Output(*compressor), expected, width, lines, components, name);

            // Parameter 8: 0 and 1 give quality 10, 2 gives 9, 3 gives 8, 4 gives 7.
            const int quality = qualityParam == 2 ? 9 : qualityParam == 3 ? 8 : qualityParam == 4 ? 7 : 10;
            // The table set is (quality - 1) / 2 in whole numbers, and odd qualities subsample the
            // colours. So 10 uses set 4 unsubsampled, 9 set 4 subsampled, 8 set 3 unsubsampled and
            // 7 set 3 subsampled. For gray images the sampling flag has no effect.
            const auto reference = testing::EncodeWithLibjpeg(expected, width, lines, components,
                                                              (quality - 1) / 2, quality % 2 == 1);
            // The reference goes through the same decoder and is measured against the same source,
            // so the two PSNR values differ only by what the encoders did.
            const auto decoded = testing::DecodeWithLibjpeg(reference);
            ASSERT_TRUE(decoded.has_value());
            const double referencePsnr = testing::Psnr(expected, decoded->pixels);
            EXPECT_GE(ours.psnr, referencePsnr - 0.5) << name;
            // The second pass drops 13 fraction bits before its rotation by
            // cos pi/4, which costs us 2-5 % of size at the same tables.
            EXPECT_LE(static_cast<double>(ours.size), 1.06 * static_cast<double>(reference.size())) << name;
            // The lower limit catches an image that is small because it lost detail or data.
            // Against a reference of 100000 bytes, 95000 to 106000 are accepted.
            EXPECT_GE(static_cast<double>(ours.size), 0.95 * static_cast<double>(reference.size())) << name;
        }
    }
}

// One page image from Init, the bands and Finish, appended.
std::vector<uint8_t> CodePage(BufferedCompressor& compressor, const std::vector<uint8_t>& pixels, int32_t width,
                              int32_t height, int32_t bandHeight, int bytesPerPixel) {
    // The band height is set before Init and the band number before each Compress. Init is
    // expected to return false here, and whatever output it leaves opens the image.
    compressor.SetParam(kParamBandHeight, bandHeight);
    EXPECT_FALSE(compressor.Init(width, height, 0));
    std::vector<uint8_t> image = Output(compressor);
    const int32_t bytesPerLine = width * bytesPerPixel;
    for (int32_t top = 0, band = 0; top < height; top += bandHeight, ++band) {
        // The last band takes the lines that remain: a height of 100 with bands of 16 gives six
        // full bands and one of 4 lines.
        const int32_t lines = std::min(bandHeight, height - top);
        compressor.SetParam(kParamBandNumber, band);
        EXPECT_EQ(compressor.Compress(pixels.data() + static_cast<size_t>(top) * bytesPerLine, width, lines,
                                      bytesPerLine),
                  kSchemeJPEGDocument);
        const auto bytes = Output(compressor);
        EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
        // Each band, the last included, must end in a restart marker, whose number counts from 0
        // to 7 and starts again: band 6 ends in 0xD6, and band 8 would end in 0xD0. The number set
        // through kParamBandNumber has to follow the order in which the bands are appended, or a
        // decoder finds the markers out of sequence.
        EXPECT_EQ(bytes.back(), 0xD0 + band % 8);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    EXPECT_TRUE(compressor.Finish());
    // Finish must leave nothing but the end-of-image marker, which closes the stream after the
    // last band.
    EXPECT_EQ(Output(compressor), (std::vector<uint8_t>{0xFF, 0xD9}));
    image.insert(image.end(), compressor.GetOutput(), compressor.GetOutput() + compressor.GetSize());
    return image;
}

// A page image of scheme 200: compressor mode, pixel bytes, sizes and band
// height.
struct PageShape {
    // Goes to BufferedCompressor::Create; in the shapes below it is eight times bytesPerPixel.
    int32_t mode;
    int bytesPerPixel;
    int32_t width, height, bandHeight;
};

TEST(JpegSchemeTest, PageImagesDecodeAndTwoPagesStayIndependent) {
    // Among the shapes are a width that is no multiple of 8 (333), short last bands, a band height
    // above the page height (64 for 40 lines) and a page of one 9-line band.
    const PageShape cases[] = {
        {8, 1, 300, 100, 16}, {24, 3, 333, 150, 32}, {32, 4, 120, 64, 16}, {24, 3, 64, 40, 64}, {8, 1, 50, 9, 16},
    };
    for (const PageShape& c : cases) {
        // Created outside the page loop on purpose: both pages go through one compressor with
        // different pixels, so state left over from the first would spoil the second.
        auto compressor = BufferedCompressor::Create(kSchemeJPEGDocument, c.mode);
        for (int page = 0; page < 2; ++page) {
            const auto pixels = PhotoPixels(c.width, c.height, c.bytesPerPixel, static_cast<uint32_t>(page * 7 + 1));
            const std::string name = "page_" + std::to_string(c.mode) + "_" + std::to_string(c.width) + "_" +
                                     std::to_string(page);
            const auto image = CodePage(*compressor, pixels, c.width, c.height, c.bandHeight, c.bytesPerPixel);
            const Judged judged = Judge(image, ExpectedPixels(pixels, c.bytesPerPixel), c.width, c.height,
                                        c.bytesPerPixel == 1 ? 1 : 3, name);
            EXPECT_GE(judged.psnr, 35.0) << name;
        }
    }
}

// White bands, coded in place of bands not sent, decode white with no
// warning, beside real bands of the same page, within their bound.
TEST(JpegSchemeTest, WhiteBandsDecodeWhiteWithinTheirBound) {
    // Widths 5 and 1 are narrower than a block, and the 9-line page has a single band, which is
    // therefore white.
    const PageShape cases[] = {
        {8, 1, 300, 100, 16}, {24, 3, 333, 150, 32}, {32, 4, 17, 40, 16}, {8, 1, 5, 9, 16}, {24, 3, 1, 70, 16},
    };
    for (const PageShape& c : cases) {
        const std::string name = "white_" + std::to_string(c.mode) + "_" + std::to_string(c.width);
        const auto pixels = PhotoPixels(c.width, c.height, c.bytesPerPixel, 5);
        auto expected = ExpectedPixels(pixels, c.bytesPerPixel);
        const int components = c.bytesPerPixel == 1 ? 1 : 3;
        auto compressor = BufferedCompressor::Create(kSchemeJPEGDocument, c.mode);
        compressor->SetParam(kParamBandHeight, c.bandHeight);
        compressor->Init(c.width, c.height, 0);
        std::vector<uint8_t> image = Output(*compressor);
        const int32_t bytesPerLine = c.width * c.bytesPerPixel;
        // Odd bands white, the last band white too.
        const int32_t bands = (c.height + c.bandHeight - 1) / c.bandHeight;
        for (int32_t band = 0; band < bands; ++band) {
            const int32_t top = band * c.bandHeight;
            const int32_t lines = std::min(c.bandHeight, c.height - top);
            // With seven bands, 1, 3, 5 and 6 are white, which covers a white band after a real
            // one, a real one after a white one, and two white ones in a row.
            const bool white = band % 2 == 1 || band == bands - 1;
            compressor->SetParam(kParamBandNumber, band);
            const int32_t scheme =
                white ? compressor->CompressWhite(c.width, lines, c.bytesPerPixel)
                      : compressor->Compress(pixels.data() + static_cast<size_t>(top) * bytesPerLine, c.width, lines,
                                             bytesPerLine);
            ASSERT_EQ(scheme, kSchemeJPEGDocument) << name << " band " << band;
            if (white) {
                // The bound must hold for the real output size, including a short last band, since
                // `lines` is the band's own height.
                EXPECT_LE(compressor->GetSize(),
                          BufferedCompressor::WhiteOutputBound(kSchemeJPEGDocument, c.width, lines, c.bytesPerPixel))
                    << name;
                // Offsets use the decoded layout, so `components` and not bytesPerPixel: band 1 of
                // the 333-wide page starts at 32 * 333 * 3 = 31968.
                std::fill_n(expected.begin() + static_cast<ptrdiff_t>(top) * c.width * components,
                            static_cast<size_t>(lines) * c.width * components, uint8_t{255});
            }
            image.insert(image.end(), compressor->GetOutput(), compressor->GetOutput() + compressor->GetSize());
        }
        compressor->Finish();
        image.insert(image.end(), compressor->GetOutput(), compressor->GetOutput() + compressor->GetSize());
        const Judged judged = Judge(image, expected, c.width, c.height, components, name);
        EXPECT_GE(judged.psnr, c.width >= 8 ? 35.0 : 27.0) << name;

        // A white band image of its own.
        auto strip = BufferedCompressor::Create(kSchemeJPEG, 1);
        // Takes the page height but at most 128 lines: 150 becomes 128, and 9 stays 9.
        const int32_t lines = std::min(c.height, 128);
        ASSERT_EQ(strip->CompressWhite(c.width, lines, c.bytesPerPixel), kSchemeJPEG) << name;
        EXPECT_LE(strip->GetSize(), BufferedCompressor::WhiteOutputBound(kSchemeJPEG, c.width, lines, c.bytesPerPixel))
            << name;
        const auto decoded = testing::DecodeWithLibjpeg(Output(*strip));
        ASSERT_TRUE(decoded.has_value()) << name;
        EXPECT_EQ(decoded->warnings, 0) << name;
        EXPECT_EQ(decoded->components, components) << name;
        // Compared exactly rather than by PSNR: every sample of a white band has to decode to 255,
        // also where the width does not fill a block.
        EXPECT_EQ(decoded->pixels, std::vector<uint8_t>(static_cast<size_t>(c.width) * lines * components, 255))
            << name;
    }
}

}  // namespace
}  // namespace tvra
