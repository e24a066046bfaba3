// The run-length band coders: worked bytes, round trips through libtiff and
// the format decoders, and measuring against writing.
#include <gtest/gtest.h>

#include <random>

#include "output/compress/band_fixtures.h"
#include "output/compress/bit_codec_decoders.h"
#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/delta_row.h"
#include "output/compress/packbits_lines.h"
#include "output/compress/packbits_padded.h"

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

// Codes a band line by line into a buffer as large as the bound allows, then cuts it to the length
// the coder returns. A refusal fails the expectation and yields an empty result, because the
// negative size is clamped to 0 before it is converted to size_t.
Bytes PackBitsLines(const Bytes& band, int32_t bytesPerLine, bool extended) {
    // A line length of 0 would divide by zero, so it counts as no lines at all.
    const int32_t lines = bytesPerLine == 0 ? 0 : static_cast<int32_t>(band.size()) / bytesPerLine;
    Bytes out(static_cast<size_t>(PackBitsLinesBound(lines, bytesPerLine)));
    const int32_t size = extended
        ? CompressPackBitsExtLines(out.data(), static_cast<int32_t>(out.size()), lines, band.data(), bytesPerLine, 0)
        : CompressPackBitsLines(out.data(), static_cast<int32_t>(out.size()), lines, band.data(), bytesPerLine, 0);
    EXPECT_GE(size, 0);
    out.resize(static_cast<size_t>(std::max(size, 0)));
    return out;
}

Bytes Repeat(size_t count, uint8_t value) { return Bytes(count, value); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PackBitsLinesTest, WorkedLines) {
    const uint8_t A = 0xA1, B = 0xB2, C = 0xC3, D = 0xD4;
    struct Case {
        const char* name;
        Bytes line;
        bool extended;
        Bytes expected;  // before the padding
    };
    // A TIFF repeat head is 257 minus the count: 0x81 stands for 128, so 129 equal bytes leave one
    // over as the literal 0x00, 7. The short extended head is 129 minus the count, 0x40 for 65.
    // From 66 on, two bytes hold 65537 minus the count: 0xFFBF for 66, 0xFED5 for 300. A pair with
    // more literal bytes after it stays in the literal, but a pair that ends the line, or has just
    // one byte after it, becomes a repeat.
    const Case cases[] = {
        {"one byte", {0x42}, false, {0x00, 0x42}},
        {"129 equal, TIFF", Repeat(129, 7), false, {0x81, 7, 0x00, 7}},
        {"300 equal, extended", Repeat(300, 7), true, {0xFE, 0xD5, 7}},
        {"literal then three", {A, B, C, C, C}, false, {0x01, A, B, 0xFE, C}},
        {"literal then a final pair", {A, B, C, D, D}, false, {0x02, A, B, C, 0xFF, D}},
        {"pairs stay inside", {A, B, B, C, C, D, A, B}, false, {0x07, A, B, B, C, C, D, A, B}},
        {"a pair at the scan's end", {A, B, B, C, C, D}, false, {0x02, A, B, B, 0xFF, C, 0x00, D}},
        {"extended short repeat", Repeat(65, 9), true, {0x40, 9}},
        {"extended long repeat", Repeat(66, 9), true, {0xFF, 0xBF, 9}},
    };
    for (const Case& c : cases) {
        Bytes expected = c.expected;
        // Rounds up to a multiple of 4 with zeros, so 2 coded bytes become 4, and 4 stay as they
        // are.
        expected.resize((expected.size() + 3) / 4 * 4, 0);
        EXPECT_EQ(PackBitsLines(c.line, static_cast<int32_t>(c.line.size()), c.extended), expected) << c.name;
    }
    // Literals past 64 bytes take the 2-byte head of the extended format;
    // TIFF literals stop at 128 bytes.
    Bytes ramp(200);
    // No two neighbours are equal, so neither format finds a repeat and the whole line has to go
    // out as literals.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    const Bytes extended = PackBitsLines(ramp, 200, true);
    // The two head bytes hold the count less one with the top bit set: 0x80, 199 for 200 bytes.
    // Head and data make 202 bytes, which the padding brings to 204.
    EXPECT_EQ(extended[0], 0x80);
    EXPECT_EQ(extended[1], 199);
    EXPECT_EQ(extended.size(), 204u);
    const Bytes tiff = PackBitsLines(ramp, 200, false);
    // The first literal takes 128 bytes behind the head 127, so the second head sits at 1 + 128 =
    // 129 and holds 71 for the remaining 72. That is again 202 bytes before padding.
    EXPECT_EQ(tiff[0], 127);
    EXPECT_EQ(tiff[129], 71);
    EXPECT_EQ(tiff.size(), 204u);
}

TEST(PackBitsLinesTest, PadsTheBandToFourOnlyWhenNeeded) {
    // Two lines of 2 + 2 coded bytes: already a multiple of 4.
    EXPECT_EQ(PackBitsLines({5, 5, 6, 6}, 2, false), (Bytes{0xFF, 5, 0xFF, 6}));
    // The head 0x7E is 129 - 3, and the two coded bytes get two zeros. The padding follows the
    // whole band, not each line.
    EXPECT_EQ(PackBitsLines({5, 5, 5}, 3, true), (Bytes{0x7E, 5, 0, 0}));
}

// Bands of the kinds a page holds, with lines that are not multiples of 8
// and lines of one and two bytes.
std::vector<std::pair<std::string, std::pair<Bytes, int32_t>>> FixtureBands() {
    // Each entry is a name, the band and its bytes per line. The band size must be a whole
    // multiple of the line length, because the tests derive the line count by dividing.
    std::vector<std::pair<std::string, std::pair<Bytes, int32_t>>> bands;
    bands.push_back({"noise", {testing::NoiseBand(37 * 21, 1), 37}});
    bands.push_back({"blank", {testing::SolidBand(40 * 16, 0xFF), 40}});
    bands.push_back({"solid", {testing::SolidBand(40 * 16, 0x00), 40}});
    bands.push_back({"halftoned", {testing::HalftonedBand(620, 64, 5), 620}});
    bands.push_back({"one byte", {{0x5A}, 1}});
    bands.push_back({"two bytes", {{0x00, 0xFF}, 2}});
    bands.push_back({"two-byte lines", {testing::NoiseBand(2 * 9, 3), 2}});
    Bytes sparse = testing::SolidBand(300 * 12, 0xFF);
    // A step of 97 does not divide the line length of 300, so the dots move from line to line: 0,
    // 97, 194 and 291 in the first, 88 in the second.
    for (size_t i = 0; i < sparse.size(); i += 97) sparse[i] = 0xEF;
    bands.push_back({"sparse dots", {sparse, 300}});
    return bands;
}

TEST(PackBitsLinesTest, TiffPackBitsReadsBackThroughLibtiff) {
    for (const auto& [name, fixture] : FixtureBands()) {
        const auto& [band, bytesPerLine] = fixture;
        const int32_t lines = static_cast<int32_t>(band.size()) / bytesPerLine;
        // Both formats must restore the band exactly. The decoders get the line length and line
        // count, so the padding after the last line does not show up in the result.
        EXPECT_EQ(testing::DecodePackBitsWithTiff(PackBitsLines(band, bytesPerLine, false), bytesPerLine, lines),
                  band) << name;
        EXPECT_EQ(testing::DecodePackBitsExtLines(PackBitsLines(band, bytesPerLine, true), bytesPerLine, lines),
                  band) << name;
    }
}

TEST(PackBitsLinesTest, MeasuringGivesWhatWritingWrites) {
    // The fixed seed gives the generator the same number sequence on each run, which makes a
    // failing trial number useful.
    std::mt19937 random(11);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t bytesPerLine = 1 + static_cast<int32_t>(random() % 300);
        const int32_t lines = 1 + static_cast<int32_t>(random() % 4);
        // Runs of random lengths over a few values, so that every token
        // kind and every literal end occurs.
        Bytes band(static_cast<size_t>(bytesPerLine) * lines);
        // The inner loop advances i and clips the last run at the band's end. Runs are laid over
        // the band without regard to lines, so one may continue into the next line.
        for (size_t i = 0; i < band.size();) {
            // About a third of the runs may reach 200 bytes, past the 128 limit of a TIFF token
            // and the 65 of a short extended repeat. The others are 1 to 4 bytes long, around the
            // point where a repeat starts to pay.
            const size_t run = 1 + random() % (random() % 3 == 0 ? 200 : 4);
            const auto value = static_cast<uint8_t>(random() % 3);
            for (size_t k = 0; k < run && i < band.size(); ++k) band[i++] = value;
        }
        for (const bool extended : {false, true}) {
            const auto measure = extended ? CompressPackBitsExtLines : CompressPackBitsLines;
            const Bytes written = PackBitsLines(band, bytesPerLine, extended);
            // Measuring takes no buffer and no capacity. It must return the padded length, since
            // that is what writing returned.
            EXPECT_EQ(measure(nullptr, 0, lines, band.data(), bytesPerLine, kPackBitsMeasure),
                      static_cast<int32_t>(written.size())) << trial;
            EXPECT_LE(static_cast<int64_t>(written.size()), PackBitsLinesBound(lines, bytesPerLine));
            const auto decoded = extended ? testing::DecodePackBitsExtLines(written, bytesPerLine, lines)
                                          : testing::DecodePackBitsWithTiff(written, bytesPerLine, lines);
            ASSERT_EQ(decoded, band) << trial << " " << extended;
        }
    }
}

TEST(PackBitsLinesTest, RefusesAnOutputTooSmall) {
    // Noise hardly compresses, so 64 bytes of it cannot fit into 30.
    const Bytes band = testing::NoiseBand(64, 2);
    Bytes out(30);
    EXPECT_EQ(CompressPackBitsLines(out.data(), 30, 1, band.data(), 64, 0), -1);
    // Without the measure flag a null output of capacity 0 is an output too small, not a request
    // for the size.
    EXPECT_EQ(CompressPackBitsExtLines(nullptr, 0, 1, band.data(), 64, 0), -1);
}

// The counterpart of PackBitsLines for the coder that takes the band as one stretch without lines.
// Here the input comes before the output in the argument list.
Bytes Padded(const Bytes& data) {
    Bytes out(static_cast<size_t>(PackBitsPaddedBound(static_cast<int64_t>(data.size()))));
    const int32_t size = CompressPackBitsPadded(data.data(), static_cast<int32_t>(data.size()), out.data(),
                                                static_cast<int32_t>(out.size()));
    EXPECT_GE(size, 0);
    out.resize(static_cast<size_t>(std::max(size, 0)));
    return out;
}

TEST(PackBitsPaddedTest, WorkedBands) {
    // Unlike in the line coder, the closing pair 4, 4 stays in the literal. The band already has 8
    // bytes, so no padding token follows.
    EXPECT_EQ(Padded({1, 1, 1, 2, 3, 3, 4, 4}), (Bytes{0xFE, 1, 0x04, 2, 3, 3, 4, 4}));
    // This coder pads the decoded data to a multiple of 4, with a token of its own. 130 zeros give
    // a repeat of 128 and a literal of 2, then 0xFF, 0 adds the two zeros up to 132. In the next
    // two cases 0xFE, 0x00 adds three zeros to one byte, and 0x00, 0x00 adds one to three.
    EXPECT_EQ(Padded(Repeat(130, 0)), (Bytes{0x81, 0, 0x01, 0, 0, 0xFF, 0}));
    EXPECT_EQ(Padded({0x55}), (Bytes{0x00, 0x55, 0xFE, 0x00}));
    EXPECT_EQ(Padded({7, 8, 9}), (Bytes{0x02, 7, 8, 9, 0x00, 0x00}));
    EXPECT_EQ(Padded({}), Bytes{});
}

TEST(PackBitsPaddedTest, ReadsBackThroughLibtiffAndStaysWithinItsBound) {
    std::vector<Bytes> bands;
    for (const auto& [name, fixture] : FixtureBands()) bands.push_back(fixture.first);
    Bytes literals(1000);
    // Neighbours differ by 7 modulo 256, so the band has no repeats and needs several full
    // literals.
    for (size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<uint8_t>(i * 7);
    bands.push_back(literals);
    bands.push_back(Join({Repeat(300, 1), {2, 3}, Repeat(129, 4), {5}}));
    for (const Bytes& band : bands) {
        const Bytes coded = Padded(band);
        EXPECT_LE(static_cast<int64_t>(coded.size()), PackBitsPaddedBound(static_cast<int64_t>(band.size())));
        Bytes expected = band;
        // The decoded result includes the padding zeros, so the expected band is extended the same
        // way.
        expected.resize((band.size() + 3) / 4 * 4, 0);
        EXPECT_EQ(testing::DecodePackBitsPadded(coded), expected);
        // The coder knows no lines, so libtiff reads the whole padded band as a single line.
        EXPECT_EQ(testing::DecodePackBitsWithTiff(coded, static_cast<int32_t>(expected.size()), 1), expected);
    }
}

// The seed is the row above the first one. It is both input and output: the coder leaves the last
// row of the band in it, ready for the next band.
Bytes DeltaRows(const Bytes& band, int32_t rowBytes, Bytes& seed) {
    Bytes out(static_cast<size_t>(DeltaRowBound(static_cast<int64_t>(band.size()), rowBytes)));
    const int32_t size = CompressDeltaRow(out.data(), static_cast<int32_t>(out.size()),
                                          static_cast<int32_t>(band.size()), band.data(), rowBytes, seed.data());
    EXPECT_GE(size, 0);
    out.resize(static_cast<size_t>(std::max(size, 0)));
    return out;
}

TEST(DeltaRowTest, WorkedRows) {
    Bytes seed(4, 0);
    // Each row starts with its coded length in two bytes, low byte first. The first row equals the
    // seed and has length 0. The second has a command and one data byte: 0x01 has count less one
    // in the top three bits, here 0, and the offset 1 in the low five.
    EXPECT_EQ(DeltaRows({0, 0, 0, 0, 0, 5, 0, 0}, 4, seed), (Bytes{0, 0, 2, 0, 0x01, 5}));
    EXPECT_EQ(seed, (Bytes{0, 5, 0, 0}));

    Bytes row(64, 0);
    row[40] = 9;
    Bytes seed64(64, 0);
    // An offset of 31 or more fills the low five bits and continues in the next byte: 31 + 9 = 40.
    EXPECT_EQ(DeltaRows(row, 64, seed64), (Bytes{3, 0, 0x1F, 9, 9}));

    Bytes changed(20, 1);
    Bytes seed20(20, 0);
    const Bytes coded = DeltaRows(changed, 20, seed20);
    // A command replaces at most 8 bytes, so 20 changed bytes split into 8, 8 and 4. With one
    // command byte each that is 9 + 9 + 5 = 23 after the length. The heads 0xE0 and 0x60 carry 7
    // and 3, with offset 0 because each follows directly on the one before.
    ASSERT_EQ(coded.size(), 2u + 9 + 9 + 5);
    EXPECT_EQ(coded[0], 23);
    EXPECT_EQ(coded[2], 0xE0);
    EXPECT_EQ(coded[11], 0xE0);
    EXPECT_EQ(coded[20], 0x60);

    // A long unchanged stretch: extension bytes 255 and the rest.
    Bytes wide(600, 0);
    wide[31 + 255 + 4] = 1;
    Bytes seedWide(600, 0);
    EXPECT_EQ(DeltaRows(wide, 600, seedWide), (Bytes{4, 0, 0x1F, 255, 4, 1}));
}

TEST(DeltaRowTest, RefusesABandThatIsNotWholeRows) {
    Bytes seed(4, 3);
    Bytes band(10, 1);
    Bytes out(64, 0xAA);
    // 10 bytes are two and a half rows of 4. The refusal has to come before the first write, so
    // that both the seed and the output stay as they were.
    EXPECT_EQ(CompressDeltaRow(out.data(), 64, 10, band.data(), 4, seed.data()), -1);
    EXPECT_EQ(seed, Bytes(4, 3));
    EXPECT_EQ(out, Bytes(64, 0xAA));
}

TEST(DeltaRowTest, RoundTripsWithinItsBound) {
    for (const auto& [name, fixture] : FixtureBands()) {
        const auto& [band, rowBytes] = fixture;
        const int32_t rows = static_cast<int32_t>(band.size()) / rowBytes;
        // The decoder call takes no seed, and a row equal to the seed codes as nothing, so coding
        // has to start from a row of zeros.
        Bytes seed(static_cast<size_t>(rowBytes), 0);
        const Bytes coded = DeltaRows(band, rowBytes, seed);
        EXPECT_EQ(testing::DecodeDeltaRows(coded, rowBytes, rows), band) << name;
    }
    // The worst case: every byte differs from the row above.
    Bytes alternating(5 * 62);
    // Rows alternate between 0xFF and 0x00, starting with 0xFF against the zero seed. Each row of
    // 62 takes 2 length bytes, 8 commands and 62 data bytes, 72 in all.
    for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = (i / 62) % 2 ? 0x00 : 0xFF;
    Bytes seed(62, 0);
    const Bytes coded = DeltaRows(alternating, 62, seed);
    EXPECT_LE(static_cast<int64_t>(coded.size()), DeltaRowBound(5 * 62, 62));
    EXPECT_EQ(testing::DecodeDeltaRows(coded, 62, 5), alternating);
}

}  // namespace
}  // namespace tvra
