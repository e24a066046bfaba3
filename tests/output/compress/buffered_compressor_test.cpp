/*
 * Runs bands through BufferedCompressor and checks the reported scheme, the output and the buffer
 * sizes. The usual path is to create a compressor, set its parameters, compress a band, and decode
 * the output by the scheme that Compress returned, which for automatic settings differs from the
 * configured one. The decoders come from separate test helpers, so a matching band shows that the
 * stream follows its format and not merely that two halves of one codec agree. Several tests keep
 * one compressor for many bands, since its buffers and some coding state carry over from band to
 * band.
 */
#include "output/compress/buffered_compressor.h"

#include <gtest/gtest.h>

#include "output/compress/band_fixtures.h"
#include "output/compress/bit_codec_decoders.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jbig_judges.h"
#include "output/compress/lz_stream_decoders.h"

namespace tvra {
namespace {

// Uses a non-fatal check because fatal GoogleTest assertions need a function returning void. The
// scheme number in the message tells which loop step failed.
std::unique_ptr<BufferedCompressor> Make(int32_t scheme) {
    auto compressor = BufferedCompressor::Create(scheme, 1);
    EXPECT_NE(compressor, nullptr) << scheme;
    return compressor;
}

// Copies the bytes, so the result stays valid when the compressor codes its next band. The size
// must not be negative here; callers that may meet -1 check it first.
std::vector<uint8_t> Output(ICompressor& compressor) {
    return std::vector<uint8_t>(compressor.GetOutput(), compressor.GetOutput() + compressor.GetSize());
}

// Decodes what a compressor produced by the scheme it reported.
std::optional<std::vector<uint8_t>> Decode(int32_t scheme, ICompressor& compressor,
                                           int32_t bytesPerLine, int32_t lines) {
    // `scheme` has to be the value Compress returned. With a configured automatic scheme the
    // switch would end in its default and give nothing.
    const auto output = Output(compressor);
    switch (scheme) {
        case kSchemeLZOffsets: return testing::DecodeLzOffsetsStream(output, bytesPerLine, lines);
        case kSchemeLZW12: return testing::DecodeLzw12Stream(output, bytesPerLine, lines);
        case kSchemeUncompressed: return output;
        // A blank band has no bytes to decode. The empty vector just confirms that nothing was
        // written, so callers compare the band with the paper value themselves.
        case kSchemeBlank: return output.empty() ? std::optional(output) : std::nullopt;
        case kSchemeBitRunInverted: return testing::DecodeBitRuns(output, bytesPerLine, lines, true);
        case kSchemeBitRun: return testing::DecodeBitRuns(output, bytesPerLine, lines, false);
        case kSchemePackBitsExt: return testing::DecodePackBitsExtLines(output, bytesPerLine, lines);
        case kSchemePackBitsLine: return testing::DecodePackBitsWithTiff(output, bytesPerLine, lines);
        case kSchemeDeltaRow: return testing::DecodeDeltaRows(output, bytesPerLine, lines);
        case kSchemePackBitsPadded: {
            // This scheme ignores line ends, so the band is read as one long line with its length
            // rounded up to a multiple of 4. For 77 x 9 = 693 bytes that is 696, and the resize
            // drops the three bytes of fill.
            auto decoded = testing::DecodePackBitsWithTiff(output, (bytesPerLine * lines + 3) / 4 * 4, 1);
            if (decoded) decoded->resize(static_cast<size_t>(bytesPerLine) * lines);
            return decoded;
        }
        default: return std::nullopt;
    }
}

TEST(BufferedCompressorTest, EverySchemeIsServed) {
    // Being available does not mean having a coder of its own: 250 is accepted here, and a later
    // test shows that it copies the band.
    for (const int32_t scheme :
         {0, 5, 10, 13, 14, 17, 18, 19, 22, 23, 24, 70, 71, 80, 81, 100, 101, 102, 103, 200, 250}) {
        EXPECT_TRUE(BufferedCompressor::IsSchemeAvailable(scheme)) << scheme;
        EXPECT_NE(BufferedCompressor::Create(scheme, 1), nullptr) << scheme;
    }
}

// Every run-length scheme, chosen or configured, decodes back to the band;
// bands and lines of a byte or two fit the buffers sized for them.
TEST(BufferedCompressorTest, RunLengthSchemesReadBack) {
    struct Band {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t bytesPerLine;
    };
    std::vector<uint8_t> dots(200 * 32, 0xFF);
    // 0xF7 has a single 0 bit, which gives isolated dots. The step of 131 does not divide the
    // 200-byte line, so the dots shift from line to line.
    for (size_t i = 0; i < dots.size(); i += 131) dots[i] = 0xF7;
    const Band bands[] = {
        {"noise", testing::NoiseBand(77 * 9, 7), 77},
        {"blank", testing::SolidBand(64 * 8, 0xFF), 64},
        {"solid", testing::SolidBand(64 * 8, 0x00), 64},
        {"halftoned", testing::HalftonedBand(620, 32, 1), 620},
        {"dots", dots, 200},
        {"one byte", {0x3C}, 1},
        {"two bytes", {0x3C, 0xC3}, 2},
        {"two-byte lines", testing::NoiseBand(2 * 5, 8), 2},
    };
    for (const int32_t configured : {13, 14, 70, 71, 80, 81, 101, 102, 103}) {
        // One compressor serves all the bands, so the tiny ones at the end run in buffers that the
        // large halftone has already enlarged.
        auto compressor = Make(configured);
        for (const Band& band : bands) {
            const int32_t lines = static_cast<int32_t>(band.bytes.size()) / band.bytesPerLine;
            const int32_t scheme = compressor->Compress(band.bytes.data(), band.bytesPerLine * 8, lines,
                                                        band.bytesPerLine);
            // A size of -1 is accepted just when a bit-run scheme was configured directly. An
            // automatic scheme has raw output to fall back on, so there the same result fails the
            // check below.
            if ((scheme == kSchemeBitRun || scheme == kSchemeBitRunInverted) && configured == scheme &&
                compressor->GetSize() == -1) {
                continue;  // the bit-run coder gave up, as it may when configured alone
            }
            ASSERT_GE(compressor->GetSize(), 0) << configured << " " << band.name;
            // Catches a coder that writes past its buffer, which is most likely for bands of one
            // or two bytes, where end tokens and fill outweigh the data.
            EXPECT_LE(compressor->GetSize(), compressor->outputCapacity()) << configured << " " << band.name;
            const auto decoded = Decode(scheme, *compressor, band.bytesPerLine, lines);
            if (scheme == kSchemeBlank) {
                // No runs for the choice's bit-run trial: no 0 bits for the
                // complemented runs of 101, no 1 bits for the others.
                const uint8_t paper = configured == kSchemeAutoExtOrInvRun ? 0xFF : 0x00;
                EXPECT_EQ(band.bytes, testing::SolidBand(band.bytes.size(), paper)) << configured << " " << band.name;
                continue;
            }
            EXPECT_EQ(decoded, band.bytes) << configured << " scheme " << scheme << " " << band.name;
        }
    }
}

TEST(BufferedCompressorTest, EmptyBandIsBlankWhateverTheScheme) {
    const uint8_t byte = 0;
    for (const int32_t scheme : {0, 5, 10, 17, 18, 100}) {
        auto compressor = Make(scheme);
        // Zero lines count as an empty band even with a valid pointer, and the result is blank
        // even for schemes that otherwise copy.
        EXPECT_EQ(compressor->Compress(&byte, 8, 0, 0), kSchemeBlank) << scheme;
        EXPECT_EQ(compressor->GetSize(), 0) << scheme;
        // A null pointer is accepted here because there is nothing to read; with lines to code it
        // is an error, as a later test checks.
        EXPECT_EQ(compressor->Compress(nullptr, 0, 0, 0), kSchemeBlank) << scheme;
    }
}

TEST(BufferedCompressorTest, UncompressedAndUnknownSchemesCopyTheBand) {
    const auto band = testing::NoiseBand(3 * 40, 2);
    for (const int32_t scheme : {0, 5, 10, 250}) {
        auto compressor = Make(scheme);
        EXPECT_EQ(compressor->Compress(band.data(), 320, 3, 40), kSchemeUncompressed) << scheme;
        EXPECT_EQ(Output(*compressor), band) << scheme;
        // The output buffer is twice the 120-byte band even when the band is merely copied.
        EXPECT_EQ(compressor->outputCapacity(), 2 * 120) << scheme;
    }
}

TEST(BufferedCompressorTest, AutomaticSchemeChoosesByPreferenceAndResolution) {
    const auto band = testing::HalftonedBand(620, 128, 3);
    struct Case {
        int32_t preferLzw;
        int32_t resolution;
        int32_t expected;
    };
    // 18 is chosen when LZW is preferred and the resolution is 300 or 600. At 1200 the preference
    // is overruled, and without it the result is 17 at both resolutions tried.
    for (const Case c : {Case{1, 600, 18}, Case{1, 300, 18}, Case{1, 1200, 17}, Case{0, 600, 17},
                         Case{0, 300, 17}}) {
        // A new compressor for each case keeps parameters and coding state of one from influencing
        // the next.
        auto compressor = Make(kSchemeAutoLZ);
        ASSERT_TRUE(compressor->Init(4960, 7000, 0));
        compressor->SetParam(kParamPreferLzw, c.preferLzw);
        compressor->SetParam(kParamResolution, c.resolution);
        const int32_t scheme = compressor->Compress(band.data(), 4960, 128, 620);
        EXPECT_EQ(scheme, c.expected) << c.preferLzw << " " << c.resolution;
        EXPECT_EQ(Decode(scheme, *compressor, 620, 128), band);
        // Less than a quarter of the 79360 bytes, that is below 19840, so a coder that decodes
        // correctly but finds few matches fails too.
        EXPECT_LT(compressor->GetSize(), 620 * 128 / 4);
    }
}

TEST(BufferedCompressorTest, LzLevelFollowsTheBandsPlaceInThePage) {
    auto compressor = Make(kSchemeLZOffsets);
    compressor->SetParam(kParamBandCount, 10);
    // Of ten bands, the first and last get level 10, bands 3 and 7 level 50, and bands 5 and 1
    // level 0.
    const std::pair<int32_t, int32_t> levels[] = {{0, 10}, {9, 10}, {3, 50}, {7, 50}, {5, 0}, {1, 0}};
    for (const auto& [band, level] : levels) {
        compressor->SetParam(kParamBandNumber, band);
        EXPECT_EQ(compressor->LzLevel(), level) << band;
    }
    // The band number is still 1 from the loop, which gave level 0, so the 100 comes from the
    // resolution.
    compressor->SetParam(kParamResolution, 1200);
    EXPECT_EQ(compressor->LzLevel(), 100);
    // Back to 600 first, so that the next 100 can be put down to the band count of 0, which leaves
    // the place in the page undefined.
    compressor->SetParam(kParamResolution, 600);
    compressor->SetParam(kParamBandCount, 0);
    EXPECT_EQ(compressor->LzLevel(), 100);
}

TEST(BufferedCompressorTest, PageOfBandsDecodesBandByBand) {
    // The parameters as the ORBX filter sets them before each band; bands at
    // level 0 reuse the distances of the band before.
    for (const int32_t scheme : {kSchemeLZOffsets, kSchemeLZW12, kSchemeAutoLZ}) {
        // The compressor lives for the whole page because distances pass from one band to the
        // next; a new one for each band would not exercise that.
        auto compressor = Make(scheme);
        ASSERT_TRUE(compressor->Init(4960, 1280, 0));
        for (int32_t number = 0; number < 10; ++number) {
            // Text, halftone and white bands alternate, so distances kept from one band meet quite
            // different content in the next. Each band must still decode without the others.
            const auto band = number % 3 == 0   ? testing::TextLikeBand(620, 128, number)
                              : number % 3 == 1 ? testing::HalftonedBand(620, 128, number)
                                                : testing::SolidBand(620 * 128, 0xFF);
            compressor->SetParam(kParamBandNumber, number);
            compressor->SetParam(kParamBandCount, 10);
            compressor->SetParam(kParamResolution, 600);
            compressor->SetParam(kParamPreferLzw, 1);
            const int32_t run = compressor->Compress(band.data(), 4960, 128, 620);
            // The automatic scheme resolves to LZW here because the preference is set and the
            // resolution is 600.
            EXPECT_EQ(run, scheme == kSchemeAutoLZ ? kSchemeLZW12 : scheme);
            EXPECT_EQ(Decode(run, *compressor, 620, 128), band) << scheme << " band " << number;
        }
    }
}

TEST(BufferedCompressorTest, BuffersOnlyGrow) {
    auto compressor = Make(kSchemeLZOffsets);
    const auto large = testing::HalftonedBand(620, 100, 1);
    const auto small = testing::HalftonedBand(620, 50, 2);
    compressor->Compress(large.data(), 4960, 100, 620);
    // Taken after the larger band, so the checks after the second Compress show whether a smaller
    // one shrinks or replaces the buffers.
    const int32_t output = compressor->outputCapacity();
    const int32_t work = compressor->workCapacity();
    // The band is 620 x 100 = 62000 bytes, and each buffer adds a fixed reserve to that. Sized
    // afresh, the second band of 31000 bytes would need much less.
    EXPECT_EQ(output, 62000 + 1024);
    EXPECT_EQ(work, 62000 + 67584);
    EXPECT_EQ(compressor->Compress(small.data(), 4960, 50, 620), kSchemeLZOffsets);
    EXPECT_EQ(compressor->outputCapacity(), output);
    EXPECT_EQ(compressor->workCapacity(), work);
    // The buffer still holds bytes of the larger band past the new output, so this also checks
    // that the reported size is the new one.
    EXPECT_EQ(Decode(kSchemeLZOffsets, *compressor, 620, 50), small);
}

TEST(BufferedCompressorTest, BandsTooLargeOrMalformedFailWithEmptyOutput) {
    // A single byte stands behind all the calls that pass a pointer, so the compressor must refuse
    // these bands from their dimensions before it reads any data.
    const uint8_t byte = 0;
    auto compressor = Make(kSchemeAutoLZ);
    // 4 GiB of band: no buffer can be sized for it, and nothing is coded.
    EXPECT_EQ(compressor->Compress(&byte, 65536 * 8, 65536, 65536), kCompressFailed);
    EXPECT_EQ(compressor->GetSize(), 0);
    // A negative line count is an error, unlike a count of 0, which makes a blank band.
    EXPECT_EQ(compressor->Compress(&byte, 8, -1, 1), kCompressFailed);
    EXPECT_EQ(compressor->Compress(nullptr, 8, 4, 1), kCompressFailed);
    auto copier = Make(kSchemeUncompressed);
    // 2^30 lines of 2 bytes make 2^31 bytes, one more than a signed 32-bit size can hold, so the
    // copying scheme must refuse it too.
    EXPECT_EQ(copier->Compress(&byte, 8, 1 << 30, 2), kCompressFailed);
}

TEST(BufferedCompressorTest, ParametersInitAndOutputParts) {
    auto compressor = Make(kSchemeLZW12);
    // Ids 1 to 8 are the valid range; the two calls after the loop test its neighbours on either
    // side.
    for (int32_t id = 1; id <= 8; ++id) {
        EXPECT_TRUE(compressor->SetParam(id, 1)) << id;
    }
    EXPECT_FALSE(compressor->SetParam(0, 1));
    EXPECT_FALSE(compressor->SetParam(9, 1));
    EXPECT_EQ(compressor->GetMode(), 1);
    EXPECT_TRUE(compressor->Init(8, 8, 0));
    EXPECT_TRUE(compressor->Finish());
    // Init reports false for the copying scheme, so a caller cannot treat that result as an error
    // for all schemes.
    EXPECT_FALSE(Make(kSchemeUncompressed)->Init(8, 8, 0));

    const auto band = testing::SolidBand(1000, 7);
    compressor->Compress(band.data(), 1000, 1, 1000);
    // Fetched after Compress, which may allocate or enlarge the buffer and so change its address.
    uint8_t* start = compressor->GetOutput();
    EXPECT_EQ(compressor->GetOutputPart(0, 0), start);
    // Parts divide the capacity and not the coded size: 1000 + 1024 = 2024 bytes in four parts of
    // 506, so part 2 starts at 1012. Valid indexes end at 3, and a part count of 0 gives the start
    // of the buffer.
    EXPECT_EQ(compressor->GetOutputPart(2, 4), start + (2024 / 4) * 2);
    EXPECT_EQ(compressor->GetOutputPart(4, 4), nullptr);
    EXPECT_EQ(compressor->GetOutputPart(-1, 4), nullptr);
    EXPECT_EQ(compressor->GetPlaneSize(0), 0);
    EXPECT_EQ(compressor->GetPlaneSize(4), 0);
    // After Reset the old output no longer counts, as its size is 0.
    EXPECT_TRUE(compressor->Reset());
    EXPECT_EQ(compressor->GetSize(), 0);
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

// Init alone already leaves a complete image in the output. It describes 128 lines although the
// page has 7000, because each band is coded as an image of its own.
TEST(BufferedCompressorJbigTest, InitWritesThePageHeader) {
    auto compressor = Make(kSchemeJBIG);
    ASSERT_TRUE(compressor->Init(100, 7000, 0));
    const auto output = Output(*compressor);
    ASSERT_GE(output.size(), 20u);
    // Width raised to 104, height and stripe 128, no typical prediction.
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + 20),
              (std::vector<uint8_t>{0, 0, 1, 0, 0, 0, 0, 104, 0, 0, 0, 128, 0, 0, 0, 128, 0, 0, 0, 0x40}));
    const auto plane = testing::DecodeJbigWithLibjbig(output);
    ASSERT_TRUE(plane.has_value());
    // 104 pixels make 13 bytes a line, and the decoded plane of the initial image has all its bits
    // set.
    EXPECT_EQ(plane->bytes, std::vector<uint8_t>(13 * 128, 0xFF));
    // The AT variant returns false from Init, so its output has to come from Compress.
    EXPECT_FALSE(Make(kSchemeJBIGAT)->Init(100, 7000, 0));
}

TEST(BufferedCompressorJbigTest, BandsAreWholeImagesEvenWhenTheyOutgrowTheBuffer) {
    struct Case {
        int32_t scheme;
        int32_t noTypicalPrediction;
        int32_t atOffset;
        std::vector<uint8_t> band;
        int32_t bytesPerLine;
    };
    // The cases cover both JBIG schemes, typical prediction on and off, and bands whose code is
    // larger than the band. The code for the single byte 0x5A starts with a 20-byte header, so the
    // buffer must grow or be large enough from the start.
    const Case cases[] = {
        {kSchemeJBIG, 0, 0, testing::HalftonedBand(620, 128, 4), 620},
        {kSchemeJBIG, 1, 0, testing::NoiseBand(50 * 20, 4), 50},  // codes larger than 3/2 of it
        {kSchemeJBIG, 0, 0, {0x5A}, 1},                            // the header alone passes 1 byte
        {kSchemeJBIGAT, 1, 6, testing::HalftonedBand(100, 64, 2), 100},
        {kSchemeJBIGAT, 1, 250, testing::HalftonedBand(100, 64, 3), 100},
    };
    for (const Case& c : cases) {
        auto compressor = Make(c.scheme);
        // Both parameters go in before Compress because they end up in the header of the image it
        // writes. Init is not called, so a band can be coded without it.
        compressor->SetParam(kParamJbigNoTypicalPrediction, c.noTypicalPrediction);
        compressor->SetParam(kParamJbigAtOffset, c.atOffset);
        const int32_t lines = static_cast<int32_t>(c.band.size()) / c.bytesPerLine;
        ASSERT_EQ(compressor->Compress(c.band.data(), c.bytesPerLine * 8, lines, c.bytesPerLine), c.scheme);
        const auto output = Output(*compressor);
        // Guards the two header bytes indexed below.
        ASSERT_GE(output.size(), 20u);
        // Byte 19 holds the option flags; the bit 0x08 is set when typical prediction is in use.
        EXPECT_EQ(output[19], c.noTypicalPrediction ? 0x40 : 0x48);
        // The offset is capped at 127, so 250 is stored as 127 while 6 stays 6. The plain scheme
        // writes 0.
        EXPECT_EQ(output[16], c.scheme == kSchemeJBIGAT ? std::min(c.atOffset, 127) : 0);
        const auto plane = testing::DecodeJbigWithLibjbig(output);
        ASSERT_TRUE(plane.has_value()) << c.bytesPerLine;
        EXPECT_EQ(plane->bytes, c.band);
    }
}

}  // namespace
}  // namespace tvra
