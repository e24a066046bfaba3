// The stream compressor: one JBIG image over the bands of a page, and delta
// rows that continue from band to band.
#include "output/compress/stream_compressor.h"

#include <gtest/gtest.h>

#include "output/compress/band_fixtures.h"
#include "output/compress/bit_codec_decoders.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jbig_judges.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the output, since the next call that produces any replaces it. The tests join these
// copies to get the whole stream.
Bytes Output(ICompressor& compressor) {
    return Bytes(compressor.GetOutput(), compressor.GetOutput() + compressor.GetSize());
}

TEST(StreamCompressorTest, JbigImageOverThePageIsTheReferenceEncodersImage) {
    constexpr int32_t kRowBytes = 100;
    constexpr int32_t kHeight = 300;
    const Bytes page = testing::HalftonedBand(kRowBytes, kHeight, 8);
    for (const int32_t noTypicalPrediction : {0, 1}) {
        StreamCompressor compressor(kSchemeJBIG);
        compressor.SetParam(kParamJbigNoTypicalPrediction, noTypicalPrediction);
        ASSERT_TRUE(compressor.Init(kRowBytes * 8 - 3, kHeight, 0));  // raised to the row's 800
        EXPECT_EQ(compressor.outputCapacity(), 524288);
        Bytes stream = Output(compressor);
        ASSERT_EQ(stream.size(), 20u);
        // Bytes 4 to 7 of the JBIG header hold the width, high byte first: 800 is 0x0320, where
        // the 797 asked for would end in 0x1D.
        EXPECT_EQ(stream[7], 0x20);
        EXPECT_EQ(stream[6], 0x03);
        // Bands of 128 lines; the last one short, then the image ends.
        for (int32_t top = 0; top < kHeight; top += 128) {
            // 300 lines go out as bands of 128, 128 and 44.
            const int32_t lines = std::min(128, kHeight - top);
            EXPECT_EQ(compressor.Compress(page.data() + top * kRowBytes, kRowBytes * 8, lines, kRowBytes),
                      kSchemeJBIG);
            const Bytes part = Output(compressor);
            stream.insert(stream.end(), part.begin(), part.end());
        }
        // Lines = 0 leaves the previous output in place.
        const int32_t size = compressor.GetSize();
        EXPECT_EQ(compressor.Compress(page.data(), kRowBytes * 8, 0, kRowBytes), kSchemeJBIG);
        EXPECT_EQ(compressor.GetSize(), size);
        EXPECT_TRUE(compressor.Finish());
        const Bytes end = Output(compressor);
        stream.insert(stream.end(), end.begin(), end.end());
        // Typical prediction is on when the parameter is 0, and the reference encoder then needs
        // its 0x08 option to match.
        const int options = 0x40 | (noTypicalPrediction == 0 ? 0x08 : 0);
        // Equality with the page coded in one go shows that the cuts between bands leave no trace
        // in the stream.
        EXPECT_EQ(stream, testing::EncodeWithJbig85(page, kRowBytes, kHeight, kHeight, options, 0));
        const auto decoded = testing::DecodeJbigWithLibjbig(stream);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->bytes, page);
    }
}

TEST(StreamCompressorTest, FinishCompletesAShortPageBlank) {
    StreamCompressor compressor(kSchemeJBIG);
    ASSERT_TRUE(compressor.Init(64, 40, 256));
    EXPECT_EQ(compressor.outputCapacity(), 256);
    Bytes stream = Output(compressor);
    const Bytes band = testing::NoiseBand(8 * 10, 2);
    compressor.Compress(band.data(), 64, 10, 8);  // grows past the 256 bytes given
    Bytes part = Output(compressor);
    stream.insert(stream.end(), part.begin(), part.end());
    // Only 10 of the 40 lines announced were sent, so Finish has to code the other 30 before the
    // image can be decoded.
    compressor.Finish();
    part = Output(compressor);
    stream.insert(stream.end(), part.begin(), part.end());
    const auto decoded = testing::DecodeJbigWithJbgtopbm(stream);
    ASSERT_TRUE(decoded.has_value());
    Bytes expected = band;
    // White is a set bit in band bytes, so the 30 missing lines are 240 bytes of 0xFF.
    expected.resize(8 * 40, 0xFF);
    EXPECT_EQ(decoded->bytes, expected);
}

TEST(StreamCompressorTest, RefusesWhatCannotJoinTheImage) {
    StreamCompressor compressor(kSchemeJBIG);
    EXPECT_FALSE(compressor.Init(0, 10, 0));
    EXPECT_FALSE(compressor.Init(64, 0, 0));
    ASSERT_TRUE(compressor.Init(64, 10, 0));
    const Bytes band(9 * 2, 0x00);
    EXPECT_EQ(compressor.Compress(band.data(), 72, 2, 9), kCompressFailed);  // not the image's 8 bytes
    // The failed band also clears the size, so the header left by Init cannot be taken for this
    // band's output.
    EXPECT_EQ(compressor.GetSize(), 0);

    StreamCompressor other(10);
    EXPECT_FALSE(other.Init(64, 10, 0));
    // A scheme that is not a stream scheme is no failure in Compress: it returns its own number
    // with no output, unlike the mismatched band above.
    EXPECT_EQ(other.Compress(band.data(), 72, 2, 9), 10);
    EXPECT_EQ(other.GetSize(), 0);
    EXPECT_TRUE(other.SetParam(0, 5));
    EXPECT_FALSE(other.SetParam(3, 5));
}

TEST(StreamCompressorTest, DeltaRowsContinueFromBandToBand) {
    StreamCompressor compressor(kSchemeDeltaRow);
    ASSERT_TRUE(compressor.Init(32, 8, 0));  // a seed row of 4 bytes
    const Bytes first = {0, 0, 0, 0, 1, 2, 3, 4};
    const Bytes second = {1, 2, 3, 4, 1, 2, 3, 5};
    ASSERT_EQ(compressor.Compress(first.data(), 32, 2, 4), kSchemeDeltaRow);
    // The first row of zeros needs no seed passed to the decoder, while later bands do.
    EXPECT_EQ(testing::DecodeDeltaRows(Output(compressor), 4, 2), first);
    ASSERT_EQ(compressor.Compress(second.data(), 32, 2, 4), kSchemeDeltaRow);
    // The second band's first row equals the first band's last: no commands.
    const Bytes coded = Output(compressor);
    // A row starts with a two-byte count of its commands, and zero repeats the row above.
    EXPECT_EQ(Bytes(coded.begin(), coded.begin() + 2), (Bytes{0, 0}));
    EXPECT_EQ(testing::DecodeDeltaRows(coded, 4, 2, {1, 2, 3, 4}), second);
    // A wider band grows the seed row with zeros.
    const Bytes wide = {1, 2, 3, 5, 9, 9};
    ASSERT_EQ(compressor.Compress(wide.data(), 48, 1, 6), kSchemeDeltaRow);
    // The seed is the second band's last row, 1 2 3 5, with two zeros for the new columns.
    // Starting again from an all-zero row would code other bytes.
    EXPECT_EQ(testing::DecodeDeltaRows(Output(compressor), 6, 1, {1, 2, 3, 5, 0, 0}), wide);
    compressor.Finish();
    // Without a seed row (after Finish) the band fails.
    EXPECT_EQ(compressor.Compress(wide.data(), 48, 1, 6), kCompressFailed);

    StreamCompressor padded(kSchemePackBitsPadded);
    ASSERT_TRUE(padded.Init(8, 1, 0));
    const Bytes one = {0x55};
    ASSERT_EQ(padded.Compress(one.data(), 8, 1, 1), kSchemePackBitsPadded);
    // PackBits 00 55 is one literal byte and FE 00 is three zeros, so the one-byte row is padded
    // to four.
    EXPECT_EQ(Output(padded), (Bytes{0x00, 0x55, 0xFE, 0x00}));
}

}  // namespace
}  // namespace tvra
