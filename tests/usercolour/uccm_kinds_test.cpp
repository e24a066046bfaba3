// Adjustment kinds 2 to 10, each against the worked values of its behaviour.
#include <gtest/gtest.h>

#include <algorithm>

#include "uccm_fixture.h"

namespace tvra::test {
namespace {

using Levels = std::vector<uint8_t>;

bool EveryNode(const std::vector<uint8_t>& table, const Levels& levels) {
    for (size_t n = 0; n < table.size(); n += 4) {
        if (!std::equal(levels.begin(), levels.end(), table.begin() + n)) return false;
    }
    return true;
}

int Luminance(int i, int j, int k) {
    const auto grid = [](int index) { return index >= 16 ? 255.0 : 16.0 * index; };
    return std::min(255, static_cast<int>(grid(j) * 0.587 + grid(i) * 0.299 + grid(k) * 0.114 + 0.5));
}

TEST(UccmMonotone, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(11);
    const std::vector<uint8_t> cyan = Adjusted(source, 2, 1, ParameterVector(4, {3, 1, 0, 0}));
    EXPECT_EQ(Node(cyan, 0, 0, 0), (Levels{0, 255, 255, 255}));
    EXPECT_EQ(Node(cyan, 16, 16, 16), (Levels{255, 255, 255, 255}));
    EXPECT_EQ(Node(cyan, 8, 8, 8), (Levels{128, 255, 255, 255}));
    // Red is magenta at 1.2 and yellow at 0.8 of the darkness.
    const std::vector<uint8_t> red = Adjusted(source, 2, 1, ParameterVector(4, {0, 0, 1, 1}));
    EXPECT_EQ(Node(red, 0, 0, 0), (Levels{255, 0, 51, 255}));
    EXPECT_EQ(Node(red, 8, 8, 8), (Levels{255, 103, 153, 255}));  // darkness 127
    for (int32_t mode = 0; mode <= 5; ++mode) {
        EXPECT_TRUE(EveryNode(Adjusted(source, 2, 1, ParameterVector(4, {mode, 0, 0, 0})), {255, 255, 255, 255}))
            << "strengths 0, mode " << mode;
    }
    for (int32_t mode : {6, -1}) EXPECT_EQ(Adjusted(source, 2, 1, ParameterVector(4, {mode, 1, 1, 1})), source);

    EXPECT_EQ(Adjusted(source, 3, 2, ParameterVector(5, {-1, 1, 1, 1, 1})), source);
    // Another mode outside 0 to 5 copies the source, then moves black out of the colour inks.
    const std::vector<uint8_t> black = Adjusted(source, 3, 2, ParameterVector(5, {6, 1, 1, 1, 1}));
    for (size_t n = 0; n < source.size(); n += 4) {
        const int blackInk = std::min(255, static_cast<int>((255 - source[n + 3]) * 1.2 + 0.5));
        ASSERT_EQ(black[n + 3], 255 - blackInk);
        for (int q = 0; q < 3; ++q) ASSERT_EQ(black[n + q], 255 - std::max(255 - source[n + q] - blackInk, 0));
    }
    const std::vector<uint8_t> yellow = Adjusted(source, 3, 2, ParameterVector(5, {5, 0, 0, 1, 0}));
    EXPECT_EQ(Node(yellow, 8, 8, 8), (Levels{255, 255, 128, 255}));
    EXPECT_EQ(Node(yellow, 16, 0, 0), (Levels{255, 255, static_cast<uint8_t>(Luminance(16, 0, 0)), 255}));
}

std::vector<int32_t> SpotVector(int32_t mode, int32_t strength, int32_t p5, int32_t p6, std::vector<uint8_t> flags) {
    return ParameterVector(13, {mode, strength, strength, strength, strength, p5, p6}, {{28, kStandardBounds, flags}});
}

TEST(UccmSpotColour, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(12);
    // Without a chosen sector every node is gray black from its luminance.
    const std::vector<uint8_t> gray = Adjusted(source, 4, 3, SpotVector(3, 1, 0, 0, {0, 0, 0, 0, 0, 0}));
    for (int i = 0; i <= 16; i += 4) {
        for (int k = 0; k <= 16; k += 8) {
            EXPECT_EQ(Node(gray, i, 16 - i, k), (Levels{255, 255, 255, static_cast<uint8_t>(Luminance(i, 16 - i, k))}));
        }
    }
    // Gray nodes become gray also in a chosen sector (saturation 0 at or below the threshold).
    const std::vector<uint8_t> red = Adjusted(source, 4, 3, SpotVector(3, 1, 0, 0, {1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Node(red, 5, 5, 5), (Levels{255, 255, 255, static_cast<uint8_t>(Luminance(5, 5, 5))}));
    // Pure red printed in cyan, from the stronger of its magenta and yellow.
    const Levels pure = Node(source, 16, 0, 0);
    EXPECT_EQ(Node(red, 16, 0, 0), (Levels{std::min(pure[1], pure[2]), 255, 255, pure[3]}));
    // A mode outside 0 to 5 keeps the sector's colours.
    const std::vector<uint8_t> kept = Adjusted(source, 4, 3, SpotVector(7, 1, 0, 0, {1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Node(kept, 16, 0, 0), (Levels{255, pure[1], pure[2], pure[3]}));
    // Darker than the value threshold: gray.
    const std::vector<uint8_t> dark = Adjusted(source, 4, 3, SpotVector(3, 1, 0, 256, {1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Node(dark, 16, 0, 0), (Levels{255, 255, 255, static_cast<uint8_t>(Luminance(16, 0, 0))}));
}

std::vector<int32_t> ReplaceVector(std::vector<uint16_t> targets, std::vector<uint8_t> flags) {
    return ParameterVector(12, {}, {{0, targets, {}}, {24, kStandardBounds, flags}});
}
std::vector<int32_t> ShiftVector(std::vector<int32_t> settings) {
    return ParameterVector(18, settings, {{48, kStandardBounds, {}}});
}

TEST(UccmSectorHues, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(13);
    EXPECT_EQ(Adjusted(source, 5, 5, ReplaceVector({1, 2, 3, 4, 5, 0}, {0, 0, 0, 0, 0, 0})), source);
    EXPECT_EQ(Adjusted(source, 7, 6, ShiftVector({-1, -1, -1, -1, -1, -1})), source);

    // Red moved by +15 degrees takes the node of (255, 63.75, 0).
    const std::vector<uint8_t> shifted = Adjusted(source, 7, 6, ShiftVector({4, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Node(shifted, 16, 0, 0), Node(source, 16, 4, 0));
    EXPECT_EQ(Node(shifted, 0, 16, 0), Node(source, 0, 16, 0));

    // Green made blue; grays keep their nodes whatever the new hue.
    const std::vector<uint8_t> blue = Adjusted(source, 5, 5, ReplaceVector({3, 4, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Node(blue, 0, 16, 0), Node(source, 0, 0, 16));
    EXPECT_EQ(Node(blue, 8, 16, 8), Node(source, 8, 8, 16));
    for (int g = 0; g <= 16; g += 4) EXPECT_EQ(Node(blue, g, g, g), Node(source, g, g, g));
    // Targets above 5 give 60 x target, wrapped once: 420 degrees is yellow;
    // 3,932,100 degrees stays far out and takes the last row (magenta).
    const std::vector<uint8_t> wide = Adjusted(source, 5, 5, ReplaceVector({65535, 7, 7, 7, 7, 7}, {1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Node(wide, 0, 16, 0), Node(source, 16, 16, 0));
    EXPECT_EQ(Node(wide, 16, 0, 0), Node(source, 16, 0, 16));
}

std::vector<int32_t> DropVector(int32_t p0, int32_t p1, std::vector<uint8_t> flagsAndMode) {
    return ParameterVector(8, {p0, p1}, {{8, kStandardBounds, flagsAndMode}});
}

TEST(UccmDropOut, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(14);
    for (uint8_t mode : {0, 1}) {
        const std::vector<uint8_t> dropped = Adjusted(source, 6, 4, DropVector(0, 0, {1, 0, 0, 0, 0, 0, mode}));
        EXPECT_EQ(Node(dropped, 16, 0, 0), (Levels{255, 255, 255, 255})) << int(mode);
    }
    // Hue 345, saturation 0.27, value 240: threshold 0.35 with p0 = 8, so the
    // colour fails and keeps its levels (the two mixes of the source with
    // itself may truncate by one); with p0 = 0 it is dropped.
    const std::vector<uint8_t> failing = Adjusted(source, 6, 4, DropVector(8, 0, {1, 0, 0, 0, 0, 0, 0}));
    const std::vector<uint8_t> passing = Adjusted(source, 6, 4, DropVector(0, 0, {1, 0, 0, 0, 0, 0, 0}));
    const Levels pale = Node(source, 15, 11, 12);
    for (int q = 0; q < 4; ++q) EXPECT_NEAR(Node(failing, 15, 11, 12)[q], pale[q], 1);
    EXPECT_EQ(Node(passing, 15, 11, 12), (Levels{255, 255, 255, 255}));
    // The black node never passes: V = 0 is not above p1 = 0.
    EXPECT_NE(Node(passing, 0, 0, 0), (Levels{255, 255, 255, 255}));

    // Non-zero mode without flags: failing colours white, the others without black.
    const std::vector<uint8_t> whitened = Adjusted(source, 6, 4, DropVector(0, 0, {0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(Node(whitened, 8, 8, 8), (Levels{255, 255, 255, 255}));
    const Levels red = Node(source, 16, 0, 0);
    EXPECT_EQ(Node(whitened, 16, 0, 0), (Levels{red[0], red[1], red[2], 255}));
}

TEST(UccmChromaPreset, WorkedValues) {
    std::vector<uint8_t> source = RandomTable(15);
    const auto put = [&](size_t node, Levels levels) { std::copy(levels.begin(), levels.end(), source.begin() + 4 * node); };
    put(0, {128, 128, 128, 17});
    put(1, {0, 0, 0, 99});
    put(2, {255, 255, 255, 3});
    put(3, {60, 60, 60, 200});
    const struct {
        int32_t preset;
        size_t node;
        Levels levels;
    } cases[] = {
        {12, 0, {139, 123, 109, 17}}, {0, 0, {142, 122, 111, 17}}, {8, 1, {33, 0, 0, 99}},
        {15, 0, {128, 128, 128, 17}}, {15, 3, {60, 60, 60, 200}},  {-1, 3, {60, 60, 60, 200}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> tinted = Adjusted(source, 8, 7, ParameterVector(1, {c.preset}));
        EXPECT_EQ(Levels(tinted.begin() + 4 * c.node, tinted.begin() + 4 * c.node + 4), c.levels) << c.preset;
    }
    for (int32_t preset = 0; preset <= 15; ++preset) {
        const std::vector<uint8_t> tinted = Adjusted(source, 8, 7, ParameterVector(1, {preset}));
        EXPECT_EQ(Levels(tinted.begin() + 8, tinted.begin() + 12), (Levels{255, 255, 255, 3})) << "white";
        for (size_t n = 3; n < source.size(); n += 4) ASSERT_EQ(tinted[n], source[n]) << "black";
    }
}

TEST(UccmInkScaling, WorkedValues) {
    const std::vector<uint8_t> source = RandomTable(16);
    EXPECT_EQ(Adjusted(source, 9, 11, ParameterVector(2, {4, 4})), source);
    const struct {
        int32_t blackFactor, transfer;
    } cases[] = {{0, 4}, {4, 0}, {-4, 4}, {8, 6}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> scaled = Adjusted(source, 9, 11, ParameterVector(2, {c.blackFactor, c.transfer}));
        for (size_t n = 0; n < source.size(); n += 4) {
            const int blackInk = 255 - source[n + 3];
            const int newBlack = std::clamp(static_cast<int>(blackInk * (c.blackFactor / 4.0) + 0.5), 0, 255);
            ASSERT_EQ(scaled[n + 3], 255 - newBlack) << c.blackFactor;
            for (int q = 0; q < 3; ++q) {
                const int ink = 255 - source[n + q] + blackInk * (c.transfer - 4) / 4;
                ASSERT_NEAR(scaled[n + q], std::clamp(255 - ink, 0, 255), 1) << c.transfer;
            }
        }
    }

    // All values 2 are neutral but for the white node.
    std::vector<uint8_t> expected = source;
    std::fill(expected.begin() + NodeAt(16, 16, 16), expected.end(), 255);
    EXPECT_EQ(Adjusted(source, 10, 10, ParameterVector(8, {2, 2, 2, 2, 2, 2, 2, 2})), expected);

    std::vector<uint8_t> mid(kUccmTableBytes, 128);
    const std::vector<uint8_t> darker = Adjusted(mid, 10, 10, ParameterVector(8, {3, 2, 2, 9, 0, 2, 2, 2}));
    EXPECT_EQ(Node(darker, 0, 0, 0), (Levels{112, 128, 128, 16}));   // band 0: cyan +16, black +112
    EXPECT_EQ(Node(darker, 8, 8, 8), (Levels{126, 128, 128, 114}));  // band 7: cyan +2, black +14
    EXPECT_EQ(Node(darker, 8, 8, 9), (Levels{128, 128, 128, 128}));  // band 8 changes nothing
    EXPECT_EQ(Node(darker, 16, 16, 15), (Levels{156, 128, 128, 128}));  // band 15: cyan -28, black kept
}

}  // namespace
}  // namespace tvra::test
