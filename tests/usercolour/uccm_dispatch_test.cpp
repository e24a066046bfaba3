// The adjustment dispatch, the RGB and HSV conversions, and kinds 0 and 1
// (saturation and tone, then colour balance).
#include <gtest/gtest.h>

#include "uccm_fixture.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::test {
namespace {

TEST(UccmNumeric, RgbAndHsvConversions) {
    const struct {
        float r, g, b, hue, saturation, value;
    } toHsv[] = {
        {255, 0, 0, 0, 1, 255},       {0, 0, 255, 240, 1, 255},     {0, 255, 0, 120, 1, 255},
        {255, 0, 128, 329.88f, 1, 255}, {100, 100, 100, 0, 0, 100}, {0, 0, 0, 0, 0, 0},
        {240, 176, 192, 345, 64.0f / 240, 240},
    };
    for (const auto& c : toHsv) {
        const uccm::Hsv hsv = uccm::ConvertRgbToHsv(c.r, c.g, c.b);
        EXPECT_NEAR(hsv.hue, c.hue, 0.01) << c.r << "," << c.g << "," << c.b;
        EXPECT_FLOAT_EQ(hsv.saturation, c.saturation);
        EXPECT_FLOAT_EQ(hsv.value, c.value);
    }
    const struct {
        float hue, saturation, value, r, g, b;
    } toRgb[] = {
        {360, 1, 255, 255, 0, 255},  // sector 6 takes the last row
        {15, 1, 255, 255, 63.75f, 0}, {240, 1, 255, 0, 0, 255}, {77, 0, 90, 90, 90, 90},
        {-90, 1, 255, 255, 0, 382.5f},  // sector -1 takes the last row too
    };
    for (const auto& c : toRgb) {
        const uccm::Rgb rgb = uccm::ConvertHsvToRgb(c.hue, c.saturation, c.value);
        EXPECT_FLOAT_EQ(rgb.r, c.r) << c.hue;
        EXPECT_FLOAT_EQ(rgb.g, c.g) << c.hue;
        EXPECT_FLOAT_EQ(rgb.b, c.b) << c.hue;
    }
}

TEST(UccmDispatch, RefusesWithoutWriting) {
    const std::vector<uint8_t> source = RandomTable(1);
    const std::vector<int32_t> values = ParameterVector(32, {4, 4, 4, 4});
    std::vector<uint8_t> destination(kUccmTableBytes, 0xCD);
    const CUCCMAlgorithm algorithm;
    UCSRequest request = KindRequest(9, {{11, &values}});
    EXPECT_EQ(algorithm.Apply(nullptr, &request, destination.data()), 0);
    EXPECT_EQ(algorithm.Apply(source.data(), nullptr, destination.data()), 0);
    EXPECT_EQ(algorithm.Apply(source.data(), &request, nullptr), 0);
    for (int32_t kind : {11, 12, 17, -1}) {
        UCSRequest all = KindRequest(kind, {});
        for (int w = 1; w <= 16; ++w) all.word[w].pointer = values.data();
        EXPECT_EQ(algorithm.Apply(source.data(), &all, destination.data()), 0) << kind;
    }
    // Each kind reads its own word only.
    for (int32_t kind = 2; kind <= 10; ++kind) {
        UCSRequest others = KindRequest(kind, {});
        for (int w = 1; w <= 16; ++w) others.word[w].pointer = values.data();
        const int own[] = {0, 0, 1, 2, 3, 5, 4, 6, 7, 11, 10};
        others.word[own[kind]].pointer = nullptr;
        EXPECT_EQ(algorithm.Apply(source.data(), &others, destination.data()), 0) << kind;
    }
    const UCSRequest none = KindRequest(0, {});
    EXPECT_EQ(algorithm.Apply(source.data(), &none, destination.data()), 0);
    EXPECT_EQ(destination, std::vector<uint8_t>(kUccmTableBytes, 0xCD));
}

// Kinds 0 and 1 run the saturation and tone step, the balance step, or both
// in that order, whichever vectors the request has.
TEST(UccmDispatch, KindsZeroAndOneChainTheirSteps) {
    const std::vector<uint8_t> source = RandomTable(2);
    const std::vector<int32_t> tone =
        ParameterVector(9, {6, 3, 7}, {{12, kStandardBounds, {1, 0, 0, 1, 0, 1}}});
    const std::vector<int32_t> balance = ParameterVector(4, {6, 2, 5, 1});
    const std::vector<uint8_t> toneOnly = Adjusted(source, 0, 8, tone);
    const std::vector<uint8_t> balanceOnly = Adjusted(source, 1, 9, balance);
    ASSERT_FALSE(toneOnly.empty());
    ASSERT_FALSE(balanceOnly.empty());
    EXPECT_NE(toneOnly, source);
    EXPECT_NE(balanceOnly, source);
    const std::vector<uint8_t> chained = Adjusted(toneOnly, 1, 9, balance);
    for (int32_t kind : {0, 1}) {
        EXPECT_EQ(Adjusted(source, KindRequest(kind, {{8, &tone}, {9, &balance}})), chained) << kind;
        EXPECT_EQ(Adjusted(source, kind, 8, tone), toneOnly) << kind;
        EXPECT_EQ(Adjusted(source, kind, 9, balance), balanceOnly) << kind;
    }
}

TEST(UccmSaturationTone, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(3);
    // Neutral values keep the table but for the ink cap, whatever the flags and boundaries.
    const std::vector<int32_t> neutral = ParameterVector(9, {4, 4, 4}, {{12, {10, 80, 170, 200, 300, 350}, {1, 1, 0, 1, 0, 1}}});
    EXPECT_EQ(Adjusted(source, 0, 8, neutral), ZeroLevelsRaised(source, 4));

    // Saturation 0.2 in the red sector: pure red takes the node of (255, 204, 204).
    const std::vector<uint8_t> noZero = RandomTable(4, 1, 255);
    const std::vector<int32_t> pale = ParameterVector(9, {4, 4, 0}, {{12, kStandardBounds, {1, 0, 0, 0, 0, 0}}});
    const std::vector<uint8_t> paled = Adjusted(noZero, 0, 8, pale);
    EXPECT_EQ(Node(paled, 16, 0, 0), Node(noZero, 16, 12, 12));
    // Gray nodes have no saturation to scale.
    EXPECT_EQ(Node(paled, 8, 8, 8), Node(noZero, 8, 8, 8));

    // The tone curve: weight 1 takes ink 128 to 64 (square), weight -1 to 181
    // (root), then mixed 60/40 with the ink itself.
    // Contrast 8 drives light inks below 0 and dark ones above 255 before the
    // mix; the clamp holds the levels. No ink stays no ink on every curve.
    const struct {
        int32_t curve, contrast;
        uint8_t level, toned;
    } tones[] = {{8, 4, 127, 165}, {0, 4, 127, 95}, {4, 4, 127, 127}, {4, 8, 127, 126}, {4, 8, 250, 255},
                 {4, 8, 5, 0},     {4, 0, 127, 127}, {0, 4, 255, 255}, {1, 4, 255, 255}, {2, 4, 255, 255},
                 {3, 4, 255, 255}, {8, 4, 255, 255}, {0, 4, 254, 241}};
    for (const auto& t : tones) {
        const std::vector<uint8_t> flat(kUccmTableBytes, t.level);
        const std::vector<int32_t> values = ParameterVector(9, {t.curve, t.contrast, 4});
        const std::vector<uint8_t> toned = Adjusted(flat, 0, 8, values);
        EXPECT_EQ(toned[NodeAt(3, 9, 1)], t.toned) << t.curve << "," << t.contrast << "," << int(t.level);
        EXPECT_EQ(toned[NodeAt(3, 9, 1) + 3], t.toned) << "black takes the same tone step";
    }
}

TEST(UccmColourBalance, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(5);
    for (int32_t mode : {0, 256}) {  // only the low byte of the mode counts
        const std::vector<int32_t> neutral = ParameterVector(4, {4, 4, 4, mode});
        EXPECT_EQ(Adjusted(source, 1, 9, neutral), ZeroLevelsRaised(source, 3)) << mode;
    }
    // More cyan-red balance: cyan ink x (215/255)^2, magenta and yellow x 295/255.
    std::vector<uint8_t> inks(kUccmTableBytes);
    for (size_t n = 0; n < inks.size(); n += 4) {
        inks[n] = 155, inks[n + 1] = 155, inks[n + 2] = 30, inks[n + 3] = static_cast<uint8_t>(n / 4);
    }
    const struct {
        int32_t mode;
        uint8_t c, m, y;
    } cases[] = {
        {0, 183, 139, 0},   // inks 71.1, 115.7 and 260 capped at 255
        {256, 183, 139, 0},  // only the low byte of the mode counts
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> balanced = Adjusted(inks, 1, 9, ParameterVector(4, {8, 4, 4, c.mode}));
        for (size_t n = 0; n < balanced.size(); n += 4) {
            ASSERT_EQ(balanced[n], c.c);
            ASSERT_EQ(balanced[n + 1], c.m);
            ASSERT_EQ(balanced[n + 2], c.y);
            ASSERT_EQ(balanced[n + 3], inks[n + 3]) << "black never changes";
        }
    }
    // Weighted by neutrality: a neutral node takes all of it, a node of inks
    // 254 and 0 almost none.
    std::vector<uint8_t> mixed(kUccmTableBytes, 155);
    mixed[NodeAt(0, 0, 1)] = 1, mixed[NodeAt(0, 0, 1) + 1] = 255, mixed[NodeAt(0, 0, 1) + 2] = 255;
    const std::vector<uint8_t> weighted = Adjusted(mixed, 1, 9, ParameterVector(4, {8, 4, 4, 1}));
    EXPECT_EQ(Node(weighted, 0, 0, 0), (std::vector<uint8_t>{183, 139, 139, 155}));
    const std::vector<uint8_t> coloured = Node(weighted, 0, 0, 1);
    EXPECT_EQ(coloured[0], 1);
    EXPECT_GE(coloured[1], 254);
    EXPECT_GE(coloured[2], 254);
}

}  // namespace
}  // namespace tvra::test
