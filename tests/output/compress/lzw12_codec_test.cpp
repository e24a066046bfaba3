/*
 * Checks the 12-bit LZW band encoder from both ends of its stream. RunLzw12 codes a fixture band,
 * then DecodeLzw12Stream must give the band back, or ReadLzStreamInfo opens the stream so that its
 * magic, length word and codes can be compared with values worked out by hand. A stream is a
 * little-endian magic and length word, 8 bytes in all, followed by packed codes or, with a length
 * word of 0xFFFFFFFF, by the band itself.
 */
#include "output/compress/lzw12_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "output/compress/band_fixtures.h"
#include "output/compress/lz_codec_test_support.h"
#include "output/compress/lz_stream_decoders.h"

namespace tvra {
namespace {

using testing::BandShape;
using testing::DecodeLzw12Stream;
using testing::ReadLzStreamInfo;
using testing::RunLzw12;

TEST(Lzw12CodecTest, RoundTripsEveryKindOfBand) {
    for (const auto& c : testing::LzBandCases()) {
        const auto stream = RunLzw12(c.band, c.shape);
        ASSERT_FALSE(stream.empty()) << c.name;
        // LzOutputSize is the bound callers allocate by, so it has to hold for bands that do not
        // compress as well.
        EXPECT_LE(static_cast<int64_t>(stream.size()), LzOutputSize(c.band.size())) << c.name;
        const auto decoded = DecodeLzw12Stream(stream, c.shape.bytesPerLine, c.shape.lines);
        ASSERT_TRUE(decoded.has_value()) << c.name;
        EXPECT_EQ(*decoded, c.band) << c.name;
        if (c.compresses) {
            EXPECT_LT(stream.size(), c.band.size() / 4) << c.name;
        }
    }
}

TEST(Lzw12CodecTest, OneValueGivesGrowingCodes) {
    const auto band = testing::SolidBand(4096, 0);
    const auto stream = RunLzw12(band, {4096, 1});
    const auto info = ReadLzStreamInfo(stream, true);
    ASSERT_TRUE(info && !info->raw);
    EXPECT_EQ(info->magic, kLzwMagicPlain);
    // Strings of 1 to 90 bytes make 4095 bytes; the last byte is code 0 again.
    std::vector<uint16_t> expected{0};
    // Code 256 + k stands for k + 2 zeros, so 344 is the string of 90. Each is used right after
    // the encoder made it, before a decoder has it in its table.
    for (uint16_t code = 256; code <= 344; ++code) {
        expected.push_back(code);
    }
    expected.push_back(0);
    expected.push_back(0);  // 91 codes: 12 zero bits follow
    EXPECT_EQ(info->codes, expected);
    // Two codes fill 3 bytes: 91 codes and the padding make 46 pairs, 138 bytes.
    EXPECT_EQ(info->lengthWord, 138u);
}

TEST(Lzw12CodecTest, CodeCountParityAndTinyBands) {
    const auto one = RunLzw12({0xAB}, {1, 1});
    // Code 0x0AB and the padding code 0x000 pack high bits first into 0A B0 00, hence a length
    // word of 3.
    EXPECT_EQ(one, (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x19, 3, 0, 0, 0, 0x0A, 0xB0, 0x00}));
    // Two bytes: the first code already passes 3/4 of the band, so it goes raw.
    const auto two = RunLzw12({0xAB, 0xCD}, {2, 1});
    EXPECT_EQ(two, (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x19, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB, 0xCD}));
    // 4095 equal bytes are 90 codes, which end on a byte boundary.
    const auto even = ReadLzStreamInfo(RunLzw12(testing::SolidBand(4095, 0), {4095, 1}), true);
    ASSERT_TRUE(even && !even->raw);
    EXPECT_EQ(even->lengthWord, 135u);
    EXPECT_EQ(even->codes.back(), 344);
    EXPECT_EQ(RunLzw12({}, {4, 0}), (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x19, 0, 0, 0, 0}));
}

TEST(Lzw12CodecTest, NoiseGoesRawAndKeepsTheTransposeMagic) {
    for (const BandShape shape : {BandShape{300, 64}, BandShape{19200, 1}}) {
        const auto band = testing::NoiseBand(shape.size(), 9);
        const auto stream = RunLzw12(band, shape);
        const auto info = ReadLzStreamInfo(stream, true);
        ASSERT_TRUE(info && info->raw);
        // The magic follows the line count even when the band is stored raw, but the raw bytes
        // keep their line order. A decoder must not transpose them back.
        EXPECT_EQ(info->magic, shape.lines > 1 ? kLzwMagicTransposed : kLzwMagicPlain);
        EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 8, stream.end()), band);
    }
}

TEST(Lzw12CodecTest, FullTableCodesOnWithoutReset) {
    // Text of several bands' worth of strings: the table fills up and the
    // rest of the band is coded with the codes it holds.
    const BandShape shape{2400, 128};
    const auto band = testing::TextLikeBand(shape.bytesPerLine, shape.lines, 31);
    const auto stream = RunLzw12(band, shape);
    const auto info = ReadLzStreamInfo(stream, true);
    ASSERT_TRUE(info && !info->raw);
    EXPECT_EQ(*std::max_element(info->codes.begin(), info->codes.end()), 4095);
    // Codes 256 to 4095 are 3840 strings, at most one made for each code written, so at least 1000
    // codes come after the table is full.
    EXPECT_GT(info->codes.size(), 3840u + 1000u);
    EXPECT_EQ(DecodeLzw12Stream(stream, shape.bytesPerLine, shape.lines), band);
}

TEST(Lzw12CodecTest, RefusesTooSmallOutputAndStoresRawWithoutWorkArea) {
    const auto band = testing::SolidBand(64 * 16, 0);
    std::vector<uint8_t> output(static_cast<size_t>(LzOutputSize(band.size())) - 1);
    // One byte below LzOutputSize is refused outright, before the missing work area can lead to
    // raw storage as it does below.
    EXPECT_EQ(CompressLzw12(nullptr, 0, 64, output.data(), static_cast<int64_t>(output.size()),
                            band.data(), 16),
              -1);
    const auto stream = RunLzw12(band, {64, 16}, /*withWork=*/false);
    const auto info = ReadLzStreamInfo(stream, true);
    ASSERT_TRUE(info && info->raw);
    EXPECT_EQ(info->magic, kLzwMagicTransposed);
    EXPECT_EQ(DecodeLzw12Stream(stream, 64, 16), band);
}

}  // namespace
}  // namespace tvra
