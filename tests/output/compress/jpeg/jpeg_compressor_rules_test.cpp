// What schemes 22 and 200 of the buffered compressor write and refuse.
#include <gtest/gtest.h>

#include <vector>

#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jpeg/jpeg_scheme_params.h"
#include "output/compress/jpeg/jpeg_tables.h"

namespace tvra {
namespace {

// Pins down what the buffered compressor's two JPEG schemes emit and what they turn away.
// kSchemeJPEG makes a complete image of each band in one Compress call; kSchemeJPEGDocument
// spreads one image over Init (header), a Compress for each band and Finish (EOI). Parameters are
// set before the call that uses them and stay in force until set again. Output copies the bytes
// out after a call, since the next call replaces them, and Segment picks one marker segment from
// the copy for checks at fixed offsets.
std::vector<uint8_t> Output(ICompressor& compressor) {
    return std::vector<uint8_t>(compressor.GetOutput(), compressor.GetOutput() + compressor.GetSize());
}

// The bytes of the first segment with `marker`, or empty.
std::vector<uint8_t> Segment(const std::vector<uint8_t>& jpeg, uint8_t marker) {
    // Starts behind the two bytes of SOI, which has no length field. A segment's length counts its
    // own two bytes but not the marker, hence the step of 2 + length.
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const size_t length = static_cast<size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == marker) {
            // The slice begins at the 0xFF, so its payload starts at index 4; the end is held to
            // the stream's size.
            return std::vector<uint8_t>(jpeg.begin() + static_cast<long>(at),
                                        jpeg.begin() + static_cast<long>(std::min(jpeg.size(), at + 2 + length)));
        }
        // Entropy-coded data follows SOS and has no lengths to walk by. The test comes after the
        // comparison, so SOS itself can still be found.
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + length;
    }
    return {};
}

TEST(JpegCompressorRulesTest, QualityMapAndSampling) {
    // Parameters 1 to 4 count down from quality 10 to 7; values outside that range give 10.
    EXPECT_EQ(JpegQualityFromParam(0), 10);
    EXPECT_EQ(JpegQualityFromParam(1), 10);
    EXPECT_EQ(JpegQualityFromParam(2), 9);
    EXPECT_EQ(JpegQualityFromParam(3), 8);
    EXPECT_EQ(JpegQualityFromParam(4), 7);
    EXPECT_EQ(JpegQualityFromParam(5), 10);
    EXPECT_EQ(JpegQualityFromParam(-1), 10);

    struct Case {
        int32_t param;
        int bytesPerPixel;
        int tableSet;
        uint8_t sampling;
    };
    // Neighbouring qualities share a table set and differ in sampling: 10 and 9 use set 4, 8 and 7
    // set 3, the even ones at 0x11 and the odd ones at 0x22, luma at twice the chroma resolution
    // both ways.
    const Case cases[] = {{0, 3, 4, 0x11}, {1, 3, 4, 0x11}, {2, 4, 4, 0x22}, {3, 3, 3, 0x11}, {4, 4, 3, 0x22}};
    for (const Case& c : cases) {
        auto compressor = BufferedCompressor::Create(kSchemeJPEG, 1);
        // The case of 0 leaves the parameter unset and so checks the default.
        if (c.param != 0) compressor->SetParam(kParamJpegQuality, c.param);
        const std::vector<uint8_t> band(static_cast<size_t>(40 * 16 * c.bytesPerPixel), 90);
        ASSERT_EQ(compressor->Compress(band.data(), 40, 16, 40 * c.bytesPerPixel), kSchemeJPEG);
        const auto jpeg = Output(*compressor);
        // The first table's id is at index 4 and its values at 5..68; the second has its id at 69
        // and its values from 70. Entries 1 and 63 keep their places in zigzag order, so they
        // compare without reordering.
        EXPECT_EQ(Segment(jpeg, 0xDB)[5 + 1], kJpegLuminanceQuant[c.tableSet][1]) << c.param;
        EXPECT_EQ(Segment(jpeg, 0xDB)[70 + 63], kJpegChrominanceQuant[c.tableSet][63]) << c.param;
        // Index 11 is the sampling byte of the first component: marker, length, precision, height,
        // width, component count and id take the eleven bytes before it.
        EXPECT_EQ(Segment(jpeg, 0xC0)[11], c.sampling) << c.param;
    }
}

TEST(JpegCompressorRulesTest, BandImageEndsWithRestartAndEoi) {
    const std::vector<uint8_t> band(24 * 16 * 3, 200);
    // The band has 16 lines, so heights 16 and 64 cover the image in one interval and need no DRI.
    // Height 8 gives 24 / 8 = 3 MCUs by one row, and 0 gives a DRI of interval 0.
    for (const int32_t bandHeight : {0, 8, 16, 64}) {
        auto compressor = BufferedCompressor::Create(kSchemeJPEG, 1);
        compressor->SetParam(kParamBandHeight, bandHeight);
        compressor->SetParam(kParamResolution, 300);
        ASSERT_EQ(compressor->Compress(band.data(), 24, 16, 72), kSchemeJPEG);
        const auto jpeg = Output(*compressor);
        EXPECT_EQ(std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
        // RST0 closes the scan even when the image has a single interval and no DRI; EOI comes
        // after it.
        EXPECT_EQ(std::vector<uint8_t>(jpeg.end() - 4, jpeg.end()), (std::vector<uint8_t>{0xFF, 0xD0, 0xFF, 0xD9}));
        EXPECT_EQ(jpeg[13], 0x01);  // 300 dpi
        EXPECT_EQ(jpeg[14] << 8 | jpeg[15], 300);
        const auto dri = Segment(jpeg, 0xDD);
        if (bandHeight >= 16) {
            EXPECT_TRUE(dri.empty()) << bandHeight;
        } else {
            ASSERT_EQ(dri.size(), 6u) << bandHeight;
            EXPECT_EQ(dri[5], bandHeight == 0 ? 0 : 3) << bandHeight;
        }
    }
}

TEST(JpegCompressorRulesTest, PageImageOutputsPerCall) {
    auto compressor = BufferedCompressor::Create(kSchemeJPEGDocument, 8);
    compressor->SetParam(kParamBandHeight, 16);
    // Init returns false here although it opens the page, and false again for the pages refused
    // further down. The output size tells the two apart.
    EXPECT_FALSE(compressor->Init(40, 200, 0));
    const auto header = Output(*compressor);
    ASSERT_GT(header.size(), 14u);
    EXPECT_EQ(std::vector<uint8_t>(header.begin(), header.begin() + 4), (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(std::vector<uint8_t>(header.end() - 10, header.end()),
              (std::vector<uint8_t>{0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 0x3F, 0}));
    EXPECT_EQ(Segment(header, 0xC0)[6], 200);  // page height
    const std::vector<uint8_t> band(40 * 16, 128);
    // Band 9 may come first, without the eight before it having been coded. Restart markers count
    // modulo 8, so it ends with RST1.
    compressor->SetParam(kParamBandNumber, 9);
    ASSERT_EQ(compressor->Compress(band.data(), 40, 16, 40), kSchemeJPEGDocument);
    const auto coded = Output(*compressor);
    EXPECT_EQ(std::vector<uint8_t>(coded.end() - 2, coded.end()), (std::vector<uint8_t>{0xFF, 0xD1}));
    EXPECT_TRUE(compressor->Finish());
    EXPECT_EQ(Output(*compressor), (std::vector<uint8_t>{0xFF, 0xD9}));
    // After Finish no image is open.
    EXPECT_EQ(compressor->Compress(band.data(), 40, 16, 40), kCompressFailed);
    EXPECT_EQ(compressor->GetSize(), 0);
    // A second Finish succeeds and writes no second EOI.
    EXPECT_TRUE(compressor->Finish());
    EXPECT_EQ(compressor->GetSize(), 0);
}

TEST(JpegCompressorRulesTest, RefusedBandsWriteNothing) {
    // Large enough to back the biggest size claimed below, 65536 bytes, so that what is refused is
    // the geometry and not a short buffer.
    const std::vector<uint8_t> band(70000 * 4, 100);
    struct Case {
        const char* name;
        int32_t width, lines, bytesPerLine;
        bool missing = false;
    };
    // 65536 is one more than the frame header's 16-bit width and height can hold.
    const Case imageCases[] = {
        {"width 0", 0, 4, 40},  {"negative width", -8, 4, 40}, {"no data", 8, 4, 24, true},
        {"too wide", 65536, 1, 65536}, {"too tall", 1, 65536, 1}, {"short lines", 10, 4, 9},
        {"no lines", 8, 0, 8},
    };
    auto image = BufferedCompressor::Create(kSchemeJPEG, 1);
    for (const Case& c : imageCases) {
        EXPECT_EQ(image->Compress(c.missing ? nullptr : band.data(), c.width, c.lines, c.bytesPerLine), kCompressFailed)
            << c.name;
        EXPECT_EQ(image->GetSize(), 0) << c.name;
    }

    auto page = BufferedCompressor::Create(kSchemeJPEGDocument, 24);
    EXPECT_EQ(page->Compress(band.data(), 8, 8, 24), kCompressFailed);  // no Init
    page->SetParam(kParamBandHeight, 16);
    // 64 lines at 16 a band make bands 0 to 3, and 24 bits a pixel make lines of 300 bytes.
    page->Init(100, 64, 0);
    ASSERT_GT(page->GetSize(), 0);
    struct PageCase {
        const char* name;
        int32_t bandNumber, width, lines, bytesPerLine;
        bool missing = false;
    };
    // The page's restart intervals are 16 lines: a band of fewer lines
    // above the last one would move every later band up.
    const PageCase pageCases[] = {
        {"more lines than the band height", 0, 100, 17, 300}, {"narrower than the page", 0, 99, 16, 300},
        {"lines shorter than the page", 0, 100, 16, 299},     {"no data", 0, 100, 16, 300, true},
        {"half a band above the last", 0, 100, 8, 300},       {"one MCU row short", 1, 100, 15, 300},
        {"last band short of the page", 3, 100, 8, 300},      {"below the page", 4, 100, 16, 300},
        {"negative band number", -1, 100, 16, 300},
    };
    for (const PageCase& c : pageCases) {
        page->SetParam(kParamBandNumber, c.bandNumber);
        EXPECT_EQ(page->Compress(c.missing ? nullptr : band.data(), c.width, c.lines, c.bytesPerLine), kCompressFailed)
            << c.name;
        // A refusal also clears the output of the call before, so stale bytes cannot be written
        // out twice.
        EXPECT_EQ(page->GetSize(), 0) << c.name;
        // White bands take no data: they are held to the band's place.
        if (!c.missing && c.bytesPerLine == 300) {
            // The cases that differ only in data or line length are left out, as a white band has
            // neither.
            EXPECT_EQ(page->CompressWhite(c.width, c.lines, 3), kCompressFailed) << c.name;
            EXPECT_EQ(page->GetSize(), 0) << c.name;
        }
    }
    // A band height that is not whole MCU rows cannot be a restart interval
    // of the page; a page of one band declares none.
    auto rows = BufferedCompressor::Create(kSchemeJPEGDocument, 8);
    rows->SetParam(kParamBandHeight, 12);
    rows->Init(100, 64, 0);
    ASSERT_GT(rows->GetSize(), 0);
    EXPECT_EQ(rows->Compress(band.data(), 100, 12, 100), kCompressFailed);
    // Init may be called again on an open page. With 12 lines the page is a single band, and the
    // same band that was refused now passes.
    rows->Init(100, 12, 0);
    EXPECT_EQ(rows->Compress(band.data(), 100, 12, 100), kSchemeJPEGDocument);
    // An interval of more MCUs than its 16-bit field can count opens no
    // image: 8192 blocks a row, 16 rows a band.
    rows->SetParam(kParamBandHeight, 128);
    // 8192 blocks times 16 rows are 131072 MCUs, against 65535 in the field. At 256 lines the page
    // has two bands, so an interval would be needed.
    EXPECT_FALSE(rows->Init(65535, 256, 0));
    EXPECT_EQ(rows->GetSize(), 0);
    // Pages larger than a frame can declare open no image.
    EXPECT_FALSE(page->Init(65536, 64, 0));
    EXPECT_EQ(page->GetSize(), 0);
    EXPECT_EQ(page->Compress(band.data(), 100, 16, 300), kCompressFailed);
}

TEST(JpegCompressorRulesTest, OutputGrowsPastTheBandsBuffer) {
    // A 2 x 2 gray band has 4 bytes, a 64 x 1 one 64; their images need a
    // few hundred. Each comes out whole, the buffer grown for it.
    auto compressor = BufferedCompressor::Create(kSchemeJPEG, 1);
    for (const int32_t width : {2, 64}) {
        const std::vector<uint8_t> band(static_cast<size_t>(width) * 2, 7);
        ASSERT_EQ(compressor->Compress(band.data(), width, 2, width), kSchemeJPEG);
        // A gray header without DRI already takes 324 bytes: SOI 2, APP0 18, DQT 69, SOF0 13, DHT
        // 212 and SOS 10. Scan data, RST and EOI add the rest.
        EXPECT_GE(compressor->GetSize(), 330);
        EXPECT_GE(compressor->outputCapacity(), compressor->GetSize());
        const auto jpeg = Output(*compressor);
        EXPECT_EQ(std::vector<uint8_t>(jpeg.end() - 4, jpeg.end()), (std::vector<uint8_t>{0xFF, 0xD0, 0xFF, 0xD9}));
    }
}

}  // namespace
}  // namespace tvra
