/*
 * Checks the run-length encoding of gray and RGB lines against literal bytes and against the two
 * size functions. Encode allocates PwgEncodedBound bytes, encodes tightly packed lines and cuts
 * the buffer to the length written back, so comparisons cover the exact output. A record opens
 * with its line count minus one. Then a control byte c up to 0x7F repeats the next pixel c + 1
 * times, and one from 0x81 up precedes 257 - c literal pixels.
 */
#include "output/filters/pwg_line_encoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvra {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& source, int32_t pixels, int32_t lines, bool rgb) {
    Bytes out(PwgEncodedBound(pixels, rgb ? 3 : 1, lines));
    size_t length = 0;
    const size_t stride = static_cast<size_t>(pixels) * (rgb ? 3 : 1);
    const bool ok = (rgb ? EncodePwgRgb : EncodePwgGray)(out.data(), out.size(), source.data(),
                                                         pixels, stride, lines, &length);
    EXPECT_TRUE(ok);
    out.resize(length);
    return out;
}

// The parentheses select the count constructor; braces would select the initializer-list one.
Bytes Repeat(size_t n, uint8_t value) { return Bytes(n, value); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PwgLineEncoderTest, GroupsOfOneGrayLine) {
    struct Case {
        Bytes line;
        Bytes expected;
    };
    Bytes alternating;
    for (int i = 0; i < 130; ++i) alternating.push_back(i % 2 ? 0xFF : 0x00);
    // In the first row 0xFE takes 257 - 254 = 3 literals: 2, 3 and the first 4. That leaves a run
    // of two 4s (0x01) and a lone 5 (0x00). The 300 nines split into 128 + 128 + 44, hence 0x2B.
    const Case cases[] = {
        {{1, 1, 1, 2, 3, 4, 4, 4, 5}, {0x00, 0x02, 0x01, 0xFE, 0x02, 0x03, 0x04, 0x01, 0x04, 0x00, 0x05}},
        {{1, 2, 2, 3}, {0x00, 0xFF, 0x01, 0x02, 0xFF, 0x02, 0x03}},
        {Repeat(300, 9), {0x00, 0x7F, 0x09, 0x7F, 0x09, 0x2B, 0x09}},
        {{7}, {0x00, 0x00, 0x07}},
        // Literal groups hold at most 128 pixels.
        {alternating, Cat({{0x00, 0x81}, Bytes(alternating.begin(), alternating.begin() + 128),
                           {0xFF, 0x00, 0xFF}})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.line, static_cast<int32_t>(c.line.size()), 1, false), c.expected);
    }
}

TEST(PwgLineEncoderTest, EqualLinesShareARecordOfUpTo256Lines) {
    const Bytes white = {0x7F, 0xFF, 0x7F, 0xFF, 0x2B, 0xFF};
    // Here {4} is one byte of value 4, not four bytes: five equal lines, less one.
    EXPECT_EQ(Encode(Repeat(300 * 5, 0xFF), 300, 5, false), Cat({{4}, white}));
    EXPECT_EQ(Encode(Repeat(300 * 256, 0xFF), 300, 256, false), Cat({{255}, white}));
    EXPECT_EQ(Encode(Repeat(300 * 300, 0xFF), 300, 300, false),
              Cat({{255}, white, {43}, white}));

    // A different line in between starts a new record.
    Bytes lines = Cat({Repeat(4, 1), Repeat(4, 1), Repeat(4, 2), Repeat(4, 1)});
    EXPECT_EQ(Encode(lines, 4, 4, false),
              (Bytes{0x01, 0x03, 0x01, 0x00, 0x03, 0x02, 0x00, 0x03, 0x01}));
}

TEST(PwgLineEncoderTest, RgbPixelsAreThreeBytes) {
    // Runs compare whole pixels, so 9, 9, 9 is a single pixel and goes into the literal group.
    const Bytes line = {1, 2, 3, 1, 2, 3, 9, 9, 9, 1, 2, 4};
    EXPECT_EQ(Encode(line, 4, 1, true),
              (Bytes{0x00, 0x01, 1, 2, 3, 0xFF, 9, 9, 9, 1, 2, 4}));
}

TEST(PwgLineEncoderTest, RefusesOutputThatDoesNotFit) {
    // Four distinct pixels need six bytes: the line count, a control byte and four literals.
    const Bytes line = {1, 2, 3, 4};
    Bytes out(4);
    size_t length = 0;
    EXPECT_FALSE(EncodePwgGray(out.data(), out.size(), line.data(), 4, 4, 1, &length));
    EXPECT_EQ(length, 0u);
}

// Pairs split by the literal rule (a b b c c ...) give groups of two pixels,
// the most control bytes a line can take: the bound is met exactly, for
// every pixel size and across the 128-pixel group limit.
TEST(PwgLineEncoderTest, WorstCaseMeetsTheBound) {
    for (const bool rgb : {false, true}) {
        const int32_t pixelBytes = rgb ? 3 : 1;
        for (const int32_t pixels : {1, 2, 3, 128, 129, 300}) {
            Bytes line;
            // The expression yields 0, 1, 1, 0, 0, 1, ..., so one pixel stands alone before the
            // pairs. Three gray pixels a b b become 0xFF a b, 0x00 b: with the line count, six
            // bytes.
            for (int32_t i = 0; i < pixels; ++i) line.insert(line.end(), pixelBytes, (i + 1) / 2 % 2 ? 0x10 : 0x20);
            Bytes lines = Cat({line, Bytes(line.size(), 7)});  // a second line, of one value
            const Bytes encoded = Encode(lines, pixels, 2, rgb);
            EXPECT_EQ(encoded.size(), PwgEncodedBound(pixels, pixelBytes, 1) +
                                          PwgBlankLinesBytes(pixels, pixelBytes, 1))
                << pixels << (rgb ? " RGB" : " gray");
            Bytes tight(PwgEncodedBound(pixels, pixelBytes, 2));
            size_t length = 0;
            EXPECT_TRUE((rgb ? EncodePwgRgb : EncodePwgGray)(tight.data(), tight.size(), lines.data(), pixels,
                                                             line.size(), 2, &length));
        }
    }
}

// Lines of one value take a record per 256 lines, as the encoder writes them.
TEST(PwgLineEncoderTest, BlankLinesBytesAreWhatTheEncoderWrites) {
    for (const bool rgb : {false, true}) {
        const int32_t pixelBytes = rgb ? 3 : 1;
        for (const int32_t pixels : {1, 127, 128, 129, 2550}) {
            for (const int32_t lines : {1, 256, 257, 600}) {
                const Bytes white(static_cast<size_t>(pixels) * pixelBytes * lines, 0xFF);
                EXPECT_EQ(Encode(white, pixels, lines, rgb).size(), PwgBlankLinesBytes(pixels, pixelBytes, lines))
                    << pixels << " x " << lines << (rgb ? " RGB" : " gray");
            }
        }
    }
    // 2550 pixels make 20 groups of two bytes, 41 with the line count; 3300 lines need 13 records,
    // and 13 * 41 = 533.
    EXPECT_EQ(PwgBlankLinesBytes(2550, 1, 3300), 533u);  // a gray Letter page at 300 dpi
    EXPECT_EQ(PwgBlankLinesBytes(0, 1, 10), 0u);
}

}  // namespace
}  // namespace tvra
