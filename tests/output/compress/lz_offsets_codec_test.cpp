/*
 * Checks the copy-distance coder at three levels: whole bands through RunLzOffsets and
 * CompressLzOffsets, the token writer EncodeLzOffsets with hand-made tables, and
 * AnalyseCopyDistances alone. Streams are compared with expected bytes or turned back into bands
 * by DecodeLzOffsetsStream. The fixed offsets in the checks follow the stream layout: length word
 * at 4, 64 two-byte distances at 8, raw prefix at 136, tokens after the prefix. LzTables belongs
 * to the caller and keeps its contents between bands, so whether a test starts with fresh tables
 * decides what level 0 has to work with.
 */
#include "output/compress/lz_offsets_codec.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "output/compress/band_fixtures.h"
#include "output/compress/lz_codec_test_support.h"
#include "output/compress/lz_stream_decoders.h"

namespace tvra {
namespace {

using testing::BandShape;
using testing::DecodeLzOffsetsStream;
using testing::RunLzOffsets;

TEST(LzOffsetsCodecTest, RoundTripsEveryKindOfBandAtEveryLevel) {
    for (const auto& c : testing::LzBandCases()) {
        for (const int32_t level : {0, 10, 50, 100}) {
            // Fresh tables for each run leave level 0 nothing to reuse. The decoder refuses
            // distances outside 1 to 1024, so the coder has to fill the tables itself even there.
            LzTables tables;
            const auto stream = RunLzOffsets(c.band, c.shape, level, tables);
            ASSERT_FALSE(stream.empty()) << c.name;
            EXPECT_LE(static_cast<int64_t>(stream.size()), LzOutputSize(c.band.size())) << c.name;
            const auto decoded = DecodeLzOffsetsStream(stream, c.shape.bytesPerLine, c.shape.lines);
            ASSERT_TRUE(decoded.has_value()) << c.name << " level " << level;
            EXPECT_EQ(*decoded, c.band) << c.name << " level " << level;
            if (c.compresses) {
                EXPECT_LT(stream.size(), c.band.size() / 4) << c.name << " level " << level;
            }
        }
    }
}

TEST(LzOffsetsCodecTest, NoiseIsStoredRawUntransposed) {
    const BandShape shape{300, 64};
    const auto band = testing::NoiseBand(shape.size(), 11);
    LzTables tables;
    const auto stream = RunLzOffsets(band, shape, 10, tables);
    // A raw stream is the 8 header bytes and the band as it came in, without distance list or
    // prefix. The length word of all ones is what tells a decoder so.
    ASSERT_EQ(stream.size(), band.size() + 8);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 8),
              (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x09, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 8, stream.end()), band);
}

TEST(LzOffsetsCodecTest, PrefixIsTheTransposedDataOnlyForTwoDimensionalBands) {
    const auto band = testing::HalftonedBand(2000, 1, 12);
    // The first two shapes have a side of 1, so their bytes must stay in band order; only 100 by
    // 20 is sent column by column.
    for (const BandShape shape : {BandShape{2000, 1}, BandShape{1, 2000}, BandShape{100, 20}}) {
        LzTables tables;
        const auto stream = RunLzOffsets(band, shape, 100, tables);
        const auto info = testing::ReadLzStreamInfo(stream, false);
        ASSERT_TRUE(info && !info->raw);
        EXPECT_EQ(info->magic, kLzMagic);
        // The length word is the raw prefix, 64 to 128, not the band length.
        ASSERT_GE(info->lengthWord, 64u);
        // 64 distinct distances have a maximum of at least 64, and the prefix is that maximum cut
        // off at 128.
        ASSERT_LE(info->lengthWord, 128u);
        std::vector<uint8_t> expected(info->lengthWord);
        for (size_t i = 0; i < expected.size(); ++i) {
            const size_t column = i / shape.lines;
            const size_t line = i % shape.lines;
            expected[i] = shape.bytesPerLine > 1 && shape.lines > 1
                              ? band[line * shape.bytesPerLine + column]
                              : band[i];
        }
        EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 136, stream.begin() + 136 + expected.size()),
                  expected);
    }
}

TEST(LzOffsetsCodecTest, TokensOfLongLiteralRunsAndLongestCopies) {
    // 64 prefix bytes, 129 bytes that repeat nowhere within 64, then zeros
    // that copy from distance 1 (slot 0).
    std::vector<uint8_t> data(64 + 128 + 2000, 0);
    // The values 0 to 191 are all different, so no distance from 1 to 64 finds a match among them
    // and the bytes after the prefix must go out as literals.
    std::iota(data.begin(), data.begin() + 192, uint8_t{0});
    LzTables tables;
    std::iota(tables.distance.begin(), tables.distance.end(), 1);
    tables.threshold.fill(kLzMaxCopy);
    std::vector<uint8_t> output(static_cast<size_t>(LzOutputSize(data.size())));
    const int32_t size = EncodeLzOffsets(output.data(), static_cast<int64_t>(output.size()),
                                         data.data(), static_cast<int32_t>(data.size()), tables);
    ASSERT_GT(size, 0);
    output.resize(static_cast<size_t>(size));

    std::vector<uint8_t> expected{0x7F};
    expected.insert(expected.end(), data.begin() + 64, data.begin() + 192);
    expected.insert(expected.end(), {0x00, 0x00});  // the 129th literal: the first zero
    // 1999 zeros: three copies of 514 (L = 511) and one of 457 (L = 454).
    expected.insert(expected.end(), {0xFF, 0xC0, 0xFF, 0xC0, 0xFF, 0xC0, 0xC6, 0xC0});
    // The largest distance is 64, so the prefix takes 64 bytes after the 136 of header and list,
    // and the tokens start at 200.
    EXPECT_EQ(std::vector<uint8_t>(output.begin() + 136 + 64, output.end()), expected);
    EXPECT_EQ(output[4], 64);
    EXPECT_EQ(output[8], 1);    // distance of slot 0
    EXPECT_EQ(output[134], 64);  // distance of slot 63
}

TEST(LzOffsetsCodecTest, AnalysisOfShortBandsEndsAndFindsTheRepeat) {
    LzTables tables;
    // No sample fits in a band of 1024 bytes or less: distances 1 to 64.
    const auto shortBand = testing::NoiseBand(1000, 3);
    // With no samples all counts are equal, and equal counts leave the candidates in rising order.
    AnalyseCopyDistances(tables, shortBand.data(), 10, 100, 10);
    for (int s = 0; s < kLzDistanceSlots; ++s) {
        EXPECT_EQ(tables.distance[s], s + 1);
    }
    // 1030 bytes in 103 rows: the sampling step rounds to 0 and is raised to 1.
    std::vector<uint8_t> periodic(1030);
    // Seven different values in turn, so only multiples of 7 repeat. Bytes 1024 to 1029 are
    // sampled, and each such distance counts 6; among these ties the shortest must come first.
    for (size_t i = 0; i < periodic.size(); ++i) {
        periodic[i] = static_cast<uint8_t>(i % 7 * 31);
    }
    AnalyseCopyDistances(tables, periodic.data(), 10, 103, 10);
    EXPECT_EQ(tables.distance[0], 7);
    EXPECT_EQ(tables.distance[1], 14);
    std::vector<int32_t> sorted(tables.distance.begin(), tables.distance.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "distinct";
}

TEST(LzOffsetsCodecTest, ThresholdsByLevel) {
    const auto band = testing::TextLikeBand(100, 100, 5);
    LzTables tables;
    AnalyseCopyDistances(tables, band.data(), 100, 100, 10);
    // At level 10 the threshold falls by 25700 / 640 = 40 a slot: 514 - 12 * 40 = 34, while slot
    // 13 would reach -6 and is held at the shortest copy, 3.
    EXPECT_EQ(tables.threshold[0], 514);
    EXPECT_EQ(tables.threshold[12], 34);
    EXPECT_EQ(tables.threshold[13], 3);
    EXPECT_EQ(tables.threshold[63], 3);
    AnalyseCopyDistances(tables, band.data(), 100, 100, 50);
    // At level 50 the step is 25700 / 3200 = 8, so even slot 63 stays above the floor: 514 - 504 =
    // 10.
    EXPECT_EQ(tables.threshold[1], 506);
    EXPECT_EQ(tables.threshold[63], 10);
    for (const int32_t level : {0, 100}) {
        AnalyseCopyDistances(tables, band.data(), 100, 100, level);
        EXPECT_EQ(tables.threshold[40], 514) << level;
    }
}

TEST(LzOffsetsCodecTest, LevelZeroReusesTheTablesOfAnEarlierBand) {
    const BandShape shape{620, 128};
    const auto first = testing::HalftonedBand(620, 128, 21);
    const auto second = testing::TextLikeBand(620, 128, 22);
    LzTables tables;
    const auto firstStream = RunLzOffsets(first, shape, 10, tables);
    // A copy taken before the second run, since that run is handed the same tables and could
    // change them.
    const LzTables afterFirst = tables;
    const auto secondStream = RunLzOffsets(second, shape, 0, tables);
    EXPECT_EQ(tables.distance, afterFirst.distance);
    EXPECT_EQ(tables.threshold, afterFirst.threshold);
    // The list still goes out with every band.
    EXPECT_EQ(std::vector<uint8_t>(secondStream.begin() + 8, secondStream.begin() + 136),
              std::vector<uint8_t>(firstStream.begin() + 8, firstStream.begin() + 136));
    EXPECT_EQ(DecodeLzOffsetsStream(secondStream, 620, 128), second);

    // A level other than 0 analyses the band again, so the text must replace the distances that
    // the halftone left.
    RunLzOffsets(second, shape, 50, tables);
    EXPECT_NE(tables.distance, afterFirst.distance);
}

TEST(LzOffsetsCodecTest, RefusesTooSmallOutputAndStoresRawWithoutRoomToTranspose) {
    const BandShape shape{64, 16};
    const auto band = testing::SolidBand(shape.size(), 0);
    LzTables tables;
    // One byte below LzOutputSize: the size is refused up front, although a band of zeros would
    // take far less.
    std::vector<uint8_t> output(static_cast<size_t>(LzOutputSize(band.size())) - 1);
    EXPECT_EQ(CompressLzOffsets(output.data(), static_cast<int64_t>(output.size()), 64, band.data(),
                                16, nullptr, 0, 10, tables),
              -1);

    // Zeros compress well, so the raw result can only come from the missing work buffer, which a
    // band of several lines needs for its transpose.
    const auto stream = RunLzOffsets(band, shape, 10, tables, /*withWork=*/false);
    ASSERT_EQ(stream.size(), band.size() + 8);
    EXPECT_EQ(stream[4], 0xFF);
    EXPECT_EQ(DecodeLzOffsetsStream(stream, 64, 16), band);
    // A one-line band needs no transpose and still compresses without work.
    EXPECT_LT(RunLzOffsets(band, {1024, 1}, 10, tables, false).size(), 300u);
}

}  // namespace
}  // namespace tvra
