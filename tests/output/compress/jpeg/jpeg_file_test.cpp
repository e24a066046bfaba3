// The stream header that Begin writes and the band walk of WriteBand.
#include "output/compress/jpeg/jpeg_file.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "output/compress/jpeg/jpeg_bit_writer.h"
#include "output/compress/jpeg/jpeg_block_coder.h"
#include "output/compress/jpeg/jpeg_fdct.h"
#include "output/compress/jpeg/jpeg_tables.h"
#include "platform/cpu_features.h"

namespace tvra {
namespace {

// Tests CJPEGFile from the outside: Begin must be called first and writes the header, then
// WriteBand writes a band's scan data and its restart marker. Output arrives through the Collect
// callback, which appends to a Collected. Header and Segments take the header apart; ScanOf strips
// header and marker so that scans of different images can be compared. Expected scans come either
// from an equivalent image coded by the same class or from ExpectedColourScan, a plain rewrite of
// the band walk. Some tests force the SSE2 probe, which is global state and has to be reset
// afterwards.
struct Collected {
    std::vector<uint8_t> bytes;
    int calls = 0;
};

// Appending makes header and bands one continuous stream. The call count is kept because one of
// the tests checks in how many pieces a band arrives.
void Collect(const uint8_t* bytes, void* context, int32_t count) {
    auto* collected = static_cast<Collected*>(context);
    collected->bytes.insert(collected->bytes.end(), bytes, bytes + count);
    ++collected->calls;
}

// The header's marker segments by marker, in the order they came.
std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Segments(const std::vector<uint8_t>& header) {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> segments;
    size_t at = 0;
    while (at + 1 < header.size()) {
        EXPECT_EQ(header[at], 0xFF);
        const uint8_t marker = header[at + 1];
        // SOI stands alone with no length field, so it is recorded with empty bytes and stepped
        // over by two.
        if (marker == 0xD8) {
            segments.push_back({marker, {}});
            at += 2;
            continue;
        }
        // The length is big-endian and includes its own two bytes, so a segment takes 2 + length
        // bytes with its marker.
        const size_t length = static_cast<size_t>(header[at + 2]) << 8 | header[at + 3];
        segments.push_back({marker, std::vector<uint8_t>(header.begin() + static_cast<long>(at),
                                                         header.begin() + static_cast<long>(at + 2 + length))});
        at += 2 + length;
        // What follows SOS is scan data, which cannot be walked as segments.
        if (marker == 0xDA) break;
    }
    return segments;
}

std::vector<uint8_t> Header(JpegPixelLayout layout, uint32_t width, uint32_t height, int32_t quality,
                            int32_t bandHeight, uint16_t xdpi = 600, uint16_t ydpi = 600, int32_t* variant = nullptr) {
    // Declared before the file, so that it outlives the object that holds its address.
    Collected out;
    CJPEGFile file(Collect, &out);
    const JpegImageInfo info{layout, width, height, xdpi, ydpi};
    const int32_t result = file.Begin(&info, quality, bandHeight);
    // The result of Begin matters to the variant test alone; other callers leave the pointer null.
    if (variant != nullptr) *variant = result;
    return out.bytes;
}

// The result points into `segments` and is valid only as long as that vector lives; null means the
// marker is absent.
const std::vector<uint8_t>* Find(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& segments, uint8_t marker) {
    for (const auto& [m, bytes] : segments) {
        if (m == marker) return &bytes;
    }
    return nullptr;
}

TEST(JpegFileTest, GrayHeaderBytes) {
    // 20 x 11 pixels are not whole blocks, but the frame header must still state the true size.
    const auto header = Header(kJpegLayoutGray, 20, 11, 9, 8, 300, 600);
    const auto segments = Segments(header);
    ASSERT_EQ(segments.size(), 7u);
    // Quantisation tables come before the frame, and restart interval and Huffman tables before
    // the scan that uses them.
    const uint8_t order[] = {0xD8, 0xE0, 0xDB, 0xC0, 0xDD, 0xC4, 0xDA};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(segments[i].first, order[i]);
    EXPECT_EQ(*Find(segments, 0xE0), (std::vector<uint8_t>{0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 1,
                                                           0x01, 0x2C, 0x02, 0x58, 0, 0}));
    const auto& dqt = *Find(segments, 0xDB);
    ASSERT_EQ(dqt.size(), 69u);
    EXPECT_EQ(dqt[4], 0);
    // The header lists the quantisers in zigzag order, while kJpegLuminanceQuant is indexed by row
    // and column.
    for (int k = 0; k < 64; ++k) EXPECT_EQ(dqt[5 + static_cast<size_t>(k)], kJpegLuminanceQuant[4][kJpegZigzag[k]]);
    EXPECT_EQ(*Find(segments, 0xC0), (std::vector<uint8_t>{0xFF, 0xC0, 0, 0x0B, 8, 0, 11, 0, 20, 1, 1, 0x11, 0}));
    // Three 8 x 8 MCUs per band of 8 lines.
    EXPECT_EQ(*Find(segments, 0xDD), (std::vector<uint8_t>{0xFF, 0xDD, 0, 4, 0, 3}));
    const auto& dht = *Find(segments, 0xC4);
    // 212 bytes: marker and length 4, the DC table 1 + 16 + 12 = 29, the AC table 1 + 16 + 162 =
    // 179. Hence the AC table's class byte 29 places after the DC one.
    ASSERT_EQ(dht.size(), 212u);
    EXPECT_EQ(dht[4], 0x00);
    EXPECT_EQ(dht[4 + 29], 0x10);
    EXPECT_EQ(*Find(segments, 0xDA), (std::vector<uint8_t>{0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0x3F, 0}));
    // Gray at quality 10 gives the same header.
    EXPECT_EQ(Header(kJpegLayoutGray, 20, 11, 10, 8, 300, 600), header);
}

TEST(JpegFileTest, HeaderSegmentsByLayoutQualityAndBandHeight) {
    struct Case {
        JpegPixelLayout layout;
        int32_t quality;
        uint32_t width, height;
        int32_t bandHeight;
        // What Begin returns, a number for the pair of layout and sampling: RGB gives 22 with 2 x
        // 2 sampling and 23 without, BGRX 28 and 29.
        int32_t variant;
        uint8_t sampling;    // of component 1
        // Whole MCUs across times MCU rows in a band. Width 20 with bands of 32 lines gives 2 * 2
        // = 4 MCUs of 16 pixels, but 3 * 4 = 12 of 8. A band as tall as the image or taller needs
        // no DRI.
        int restart;         // -1: no DRI
        // Colour carries two tables of each kind: 4 + 2 * 65 = 134 bytes of DQT and 4 + 2 * 208 =
        // 420 of DHT.
        size_t dqtSize, dhtSize;
        int tableSet;
    };
    const Case cases[] = {
        {kJpegLayoutRGB, 9, 20, 64, 32, 22, 0x22, 4, 134, 420, 4},
        {kJpegLayoutRGB, 10, 20, 64, 32, 23, 0x11, 12, 134, 420, 4},
        {kJpegLayoutBGR, 3, 100, 64, 16, 24, 0x22, 7, 134, 420, 1},
        {kJpegLayoutXRGB, 4, 100, 64, 16, 27, 0x11, 26, 134, 420, 1},
        {kJpegLayoutBGRX, 7, 16, 64, 64, 28, 0x22, -1, 134, 420, 3},
        {kJpegLayoutBGRX, 8, 16, 64, 100, 29, 0x11, -1, 134, 420, 3},
        {kJpegLayoutRGB, 0, 16, 64, 16, 22, 0x22, 1, 134, 420, 2},    // quality 0 is 5
        {kJpegLayoutRGB, 11, 16, 64, 16, 22, 0x22, 1, 134, 420, 2},   // and so is 11
        {kJpegLayoutGray, 1, 16, 64, 0, 21, 0x11, 0, 69, 212, 0},     // band height 0: interval 0
    };
    for (const Case& c : cases) {
        int32_t variant = -1;
        const auto segments = Segments(Header(c.layout, c.width, c.height, c.quality, c.bandHeight, 600, 600, &variant));
        EXPECT_EQ(variant, c.variant);
        EXPECT_EQ(Find(segments, 0xDB)->size(), c.dqtSize);
        EXPECT_EQ((*Find(segments, 0xDB))[5], kJpegLuminanceQuant[c.tableSet][0]);
        // Entry 10 is one that zigzag order moves, to natural index 32, so the reordering is
        // checked as well as the choice of table.
        EXPECT_EQ((*Find(segments, 0xDB))[5 + 10], kJpegLuminanceQuant[c.tableSet][kJpegZigzag[10]]);
        if (c.dqtSize == 134) {
            EXPECT_EQ((*Find(segments, 0xDB))[69], 1);
            // The second table starts with its id at 69. Its last entry has the same place in both
            // orders.
            EXPECT_EQ((*Find(segments, 0xDB))[70 + 63], kJpegChrominanceQuant[c.tableSet][63]);
            const auto& sof = *Find(segments, 0xC0);
            // The expected high bytes of height and width are fixed at 0, which holds because no
            // case is larger than 100.
            EXPECT_EQ(sof, (std::vector<uint8_t>{0xFF, 0xC0, 0, 0x11, 8, 0, static_cast<uint8_t>(c.height), 0,
                                                 static_cast<uint8_t>(c.width), 3, 1, c.sampling, 0, 2, 0x11, 1, 3,
                                                 0x11, 1}));
            EXPECT_EQ(*Find(segments, 0xDA),
                      (std::vector<uint8_t>{0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 0x3F, 0}));
        }
        EXPECT_EQ(Find(segments, 0xC4)->size(), c.dhtSize);
        const auto* dri = Find(segments, 0xDD);
        if (c.restart < 0) {
            EXPECT_EQ(dri, nullptr) << c.variant;
        } else {
            ASSERT_NE(dri, nullptr) << c.variant;
            // The interval is a big-endian 16-bit value behind marker and length.
            EXPECT_EQ((*dri)[4] << 8 | (*dri)[5], c.restart) << c.variant;
        }
    }
    EXPECT_EQ(CJPEGFile::RestartInterval(20, 32, true), 4);
    // The width is rounded up to 8192 blocks, the band height down to 8191 rows. The product, 2^26
    // - 2^13, is cut to its low 16 bits, 57344.
    EXPECT_EQ(CJPEGFile::RestartInterval(65535, 65535, false), static_cast<uint16_t>(8192 * 8191));
}

TEST(JpegFileTest, ResolutionZeroAndLayoutsWithoutAnEncoder) {
    // The segments are a temporary that dies at the end of this statement, so app0 must be a copy;
    // a reference would dangle.
    const auto app0 = *Find(Segments(Header(kJpegLayoutGray, 8, 8, 9, 8, 0, 600)), 0xE0);
    // One resolution of 0 is enough to drop both: the unit byte becomes 0 and the densities 1 and
    // 1, although ydpi is 600.
    EXPECT_EQ(std::vector<uint8_t>(app0.begin() + 11, app0.end()), (std::vector<uint8_t>{0, 0, 1, 0, 1, 0, 0}));

    Collected out;
    CJPEGFile file(Collect, &out);
    // Without image info nothing is written, not even SOI.
    EXPECT_EQ(file.Begin(nullptr, 9, 8), 0);
    EXPECT_TRUE(out.bytes.empty());
    // A layout value without an encoder is noticed only after SOI and APP0 have gone out, so a
    // return of 0 does not mean that the output is empty.
    const JpegImageInfo info{static_cast<JpegPixelLayout>(6), 8, 8, 600, 600};
    EXPECT_EQ(file.Begin(&info, 9, 8), 0);
    EXPECT_EQ(out.bytes.size(), 2u + 18u);  // SOI and APP0
    const uint8_t band[64] = {};
    // With no encoder chosen WriteBand returns 0 but still writes the band's restart marker, RST3
    // for band 3.
    EXPECT_EQ(file.WriteBand(band, 64, 8, 8, 3), 0);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes.end() - 2, out.bytes.end()), (std::vector<uint8_t>{0xFF, 0xD3}));
}

// The scan data of one band: what WriteBand wrote, without its marker.
std::vector<uint8_t> ScanOf(JpegPixelLayout layout, int32_t quality, uint32_t width, const std::vector<uint8_t>& band,
                            int64_t bytesPerLine, int32_t lines, int32_t bandNumber = 0) {
    Collected out;
    CJPEGFile file(Collect, &out);
    // The image is as tall as the band, and the band height passed to Begin is the same, so the
    // call covers the whole image.
    const JpegImageInfo info{layout, width, static_cast<uint32_t>(lines), 600, 600};
    file.Begin(&info, quality, lines);
    // Marks where the header ends; what comes after it belongs to the band.
    const size_t header = out.bytes.size();
    EXPECT_EQ(file.WriteBand(band.data(), static_cast<int64_t>(band.size()), bytesPerLine, lines, bandNumber), 1);
    EXPECT_EQ(out.bytes[out.bytes.size() - 2], 0xFF);
    EXPECT_EQ(out.bytes.back(), 0xD0 + bandNumber % 8);
    // Drops the two marker bytes, so that scans coded under different band numbers could be
    // compared too.
    return std::vector<uint8_t>(out.bytes.begin() + static_cast<long>(header), out.bytes.end() - 2);
}

std::vector<uint8_t> Ramp(size_t size, uint32_t step) {
    std::vector<uint8_t> band(size);
    // A slow climb with a saw of period 13 on top. As 13 shares no factor with 8, 3 or 4, the
    // pattern does not repeat in step with blocks or pixels, and a misplaced sample shows.
    for (size_t i = 0; i < size; ++i) band[i] = static_cast<uint8_t>(i * step / 7 + (i % 13) * 9);
    return band;
}

TEST(JpegFileTest, EdgeBlocksKeepThePreviousBlocksSamples) {
    // 20 x 11 gray: 3 x 2 blocks. Build the 24 x 16 image the rule makes of
    // it: each block's outside positions hold the previous block's samples,
    // zero before the first; its scan must be the same.
    const int32_t width = 20, lines = 11;
    const auto band = Ramp(static_cast<size_t>(width) * lines, 5);
    std::vector<uint8_t> padded(24 * 16);
    // Declared outside the loops on purpose: what one block leaves behind fills the outside
    // positions of the next.
    uint8_t block[64] = {};
    for (int by = 0; by < 2; ++by) {
        for (int bx = 0; bx < 3; ++bx) {
            for (int r = 0; r < 8; ++r) {
                for (int c = 0; c < 8; ++c) {
                    const int y = by * 8 + r, x = bx * 8 + c;
                    if (y < lines && x < width) block[r * 8 + c] = band[static_cast<size_t>(y * width + x)];
                    padded[static_cast<size_t>(y * 24 + x)] = block[r * 8 + c];
                }
            }
        }
    }
    // The headers differ in their sizes, 20 x 11 against 24 x 16, but ScanOf leaves them out of
    // the comparison.
    EXPECT_EQ(ScanOf(kJpegLayoutGray, 9, width, band, width, lines), ScanOf(kJpegLayoutGray, 9, 24, padded, 24, 16));
}

TEST(JpegFileTest, PaddedRowsAreNotSheared) {
    const int32_t width = 21, lines = 19;
    std::vector<uint8_t> band(static_cast<size_t>(width) * lines * 3);
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The largest value is 80 + 90 + 45 = 215, so nothing wraps, and the picture is
                // smooth except for the step between channels.
                band[static_cast<size_t>((y * width + x) * 3 + c)] = static_cast<uint8_t>(40 * c + 9 * (x / 2) + 5 * (y / 2));
            }
        }
    }
    const auto scan = ScanOf(kJpegLayoutRGB, 9, width, band, width * 3, lines);
    std::vector<uint8_t> padded;
    for (int y = 0; y < lines; ++y) {
        padded.insert(padded.end(), band.begin() + y * width * 3, band.begin() + (y + 1) * width * 3);
        // Three odd bytes after each line of 63. If the walk took the line length from the width,
        // each line would start three bytes further off than the one before.
        padded.insert(padded.end(), {1, 2, 3});
    }
    // The same pixels at 66 bytes a line must code to the same scan, the padding leaving no trace
    // at the right edge.
    EXPECT_EQ(ScanOf(kJpegLayoutRGB, 9, width, padded, width * 3 + 3, lines), scan);
}

TEST(JpegFileTest, MarkersFlushesAndRefusedBands) {
    Collected out;
    CJPEGFile file(Collect, &out);
    // 80 lines at 8 a band are ten bands, enough for the marker number to wrap.
    const JpegImageInfo info{kJpegLayoutGray, 8, 80, 600, 600};
    file.Begin(&info, 9, 8);
    const std::vector<uint8_t> band(64, 128);
    for (int32_t number = 0; number < 10; ++number) {
        // The header, or the band before, is cleared away so that the comparison sees one band by
        // itself.
        out.bytes.clear();
        out.calls = 0;
        ASSERT_EQ(file.WriteBand(band.data(), 64, 8, 8, number), 1);
        // All 128: DC 00 and EOB 1010, flushed with 1-bits: 0x2B, then RST.
        EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0x2B, 0xFF, static_cast<uint8_t>(0xD0 + number % 8)}));
        // The three bytes reach the callback in two calls.
        EXPECT_EQ(out.calls, 2);
    }
    out.bytes.clear();
    // Refused for zero lines, then for null data, a short buffer and short lines. Unlike a layout
    // without an encoder, these leave no marker behind.
    EXPECT_EQ(file.WriteBand(band.data(), 64, 8, 0, 0), 0);
    EXPECT_EQ(file.WriteBand(nullptr, 64, 8, 8, 0), 0);
    // Eight lines of 8 bytes need 64.
    EXPECT_EQ(file.WriteBand(band.data(), 63, 8, 8, 0), 0);  // one byte short
    EXPECT_EQ(file.WriteBand(band.data(), 64, 7, 8, 0), 0);  // lines narrower than the image
    EXPECT_TRUE(out.bytes.empty());
}

TEST(JpegFileTest, FourByteLayoutsIgnoreTheirFourthByte) {
    for (const JpegPixelLayout layout : {kJpegLayoutXRGB, kJpegLayoutBGRX}) {
        // The two qualities share their tables but not their sampling, so both colour paths are
        // covered.
        for (const int32_t quality : {9, 10}) {
            auto band = Ramp(19 * 13 * 4, 3);
            const auto scan = ScanOf(layout, quality, 19, band, 19 * 4, 13);
            // The unused byte comes first in XRGB and last in BGRX.
            const size_t ignored = layout == kJpegLayoutXRGB ? 0 : 3;
            // XOR with a non-zero constant changes the byte whatever its value was, so no ignored
            // byte stays the same by chance.
            for (size_t i = ignored; i < band.size(); i += 4) band[i] = static_cast<uint8_t>(band[i] ^ 0x5A);
            EXPECT_EQ(ScanOf(layout, quality, 19, band, 19 * 4, 13), scan);
        }
    }
    // Each layout reads its own byte order: one image in all five orders
    // codes alike.
    const auto rgb = Ramp(17 * 9 * 3, 4);
    std::map<JpegPixelLayout, std::vector<uint8_t>> bands;
    // Writes each pixel in the byte orders of the four colour layouts, with 0 in the unused place.
    for (size_t p = 0; p < 17 * 9; ++p) {
        const uint8_t r = rgb[3 * p], g = rgb[3 * p + 1], b = rgb[3 * p + 2];
        bands[kJpegLayoutRGB].insert(bands[kJpegLayoutRGB].end(), {r, g, b});
        bands[kJpegLayoutBGR].insert(bands[kJpegLayoutBGR].end(), {b, g, r});
        bands[kJpegLayoutXRGB].insert(bands[kJpegLayoutXRGB].end(), {0, r, g, b});
        bands[kJpegLayoutBGRX].insert(bands[kJpegLayoutBGRX].end(), {b, g, r, 0});
    }
    for (const int32_t quality : {9, 10}) {
        const auto expected = ScanOf(kJpegLayoutRGB, quality, 17, bands[kJpegLayoutRGB], 17 * 3, 9);
        for (const auto& [layout, band] : bands) {
            // The line length has to follow the layout: 51 bytes for the 17 pixels at three bytes,
            // 68 at four.
            const int64_t pixelBytes = layout == kJpegLayoutRGB || layout == kJpegLayoutBGR ? 3 : 4;
            EXPECT_EQ(ScanOf(layout, quality, 17, band, 17 * pixelBytes, 9), expected) << layout;
        }
    }
}

// The colour band walk written out plainly: seven blocks that keep their
// samples, each pixel's Y at its place in the MCU, chroma from the rounded
// means of each 2 x 2 group with the outside pixels taking their inside
// neighbour's value; then the block coder and the flush.
std::vector<uint8_t> ExpectedColourScan(const std::vector<uint8_t>& rgb, int width, int lines, bool subsampled,
                                        int tableSet) {
    uint32_t reciprocals[2][64];
    for (int i = 0; i < 64; ++i) {
        // The rounded 16-bit reciprocal that ForwardDctQuantizeScalar expects in place of the
        // quantiser itself.
        reciprocals[0][i] = (65536u + kJpegLuminanceQuant[tableSet][i] / 2u) / kJpegLuminanceQuant[tableSet][i];
        reciprocals[1][i] = (65536u + kJpegChrominanceQuant[tableSet][i] / 2u) / kJpegChrominanceQuant[tableSet][i];
    }
    // The three weights add up to 65536, so a gray pixel keeps its value exactly; 32768 rounds to
    // nearest.
    const auto y = [](int r, int g, int b) { return (19595 * r + 38470 * g + 7471 * b + 32768) >> 16; };
    // The weights add up to 0, so gray gives 128. The offset is 128 * 65536 + 32767, one less than
    // a full half: for pure blue the sum is then 16777215, which shifts to 255, where one more
    // would give 256 and wrap to 0 in a byte.
    const auto cb = [](int r, int g, int b) { return (-11059 * r - 21709 * g + 32768 * b + 8421375) >> 16; };
    const auto cr = [](int r, int g, int b) { return (32768 * r - 27439 * g - 5329 * b + 8421375) >> 16; };
    // These live for the whole band, so positions outside the image keep the samples of the MCU
    // before, or zero in the first one.
    uint8_t luma[4][64] = {}, blue[64] = {}, red[64] = {};
    std::vector<uint8_t> scan;
    // One carried word serves the three components, since their blocks interleave in a single bit
    // stream; the DC predictions below are kept apart for each component. Both start from zero
    // with the band.
    uint16_t carried = 0;
    int16_t previous[3] = {0, 0, 0};
    const auto code = [&](const uint8_t* block, int component) {
        int16_t coefficients[64];
        ForwardDctQuantizeScalar(coefficients, block, reciprocals[component == 0 ? 0 : 1]);
        uint8_t buffer[kJpegBlockBufferSize];
        int32_t count = 0;
        carried = EncodeJpegBlock(kJpegHuffmanCodes[component == 0 ? 0 : 1], coefficients, previous[component],
                                  carried, buffer, &count);
        // The prediction is the quantised DC, the value a decoder will have.
        previous[component] = coefficients[0];
        scan.insert(scan.end(), buffer, buffer + count);
    };
    const int mcu = subsampled ? 16 : 8;
    const auto pixel = [&](int py, int px, int c) { return rgb[static_cast<size_t>((py * width + px) * 3 + c)]; };
    for (int top = 0; top < lines; top += mcu) {
        for (int left = 0; left < width; left += mcu) {
            // Clips the MCU to the image: at width 21 the second column of 16-pixel MCUs has 5
            // columns inside.
            const int rows = std::min(mcu, lines - top), columns = std::min(mcu, width - left);
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    const int py = top + r, px = left + c;
                    const int value = y(pixel(py, px, 0), pixel(py, px, 1), pixel(py, px, 2));
                    // Luma blocks lie in reading order, top pair first. Row 9, column 3 of the MCU
                    // goes to block 2 at place 1 * 8 + 3 = 11. With 8 x 8 MCUs the block index
                    // stays 0.
                    luma[(r / 8) * 2 + c / 8][(r % 8) * 8 + c % 8] = static_cast<uint8_t>(value);
                    if (!subsampled) {
                        blue[r * 8 + c] = static_cast<uint8_t>(cb(pixel(py, px, 0), pixel(py, px, 1), pixel(py, px, 2)));
                        red[r * 8 + c] = static_cast<uint8_t>(cr(pixel(py, px, 0), pixel(py, px, 1), pixel(py, px, 2)));
                    }
                }
            }
            if (subsampled) {
                // Takes in the groups with at least one pixel inside: 5 columns give three groups,
                // the last one a single pixel wide.
                for (int m = 0; 2 * m < rows; ++m) {
                    for (int n = 0; 2 * n < columns; ++n) {
                        int mean[3];
                        for (int ch = 0; ch < 3; ++ch) {
                            // Starting from 2 rounds the mean of four to nearest, halves up: 1, 1,
                            // 2 and 2 give 8 >> 2 = 2.
                            int sum = 2;
                            for (int dy = 0; dy < 2; ++dy) {
                                for (int dx = 0; dx < 2; ++dx) {
                                    // Outside: the other pixel of the row, else the one above.
                                    const int r = 2 * m + dy < rows ? 2 * m + dy : 2 * m;
                                    const int c = 2 * n + dx < columns ? 2 * n + dx : 2 * n;
                                    sum += pixel(top + r, left + c, ch);
                                }
                            }
                            mean[ch] = sum >> 2;
                        }
                        // The means are taken in RGB and converted once. Averaging converted
                        // chroma would round at other points and could differ by one.
                        blue[m * 8 + n] = static_cast<uint8_t>(cb(mean[0], mean[1], mean[2]));
                        red[m * 8 + n] = static_cast<uint8_t>(cr(mean[0], mean[1], mean[2]));
                    }
                }
                // Four luma blocks are coded even where some lie wholly outside the image. At 1 x
                // 1 three of them still hold their initial zeros.
                for (int b = 0; b < 4; ++b) code(luma[b], 0);
            } else {
                code(luma[0], 0);
            }
            code(blue, 1);
            code(red, 2);
        }
    }
    uint8_t flush[2];
    // Two bytes are needed when the padding completes an 0xFF, which is then stuffed.
    const int32_t count = JpegFlushBytes(carried, flush);
    scan.insert(scan.end(), flush, flush + count);
    return scan;
}

TEST(JpegFileTest, ColourBandWalkAndEdgeGroups) {
    // 21 x 19 at 4:2:0: the last MCU column holds 5 columns (its third
    // chroma column of groups one pixel wide), the last MCU row 3 lines.
    for (const auto& [width, lines] : {std::pair{21, 19}, std::pair{32, 32}, std::pair{20, 11}, std::pair{1, 1}}) {
        // At 1 x 1 almost everything coded is fill, while 32 x 32 has no edge at all in either
        // sampling.
        const auto rgb = Ramp(static_cast<size_t>(width) * lines * 3, 7);
        for (const int32_t quality : {9, 10}) {
            for (const bool sse2 : {false, true}) {
                // Set before ScanOf creates its CJPEGFile, so that the forced answer is in place
                // for the whole run.
                platform::ForceSse2ProbeResult(sse2);
                EXPECT_EQ(ScanOf(kJpegLayoutRGB, quality, static_cast<uint32_t>(width), rgb, width * 3, lines),
                          ExpectedColourScan(rgb, width, lines, quality % 2 == 1, 4))
                    << width << "x" << lines << " q" << quality << " sse2 " << sse2;
            }
            // Left forced, the probe would decide the code path of later tests in this process.
            platform::ResetSse2Probe();
        }
    }
}

TEST(JpegFileTest, PlainAndSse2FormsCodeAlike) {
    // Noise and ramps, full MCUs and edge ones, every layout and sampling.
    const JpegPixelLayout layouts[] = {kJpegLayoutGray, kJpegLayoutRGB, kJpegLayoutBGR, kJpegLayoutXRGB,
                                       kJpegLayoutBGRX};
    // Sized for four bytes a pixel. Narrower layouts read a part of it and leave the rest, as
    // WriteBand accepts a buffer longer than the band needs.
    std::vector<uint8_t> band = Ramp(53 * 37 * 4, 11);
    uint32_t state = 3;
    // Noise fills the first half, taken from the top byte of a linear congruential generator; the
    // ramp stays in the second. Gray needs 53 * 37 = 1961 bytes and therefore sees noise alone.
    for (size_t i = 0; i < band.size() / 2; ++i) band[i] = static_cast<uint8_t>((state = state * 69069u + 1u) >> 24);
    for (const JpegPixelLayout layout : layouts) {
        // Relies on the order of the layout values, with the three-byte layouts no higher than
        // kJpegLayoutBGR.
        const int64_t pixelBytes = layout == kJpegLayoutGray ? 1 : (layout <= kJpegLayoutBGR ? 3 : 4);
        // The first and the last table set, each in both samplings. 53 x 37 leaves 5 columns and 5
        // lines over for MCUs of 8 as well as 16.
        for (const int32_t quality : {1, 2, 9, 10}) {
            std::vector<uint8_t> forms[2];
            for (const bool sse2 : {false, true}) {
                platform::ForceSse2ProbeResult(sse2);
                // Indexed by the flag: 0 holds the plain form's scan, 1 the SSE2 one.
                forms[sse2] = ScanOf(layout, quality, 53, band, 53 * pixelBytes, 37);
            }
            platform::ResetSse2Probe();
            EXPECT_EQ(forms[0], forms[1]) << layout << " " << quality;
        }
    }
}

}  // namespace
}  // namespace tvra
