// Bit-run tokens and the automatic choice between them and PackBits.
#include <gtest/gtest.h>

#include <random>

#include "output/compress/band_fixtures.h"
#include "output/compress/bit_codec_decoders.h"
#include "output/compress/bit_run_codec.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/packbits_lines.h"
#include "output/compress/scheme_choice.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// The coded band, or nothing when the coder gave up.
std::optional<Bytes> BitRuns(const Bytes& band, int32_t bytesPerLine, bool complement) {
    // The output has room for more than twice the band, so a failure here points to the coder
    // giving up and not to a lack of space.
    const int32_t lines = static_cast<int32_t>(band.size()) / bytesPerLine;
    Bytes out(2 * band.size() + 8);
    const int32_t size = CompressBitRun(out.data(), static_cast<int32_t>(out.size()), band.data(),
                                        complement ? kBitRunComplement : 0, lines, bytesPerLine);
    if (size < 0) return std::nullopt;
    out.resize(static_cast<size_t>(size));
    return out;
}

// All 128 bits of a line are 1, too long for the 63 bits of a two-byte token. In the second token
// 0x90 holds the line step of 1, and the move stays 0 because both runs start at bit 0.
TEST(BitRunCodecTest, BlankBandGivesOneRunPerLine) {
    // 16 bytes = 128 bits: the 4-byte form; the next line's run has K = 1.
    const Bytes band(16 * 8, 0xFF);
    const auto coded = BitRuns(band, 16, false);
    ASSERT_TRUE(coded);
    EXPECT_EQ(Bytes(coded->begin(), coded->begin() + 8), (Bytes{0x80, 0x00, 0x80, 0x80, 0x80, 0x00, 0x90, 0x80}));
    EXPECT_EQ(testing::DecodeBitRuns(*coded, 16, 8, false), band);
}

// Pins the exact bytes of each token form, then decodes the whole stream, which also covers the
// end token and fill that the expected bytes leave out.
TEST(BitRunCodecTest, WorkedTokens) {
    struct Case {
        const char* name;
        Bytes band;
        int32_t bytesPerLine;
        bool complement;
        Bytes expected;  // before the end token and fill
    };
    // The bands are mostly zeros so that a few tokens cost less than the raw bytes; the coder
    // gives up on bands where it gains nothing.
    Bytes alternating(64 * 8, 0x00);
    // 0x55 has its 1 bits at 1, 3, 5 and 7, so the first token moves by 1 and the later ones by 2.
    alternating[0] = alternating[1] = 0x55;
    Bytes afterThreeEmpty(5 * 8, 0x00);
    afterThreeEmpty[0] = 0x80;
    // The four-byte form holds at most three line ends, so four force the six-byte form. Its move
    // is 4 x 64 + 16 = 272, written 0x0110.
    afterThreeEmpty[4 * 8 + 2] = 0xF0;  // bits 16 to 19 on line 4: K = 4
    Bytes farApart(2 * 1100, 0x00);
    farApart[0] = 0x80;
    // A line has 8800 bits, so the combined move is 8800 + 8799 = 17599, which the expected bytes
    // split into high and low parts. The complemented case that follows codes the four 0 bits at 8
    // to 11 as 0x04 0x08.
    farApart[1100 + 1099] = 0x01;  // a line on, 8799 bits further right
    const Case cases[] = {
        // One single-pixel run every 2 bits: dx = 2 after the first.
        {"alternating bits", alternating, 64, false,
         {0x01, 0x01, 0x01, 0x02, 0x01, 0x02, 0x01, 0x02}},
        {"run after three empty lines", afterThreeEmpty, 8, false,
         {0x01, 0x00, 0xC0, 0x00, 0x01, 0x10, 0xC0, 0x04}},
        {"start moved by more than 8191", farApart, 1100, false,
         {0x01, 0x00, 0xC0, 0x00, (8800 + 8799) / 256, (8800 + 8799) % 256, 0xC0, 0x01}},
        {"complemented", Bytes{0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 8, true, {0x04, 0x08}},
    };
    for (const Case& c : cases) {
        const auto coded = BitRuns(c.band, c.bytesPerLine, c.complement);
        ASSERT_TRUE(coded) << c.name;
        ASSERT_GE(coded->size(), c.expected.size()) << c.name;
        EXPECT_EQ(Bytes(coded->begin(), coded->begin() + static_cast<long>(c.expected.size())), c.expected) << c.name;
        const int32_t lines = static_cast<int32_t>(c.band.size()) / c.bytesPerLine;
        EXPECT_EQ(testing::DecodeBitRuns(*coded, c.bytesPerLine, lines, c.complement), c.band) << c.name;
    }
}

TEST(BitRunCodecTest, RunReachingTheLineEndIsClosedThere) {
    // The four 1 bits are neighbours in memory but lie on two lines of 16 bits, so they make two
    // runs. Two tokens, the end token and fill take 8 bytes against the 4 of the band.
    const Bytes band = {0x00, 0x03, 0xC0, 0x00};  // bits 14, 15 and then 16, 17
    const auto coded = BitRuns(band, 2, false);
    // Too small a band to gain: the coder gives up at the end.
    EXPECT_FALSE(coded);
    Bytes wide(2 * 16, 0x00);
    // The same pattern on 128-bit lines: the first run starts at 126, which still fits a signed
    // byte, and the second moves back by 126 to bit 0 of the next line, hence 0x82.
    wide[15] = 0x03;
    wide[16] = 0xC0;
    const auto wideCoded = BitRuns(wide, 16, false);
    ASSERT_TRUE(wideCoded);
    EXPECT_EQ(Bytes(wideCoded->begin(), wideCoded->begin() + 4), (Bytes{0x02, 126, 0x42, 0x82}));
    EXPECT_EQ(testing::DecodeBitRuns(*wideCoded, 16, 2, false), wide);
}

TEST(BitRunCodecTest, GivesUpWhereItCannotGain) {
    // No runs in the complement: 4 bytes, more than a band of 4 bytes.
    EXPECT_FALSE(BitRuns(Bytes(4, 0xFF), 4, true));
    // The end token and two bytes of fill make 4 bytes, which is a gain on a band of 8.
    EXPECT_TRUE(BitRuns(Bytes(8, 0xFF), 8, true));
    // Noise costs more than its raw bytes within five lines.
    EXPECT_FALSE(BitRuns(testing::NoiseBand(40 * 10, 4), 40, false));
    // Lines the 16-bit positions cannot hold, and runs too long for a token.
    EXPECT_FALSE(BitRuns(Bytes(8192 * 2, 0x00), 8192, false));
    // A line of 2100 bytes is one run of 16800 bits, more than the 16383 that the widest run field
    // holds. The blank lines in the check before have 65536 bits each, one more than 16-bit
    // positions can number.
    EXPECT_FALSE(BitRuns(Bytes(2100 * 4, 0xFF), 2100, false));
    // An output too small for the tokens.
    const Bytes band = testing::HalftonedBand(100, 16, 2);
    // The band has 1600 bytes, so this buffer is far too small, and the coder must report that
    // with -1.
    Bytes out(16);
    EXPECT_EQ(CompressBitRun(out.data(), 16, band.data(), 0, 16, 100), -1);
}

// The measuring mode gets a null output and no capacity, yet must return the size that writing
// produces, including -1 where the coder gives up. The choice between schemes depends on this
// agreement.
TEST(BitRunCodecTest, MeasuringGivesWhatWritingWritesAndBandsReadBack) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 300; ++trial) {
        // Lines go up to 600 bytes, or 4800 bits. A blank line that long exceeds the 4095-bit run
        // of the four-byte form, so the uncomplemented pass can reach the six-byte one.
        const int32_t bytesPerLine = 1 + static_cast<int32_t>(random() % 600);
        const int32_t lines = 1 + static_cast<int32_t>(random() % 12);
        Bytes band(static_cast<size_t>(bytesPerLine) * lines, 0xFF);
        // Sparse dots and strokes at random places, some lines left empty.
        const uint32_t marks = random() % 40;
        for (uint32_t m = 0; m < marks; ++m) {
            const size_t at = random() % band.size();
            const size_t length = 1 + random() % (random() % 4 == 0 ? 300 : 3);
            // Marks are clipped at the end of the band but not at line ends, so longer ones spill
            // into the next line and test how runs are split there.
            for (size_t k = at; k < std::min(band.size(), at + length); ++k) {
                band[k] = static_cast<uint8_t>(random() % 2 ? 0x00 : random());
            }
        }
        // The same band is coded for its 0 bits and then for its 1 bits; on mostly white bands
        // these give very different runs.
        for (const bool complement : {true, false}) {
            const int32_t mode = complement ? kBitRunComplement : 0;
            const int32_t measured =
                CompressBitRun(nullptr, 0, band.data(), mode | kBitRunMeasure, lines, bytesPerLine);
            const auto coded = BitRuns(band, bytesPerLine, complement);
            // A mismatch stops the test at once, and the trial number leads back to the band
            // because the seed is fixed.
            ASSERT_EQ(measured, coded ? static_cast<int32_t>(coded->size()) : -1) << trial;
            if (coded) {
                EXPECT_EQ(coded->size() % 4, 0u);
                ASSERT_EQ(testing::DecodeBitRuns(*coded, bytesPerLine, lines, complement), band) << trial;
            }
        }
    }
}

// Returns just the size; with a null output nothing is written. A negative result means that the
// coder gave up, and callers must allow for it.
int32_t Measure(const Bytes& band, int32_t bytesPerLine, bool extended) {
    const int32_t lines = static_cast<int32_t>(band.size()) / bytesPerLine;
    return (extended ? CompressPackBitsExtLines : CompressPackBitsLines)(nullptr, 0, lines, band.data(),
                                                                          bytesPerLine, kPackBitsMeasure);
}

// The choice is blank when there is no ink, and which bit value is ink depends on the scheme: 0
// bits for inverted runs, 1 bits for the other two. The same all-ones band is therefore blank in
// one case and coded in others.
TEST(SchemeChoiceTest, ChoosesTheSmallerTrialAndReportsOnlyInklessBandsBlank) {
    const Bytes blank(64 * 16, 0xFF);
    const Bytes zeros(64 * 16, 0x00);  // no 1 bits: no ink where ink is the 1 bits
    Bytes dot = blank;
    dot[300] = 0x7F;  // a single dot: one short run
    // A line of 64 zero bits just misses the two-byte token, so two runs with end and fill cost 12
    // bytes. Extended PackBits needs two bytes a line, 4 in all, and wins.
    const Bytes solid(8 * 2, 0x00);  // a narrow solid band
    const Bytes noise = testing::NoiseBand(64 * 16, 9);
    const Bytes halftoned = testing::HalftonedBand(64, 16, 3);
    struct Case {
        const char* name;
        int32_t scheme;
        // A reference, so the bands above must outlive the table.
        const Bytes& band;
        int32_t bytesPerLine;
        int32_t expected;
    };
    const Case cases[] = {
        {"no ink, inverted runs", kSchemeAutoExtOrInvRun, blank, 64, kSchemeBlank},
        {"no ink, plain runs", kSchemeAutoExtOrRun, zeros, 64, kSchemeBlank},
        {"no ink, line PackBits", kSchemeAutoLineOrRun, zeros, 64, kSchemeBlank},
        {"all 1 bits are ink for plain runs", kSchemeAutoExtOrRun, blank, 64, kSchemePackBitsExt},
        {"all 1 bits are ink for line PackBits", kSchemeAutoLineOrRun, blank, 64, kSchemePackBitsLine},
        {"one dot is ink", kSchemeAutoExtOrInvRun, dot, 64, kSchemeBitRunInverted},
        {"narrow solid band is ink", kSchemeAutoExtOrInvRun, solid, 8, kSchemePackBitsExt},
        {"noise goes raw", kSchemeAutoLineOrRun, noise, 64, kSchemeUncompressed},
        {"noise goes raw, inverted", kSchemeAutoExtOrInvRun, noise, 64, kSchemeUncompressed},
        {"not automatic", kSchemePackBitsLine, halftoned, 64, kSchemeUncompressed},
    };
    for (const Case& c : cases) {
        const int32_t lines = static_cast<int32_t>(c.band.size()) / c.bytesPerLine;
        EXPECT_EQ(ChooseScheme(c.scheme, c.band.data(), lines, c.bytesPerLine), c.expected) << c.name;
    }
}

TEST(SchemeChoiceTest, FollowsTheMeasuredSizes) {
    // Over many bands, the choice is the smaller of the two measured sizes
    // (ties to the bit-run scheme), raw when neither is below the band.
    std::mt19937 random(3);
    // Odd trials use halftones and even ones white bands. Up to five bytes are then overwritten,
    // so bands from blank to busy come up, many of them small enough for the two sizes to lie
    // close together.
    for (int trial = 0; trial < 200; ++trial) {
        const int32_t bytesPerLine = 1 + static_cast<int32_t>(random() % 120);
        const int32_t lines = 1 + static_cast<int32_t>(random() % 6);
        Bytes band = trial % 2 ? testing::HalftonedBand(bytesPerLine, lines, trial)
                               : Bytes(static_cast<size_t>(bytesPerLine) * lines, 0xFF);
        for (uint32_t m = random() % 6; m > 0; --m) band[random() % band.size()] = static_cast<uint8_t>(random());
        const int64_t size = static_cast<int64_t>(band.size());
        for (const int32_t scheme : {kSchemeAutoExtOrInvRun, kSchemeAutoExtOrRun, kSchemeAutoLineOrRun}) {
            const bool inverted = scheme == kSchemeAutoExtOrInvRun;
            // The cast turns the -1 of a coder that gave up into the largest 32-bit value, which
            // loses to a real size. If both give up, t1 >= t2 holds, but t2 is not below the band
            // size and the result is raw.
            const auto t1 = static_cast<uint32_t>(Measure(band, bytesPerLine, scheme != kSchemeAutoLineOrRun));
            const auto t2 = static_cast<uint32_t>(CompressBitRun(
                nullptr, 0, band.data(), kBitRunMeasure | (inverted ? kBitRunComplement : 0), lines, bytesPerLine));
            int32_t expected;
            // Comes before the sizes, because a band without runs still has a measured size and
            // could otherwise be taken for an ordinary bit-run band.
            if (band == Bytes(band.size(), inverted ? 0xFF : 0x00)) {
                expected = kSchemeBlank;
            } else if (t1 >= t2) {
                expected = t2 < size ? (inverted ? kSchemeBitRunInverted : kSchemeBitRun) : kSchemeUncompressed;
            } else {
                expected = t1 < size ? (scheme == kSchemeAutoLineOrRun ? kSchemePackBitsLine : kSchemePackBitsExt)
                                     : kSchemeUncompressed;
            }
            ASSERT_EQ(ChooseScheme(scheme, band.data(), lines, bytesPerLine), expected) << trial << " " << scheme;
        }
    }
}

}  // namespace
}  // namespace tvra
