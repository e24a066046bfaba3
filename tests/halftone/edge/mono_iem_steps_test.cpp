#include "halftone/edge/mono_iem_steps.h"

#include <gtest/gtest.h>

#include <array>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"

namespace tvra {
namespace {

// A 7 x 7 neighbourhood around its centre, row-major from line y - 3.
class Grid {
public:
    explicit Grid(uint8_t fill) { pixels_.fill(fill); }
    Grid& Set(int dx, int dy, uint8_t v) {
        pixels_[(dy + 3) * 7 + dx + 3] = v;
        return *this;
    }
    Grid& Column(int dx, uint8_t v) {
        for (int dy = -3; dy <= 3; ++dy) Set(dx, dy, v);
        return *this;
    }
    // The 3 x 3 block around the centre, rows y - 1 .. y + 1.
    Grid& Block(const std::array<uint8_t, 9>& v) {
        for (int i = 0; i < 9; ++i) Set(i % 3 - 1, i / 3 - 1, v[i]);
        return *this;
    }
    MonoIemNeighbourhood View() const {
        MonoIemNeighbourhood n;
        n.x = 3;
        for (int k = 0; k < 7; ++k) n.lines[k] = pixels_.data() + 7 * k;
        return n;
    }

private:
    std::array<uint8_t, 49> pixels_{};
};

class MonoIemStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultIemTables(&tables);
        dither.PointTo(tables);
    }
    IemTables tables;
    CMonoDitherNoObj dither;
};

TEST_F(MonoIemStepsTest, OnePixelWhiteGapIsOpened) {
    // Level 100 just right of a white line one pixel wide.
    const Grid grid = Grid(100).Column(-1, 255);
    const MonoIemNeighbourhood n = grid.View();
    MonoIemPixelState state;
    uint8_t level = 100;
    ASSERT_EQ(MonoIemClassify(&n, &dither, 1, &state, &level), 1);
    EXPECT_EQ(state.code, 0x22);
    EXPECT_EQ(state.gapMatched, 1);
    EXPECT_EQ(level, 151);
    // e = 127 reads the gap thresholds as e = 1.
    level = 100;
    state = {};
    ASSERT_EQ(MonoIemClassify(&n, &dither, 127, &state, &level), 1);
    EXPECT_EQ(level, 151);
}

TEST_F(MonoIemStepsTest, TwoPixelGapMatchesButIsNotCorrectedByDefault) {
    const Grid grid = Grid(100).Column(-1, 255).Column(-2, 255);
    const MonoIemNeighbourhood n = grid.View();
    MonoIemPixelState state;
    uint8_t level = 100;
    ASSERT_EQ(MonoIemClassify(&n, &dither, 1, &state, &level), 1);
    EXPECT_EQ(state.gapMatched, 1);  // so sharpening does not run
    EXPECT_EQ(level, 100);
    // With its enable bit set, the two-pixel gap is corrected.
    tables.table2[17] |= 0x01;
    state = {};
    ASSERT_EQ(MonoIemClassify(&n, &dither, 1, &state, &level), 1);
    EXPECT_GT(level, 100);
}

TEST_F(MonoIemStepsTest, FlatAndIsolatedPixelsTakeNoEdgeStep) {
    MonoIemPixelState state;
    uint8_t level = 100;
    const Grid flat = Grid(100).Set(1, 0, 115).Set(0, 1, 77);  // within +15 / -23
    MonoIemNeighbourhood n = flat.View();
    EXPECT_EQ(MonoIemClassify(&n, &dither, 1, &state, &level), 0);
    EXPECT_EQ(state.code, 0);
    // An isolated dark pixel: code 0x13 (no gap step, no edge level).
    const Grid dot = Grid(200).Set(0, 0, 100);
    n = dot.View();
    ASSERT_EQ(MonoIemClassify(&n, &dither, 1, &state, &level), 1);
    EXPECT_EQ(state.code, 0x13);
    EXPECT_EQ(state.gapMatched, 0);
    uint8_t u = 0;
    EXPECT_EQ(MonoIemEdgeLevel(n, &dither, 1, 100, &state, &u), 0);
    // ... unless its diagonals are within T[0] of it: then it is flat.
    const Grid cross = Grid(110).Set(0, 0, 100).Set(-1, 0, 200).Set(1, 0, 200).Set(0, -1, 200).Set(0, 1, 200);
    n = cross.View();
    state = {};
    EXPECT_EQ(MonoIemClassify(&n, &dither, 1, &state, &level), 0);
    // The Ex form keeps the code of a pixel that is no edge.
    std::array<uint8_t, 49> objects{};
    for (int k = 0; k < 7; ++k) n.objectLines[k] = objects.data() + 7 * k;
    const Grid plain = Grid(100);
    MonoIemNeighbourhood m = plain.View();
    for (int k = 0; k < 7; ++k) m.objectLines[k] = objects.data() + 7 * k;
    state = {};
    EXPECT_EQ(MonoIemClassifyEx(&m, &dither, 1, &state, &level), 0);
    EXPECT_EQ(state.code, 0x00);
}

TEST_F(MonoIemStepsTest, SharpeningDecrementWrapsAtEightBits) {
    MonoIemPixelState state;
    state.code = 0x13;  // a class without shape veto
    // Neighbour mean 190 around 130: (60 x 20) >> 2 = 300, low 8 bits 44.
    const Grid a = Grid(255).Block({255, 60, 200, 255, 130, 200, 255, 190, 100});
    uint8_t level = 130;
    ASSERT_EQ(MonoIemSharpen(a.View(), &dither, 20, &state, &level), 1);
    EXPECT_EQ(level, 86);
    // Mean 135 around 20: (115 x 20) >> 2 = 575, low 8 bits 63: below 0 gives 0.
    const Grid b = Grid(255).Block({200, 190, 200, 180, 20, 130, 100, 60, 20});
    level = 20;
    ASSERT_EQ(MonoIemSharpen(b.View(), &dither, 20, &state, &level), 1);
    EXPECT_EQ(level, 0);
    // Four equal direct neighbours: no activity, the veto leaves it alone.
    const Grid smooth = Grid(255).Set(0, 0, 10);
    level = 10;
    EXPECT_TRUE(MonoIemSkipTest(smooth.View(), &dither, 10, 0x13));
    EXPECT_EQ(MonoIemSharpen(smooth.View(), &dither, 20, &state, &level), 0);
    EXPECT_EQ(level, 10);
}

TEST_F(MonoIemStepsTest, EdgeLevelThroughTheIdentityCurve) {
    MonoIemPixelState state;
    state.code = 0xA3;  // thin line, contrast to the left, direction bit 0
    struct Case {
        uint8_t left;
        int found;
        uint8_t u;
    };
    for (const Case& c : {Case{250, 1, 55}, Case{70, 1, 235}, Case{66, 0, 0}}) {
        const Grid g = Grid(250).Block({250, 50, 250, c.left, 50, 250, 250, 50, 250});
        uint8_t u = 0;
        EXPECT_EQ(MonoIemEdgeLevel(g.View(), &dither, 1, 50, &state, &u), c.found) << int(c.left);
        if (c.found) {
            EXPECT_EQ(u, c.u);
            EXPECT_EQ(u >> 6, c.u >> 6);
        }
    }
}

TEST_F(MonoIemStepsTest, PatternSmoothingTakesTheWindowMeanForListedPatterns) {
    // A checkerboard of 0 and 200 over the window.
    Grid g(0);
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) g.Set(dx, dy, ((dx + dy) & 1) ? 200 : 0);
    }
    uint8_t level = 0;
    EXPECT_EQ(MonoIemPatternSmooth(g.View(), &dither, &level), 0);  // table 3 lists nothing
    // Rows of the window (y - 2 .. y + 1, x - 2 .. x + 1) alternate 0 200 0 200 / 200 0 200 0.
    // Bit 4 (r + 2) + (dx + 2) marks the pixels at or below the mean (the 0s).
    const int pattern = 0xA5A5;
    tables.table3[pattern] = 1;
    ASSERT_EQ(MonoIemPatternSmooth(g.View(), &dither, &level), 1);
    EXPECT_EQ(level, 100);
    // Neighbours equal to the centre in all but the low three bits: untouched.
    const Grid near = Grid(101).Set(0, 0, 96);
    level = 96;
    EXPECT_EQ(MonoIemPatternSmooth(near.View(), &dither, &level), 0);
}

}  // namespace
}  // namespace tvra
