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
    const Bytes line = {1, 2, 3, 1, 2, 3, 9, 9, 9, 1, 2, 4};
    EXPECT_EQ(Encode(line, 4, 1, true),
              (Bytes{0x00, 0x01, 1, 2, 3, 0xFF, 9, 9, 9, 1, 2, 4}));
}

TEST(PwgLineEncoderTest, RefusesOutputThatDoesNotFit) {
    const Bytes line = {1, 2, 3, 4};
    Bytes out(4);
    size_t length = 0;
    EXPECT_FALSE(EncodePwgGray(out.data(), out.size(), line.data(), 4, 4, 1, &length));
    EXPECT_EQ(length, 0u);
}

TEST(PwgLineEncoderTest, WorstCaseStaysWithinTheBound) {
    // A lone pixel before each equal pair costs a control byte per pixel.
    Bytes line;
    for (int i = 0; i < 300; ++i) line.push_back(static_cast<uint8_t>(i / 3 * 2 + (i % 3 == 0)));
    Bytes out(PwgEncodedBound(300, 1, 1));
    size_t length = 0;
    EXPECT_TRUE(EncodePwgGray(out.data(), out.size(), line.data(), 300, 300, 1, &length));
    EXPECT_LE(length, out.size());
}

}  // namespace
}  // namespace tvra
