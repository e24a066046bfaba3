/*
 * Small synthetic pictures go through the level correction, the edge verification and the trapping
 * routines, and the return value, output level and mark of the centre pixel are checked. A
 * neighbourhood points into its picture's own buffers, so the picture has to outlive it, while the
 * state is a separate copy that the workers change. State() leaves codes and flags at zero; a test
 * that needs them writes them by hand or calls ColorIemPatternCodes before the worker. Levels
 * count downwards: 255 is white, and a smaller number is darker.
 */
#include <gtest/gtest.h>

#include <random>

#include "halftone/edge/colour_iem_fixture.h"
#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_steps.h"
#include "halftone/edge/colour_iem_trap_workers.h"

namespace tvra {
namespace {

using testing::ColourPicture;
using testing::ColourTables;

// C at 100 with white columns at the given offsets; no other colorant.
ColourPicture CyanWithWhiteColumns(std::initializer_list<int> columns) {
    // The offsets must lie between -4 and 4, the nine columns of the picture. SetColumn does not
    // check them, and a larger offset would land in another line.
    ColourPicture picture;
    picture.Fill(100, 255, 255, 255);
    for (int dx : columns) picture.SetColumn(dx, kC, 255);
    return picture;
}

// Corrects C alone and hands back two separate results: the return value says whether the pixel
// counts as an edge, and *level is what was stored for C. A return of 1 does not mean that the
// level moved, so the tests check both.
template <bool kObject, bool kWide>
int CorrectCyan(const ColourPicture& picture, const ColourTables& tables, uint8_t code,
                uint8_t planeSet, uint8_t* level) {
    const IemPixelState state = picture.State();
    // Starting from 0 makes an unwritten result visible: a level of 100 after a return of 0 shows
    // that the centre level is stored even when nothing is corrected.
    uint8_t result[4] = {};
    const int r = ColorIemCorrectLevel<kObject, kWide>(picture.Neighbourhood(), tables.View(),
                                                        state.centre, kC, code, result, planeSet, 1);
    *level = result[kC];
    return r;
}

TEST(ColorIemCorrectLevel, OnePixelGapOnTheLeft) {
    // Dc 77, Dn 0: delta = (40 x 100 x 77) >> 14 = 18; plane set 1 doubles it
    // to 36, g = (170 x 36 x 96) >> 14 = 35; plane set 3 keeps 18, g = 17.
    ColourTables tables;
    const ColourPicture picture = CyanWithWhiteColumns({-1});
    uint8_t level = 0;
    // The extra parentheses keep the preprocessor from taking the comma between the template
    // arguments as a separator of macro arguments.
    EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0x22, 1, &level)), 1);
    EXPECT_EQ(level, 135);
    EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0x22, 3, &level)), 1);
    EXPECT_EQ(level, 117);
    // The object plane holds only zeros here, so the form without it has to reach the same level.
    EXPECT_EQ((CorrectCyan<false, false>(picture, tables, 0x22, 1, &level)), 1);
    EXPECT_EQ(level, 135);
    // Clipped at 255.
    tables.t1(64) = 255;
    // The two raised bytes lift the sum above 255, where an eight-bit sum that wrapped around
    // would come out as a lower level.
    tables.t1(54) = 255;
    EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0x22, 4, &level)), 1);
    EXPECT_EQ(level, 255);
    // The class bit clear: an edge pixel whose level stays.
    tables.t1(60) = 0;
    // Both raised bytes are still in place, so the unchanged 100 comes from the cleared class bits
    // and not from a small rise.
    EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0x22, 1, &level)), 1);
    EXPECT_EQ(level, 100);
}

// Picture and pattern code are the same for each case, so the object type of the centre pixel
// decides. Type 0x3E also depends on t1[52]: with 1 the pixel is refused, with 0 it is an edge
// again.
TEST(ColorIemCorrectLevel, ObjectTypesThatAreNeverCorrected) {
    struct Case {
        uint8_t object;
        uint8_t t52;
        int expected;
    };
    const Case cases[] = {{0x3D, 1, 0}, {0x37, 1, 0}, {0x1B, 1, 0}, {0x2B, 1, 0},
                          {0xEB, 1, 0}, {0x3E, 1, 0}, {0x3E, 0, 1}, {0x00, 1, 1}};
    for (const Case& c : cases) {
        ColourTables tables;
        tables.t1(52) = c.t52;
        ColourPicture picture = CyanWithWhiteColumns({-1});
        picture.SetObject(0, 0, c.object);
        uint8_t level = 0;
        EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0x22, 1, &level)), c.expected)
            << std::hex << int{c.object};
        if (c.expected == 0) {
            EXPECT_EQ(level, 100);
        }
        // Without object plane no type is special.
        EXPECT_EQ((CorrectCyan<false, false>(picture, tables, 0x22, 1, &level)), 1);
    }
}

TEST(ColorIemCorrectLevel, NoCandidateOrNoGap) {
    ColourTables tables;
    uint8_t level = 0;
    // The lighter neighbour as dark as the pixel (its magenta makes up).
    ColourPicture equal = CyanWithWhiteColumns({-1});
    // Both pixels now add up to 865 over the four colorants, 100 + 3 x 255, so missing cyan alone
    // does not make the neighbour lighter.
    equal.SetLevel(-1, 0, kM, 100);
    EXPECT_EQ((CorrectCyan<true, false>(equal, tables, 0x22, 1, &level)), 0);
    // A gap whose rise is exactly t1[0] is no gap.
    ColourPicture shallow = CyanWithWhiteColumns({-1});
    // The rise from column -2 to column -1 is 255 - 239 = 16.
    shallow.SetColumn(-2, kC, 239);
    shallow.SetColumn(-1, kC, 255);
    EXPECT_EQ((CorrectCyan<true, false>(shallow, tables, 0x22, 1, &level)), 0);
    // Dot and line classes are no edge classes.
    const ColourPicture picture = CyanWithWhiteColumns({-1});
    // The picture is the one that gets corrected with code 0x22, so the 0 follows from the code
    // passed in and not from the pixels.
    EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0x13, 1, &level)), 0);
    EXPECT_EQ((CorrectCyan<true, false>(picture, tables, 0xA3, 1, &level)), 0);
}

// The value 0x3A has bits 1, 3, 4 and 5 set, one for each class listed below, with bit 0 standing
// for class 0x20.
TEST(ColorIemCorrectLevel, WideGapsOnlyForTheEnabledClasses) {
    ColourTables tables;  // t1[61] = 0x3A: classes 0x30, 0x50, 0x60, 0x70
    uint8_t level = 0;
    const ColourPicture right = CyanWithWhiteColumns({1, 2});
    EXPECT_EQ((CorrectCyan<true, true>(right, tables, 0x35, 1, &level)), 1);
    EXPECT_EQ(level, 135);
    // The narrow form does not match a gap of two pixels, so the pixel is not even reported as an
    // edge.
    EXPECT_EQ((CorrectCyan<true, false>(right, tables, 0x35, 1, &level)), 0);
    const ColourPicture left = CyanWithWhiteColumns({-1, -2});
    // Here the gap is matched, hence the 1, but bit 0 of 0x3A is clear, so class 0x20 keeps its
    // level.
    EXPECT_EQ((CorrectCyan<true, true>(left, tables, 0x22, 1, &level)), 1);
    EXPECT_EQ(level, 100);
}

TEST(ColorIemVerifyEdge, DotsAndLinesAreNotVerified) {
    ColourTables tables;
    const ColourPicture picture = CyanWithWhiteColumns({-1});
    const IemPixelState state = picture.State();
    // The white column would make a real edge, so a result of 0 has to come from the code.
    for (uint8_t code : {uint8_t{0x13}, uint8_t{0xA3}, uint8_t{0xAB}}) {
        const uint8_t codes[4] = {code, 0, 0, 0};
        EXPECT_EQ(ColorIemVerifyEdge<true>(picture.Neighbourhood(), tables.View(), kC, state.centre,
                                           1, codes),
                  0);
    }
}

TEST(ColorIemVerifyEdge, EdgeThatContinuesAndItsObjects) {
    ColourTables tables;
    // A white column on the left ending two lines above: the pixels two
    // lines up are like the pixel, those beside them unlike their neighbours.
    ColourPicture picture;
    picture.Fill(100, 255, 255, 255);
    // From line -1 downwards the white lies in column -1, from line -2 upwards in column 0. The
    // edge therefore shifts sideways by one pixel just above the centre.
    for (int dy = -1; dy <= 4; ++dy) picture.SetLevel(-1, dy, kC, 255);
    for (int dy = -4; dy <= -2; ++dy) picture.SetLevel(0, dy, kC, 255);
    const IemPixelState state = picture.State();
    const uint8_t codes[4] = {0x22, 0, 0, 0};
    EXPECT_EQ(ColorIemVerifyEdge<true>(picture.Neighbourhood(), tables.View(), kC, state.centre, 1,
                                       codes),
              2);
    // The type sits on the pixel across the edge, not on the centre, and this alone turns the 2
    // into 0. The form without object plane, called last, still returns 2.
    picture.SetObject(-1, 0, 0x37);
    EXPECT_EQ(ColorIemVerifyEdge<true>(picture.Neighbourhood(), tables.View(), kC, state.centre, 1,
                                       codes),
              0);
    EXPECT_EQ(ColorIemVerifyEdge<false>(picture.Neighbourhood(), tables.View(), kC, state.centre, 1,
                                        codes),
              2);
}

// The mark is checked beside the level because the level cannot tell the branches apart: in the
// last case min(200 + 50, 50) gives back the pixel's own 50, yet the mark is set to 1. In the
// first and third case the level also stays, but the mark is 0.
TEST(ColorIemTrapNeighbour, LighterAndDarkerBranches) {
    struct Case {
        const char* name;
        uint8_t pixel;   // C of the pixel
        uint8_t across;  // C of the pixel across the edge, on the right
        uint8_t t48;
        uint8_t trapSet;
        uint8_t level;
        uint8_t mark;
    };
    const Case cases[] = {
        {"lighter, t1[48] 1: never moved", 200, 50, 1, 3, 200, 0},
        {"lighter, t1[48] 2: trapped", 200, 50, 2, 3, 175, 1},  // 50 + 75 + extra 50
        {"lighter by too much", 200, 0, 2, 3, 200, 0},
        {"darker: min(Lr + extra, L)", 50, 200, 1, 3, 50, 1},
    };
    for (const Case& c : cases) {
        ColourTables tables;
        tables.t1(48) = c.t48;
        ColourPicture picture;
        picture.Fill(255, 255, 255, 255);
        picture.SetLevel(0, 0, kC, c.pixel);
        picture.SetLevel(1, 0, kC, c.across);
        IemPixelState state = picture.State();
        // The code is set by hand, because one differing pixel on the right would not by itself
        // have to yield the code this test is about.
        state.codes[kC] = 0x24;
        const uint8_t level = ColorIemTrapNeighbour<true>(picture.Neighbourhood(), tables.View(), kC,
                                                          1, c.trapSet, 1, 1, 0, state);
        EXPECT_EQ(level, c.level) << c.name;
        EXPECT_EQ(state.marks[kC], c.mark) << c.name;
    }
}

// The trapping workers on pictures of random blocks.
TEST(ColorIemTrapPixel, TrapsNeverLightenAndNeverEnterBlackAreas) {
    ColourTables tables;
    // With 1 here a pixel lighter than its neighbour would never be moved, and the check below
    // would miss that branch.
    tables.t1(48) = 2;
    // The fixed seed repeats the same generator output on each run, so a round number in a failure
    // message leads back to its picture.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 255);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int round = 0; round < 3000; ++round) {
        ColourPicture picture;
        uint8_t base[4];
        for (uint8_t& b : base) b = static_cast<uint8_t>(level(random));
        picture.Fill(base[0], base[1], base[2], base[3]);
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                for (int p = 0; p < 4; ++p) {
                    // About one level in four is replaced and the rest keep the base colour, which
                    // mixes flat surroundings with edges and dots.
                    if (coin(random) == 0) picture.SetLevel(dx, dy, p, static_cast<uint8_t>(level(random)));
                }
                if (coin(random) == 0) picture.SetObject(dx, dy, static_cast<uint8_t>(level(random)));
            }
        }
        const IemNeighbourhood n = picture.Neighbourhood();
        for (int trapping = 1; trapping <= 3; ++trapping) {
            IemPixelState start = picture.State();
            ColorIemPatternCodes(n, tables.View(), start);
            // The state is taken by value, so each worker begins with the same codes and an
            // untouched output, whatever ran before it.
            auto check = [&](IemPixelState state, auto worker, const char* name) {
                worker(n, tables.View(), trapping, 1, state);
                for (int p = 0; p < 4; ++p) {
                    // Marks 2 and 3 are left out because those paths may lighten: the tests
                    // further down expect a blend to 255 and a correction above 100.
                    if (state.marks[p] == 1) {
                        EXPECT_LE(state.out[p], state.centre[p]) << name << " round " << round;
                    }
                }
                const bool inArea = (start.codes[0] | start.codes[1] | start.codes[2] | start.codes[3]) == 0;
                // With all four codes zero and a K level of at least 150, the pixel has to pass
                // through unchanged. The two Max workers are exempt from this rule. Comparing the
                // pointers works because the workers share one signature.
                if (inArea && start.centre[kK] >= 150 && worker != ColorIemTrapPixelMaxEx &&
                    worker != ColorIemTrapPixelMaxNo) {
                    for (int p = 0; p < 4; ++p) EXPECT_EQ(state.out[p], state.centre[p]) << name;
                }
            };
            check(start, ColorIemTrapPixelEx, "trap");
            check(start, ColorIemTrapPixelNo, "trap no");
            check(start, ColorIemTrapPixelMaxEx, "max");
            check(start, ColorIemTrapPixelMaxNo, "max no");
            check(start, ColorIemTrapPixelDoubleEx, "double");
            check(start, ColorIemTrapPixelDoubleNo, "double no");
        }
    }
}

// ColorIemPatternCodes is not called, so all codes are still zero and the flag on M is the only
// sign of a pattern. The K step begins two columns away, outside the direct neighbours.
TEST(ColorIemTrapPixel, FlaggedPixelInsideAnAreaIsLeftAlone) {
    ColourTables tables;
    ColourPicture picture;
    picture.Fill(100, 100, 100, 40);
    picture.SetColumn(2, kK, 255);
    picture.SetColumn(3, kK, 255);
    IemPixelState state = picture.State();
    state.flags[kM] = 1;
    for (auto worker : {ColorIemTrapPixelEx, ColorIemTrapPixelMaxEx, ColorIemTrapPixelDoubleEx}) {
        // The worker writes into its state, so each one gets a fresh copy.
        IemPixelState s = state;
        worker(picture.Neighbourhood(), tables.View(), 2, 1, s);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(s.out[p], s.centre[p]);
    }
}

// Every colorant at 100 (K at `black`) beside a white column on the left:
// all four codes end in 2, the black field of the entry is 3.
ColourPicture AllBesideWhiteColumn(uint8_t black) {
    ColourPicture picture;
    picture.Fill(100, 100, 100, black);
    // Column -1 becomes white in all four colorants, while column -2 and everything right of the
    // gap keep their levels: a gap one pixel wide.
    for (int p = 0; p < 4; ++p) picture.SetColumn(-1, p, 255);
    return picture;
}

TEST(ColorIemTrapPixel, BlackEdgeCorrectionMarksAllFour) {
    ColourTables tables;
    const ColourPicture picture = AllBesideWhiteColumn(100);
    IemPixelState state = picture.State();
    ColorIemPatternCodes(picture.Neighbourhood(), tables.View(), state);
    // The marks below depend on this code, so the test stops here if the picture does not produce
    // it.
    ASSERT_EQ(state.codes[kK], 0x22);
    ColorIemTrapPixelEx(picture.Neighbourhood(), tables.View(), 1, 1, state);
    // The mark goes to C, M and Y as well, although the branch is chosen by the edge in K.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(state.marks[p], 3) << p;
    EXPECT_GT(state.out[kK], 100);
}

TEST(ColorIemTrapPixel, BlackEdgeBlendCopiesTheLighterNeighbour) {
    ColourTables tables;
    ColourPicture picture = AllBesideWhiteColumn(40);
    // With the correction refused, the worker falls through to the blend, which shows as mark 2
    // instead of 3.
    picture.SetObject(0, 0, 0x2B);  // never corrected: the K correction fails
    IemPixelState state = picture.State();
    ColorIemPatternCodes(picture.Neighbourhood(), tables.View(), state);
    ColorIemTrapPixelEx(picture.Neighbourhood(), tables.View(), 1, 1, state);
    EXPECT_EQ(state.out[kC], 255);
    EXPECT_EQ(state.out[kM], 255);
    EXPECT_EQ(state.out[kY], 255);
    // K does not follow the copy: the neighbour's K is 255, but the pixel goes from 40 down to 0.
    EXPECT_EQ(state.out[kK], 0);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(state.marks[p], 2) << p;
}

TEST(ColorIemTrapPixel, EdgeOnlyInBlackCorrectsOnlyBlack) {
    ColourTables tables;
    ColourPicture picture;
    picture.Fill(255, 255, 255, 100);
    picture.SetColumn(-1, kK, 255);
    IemPixelState state = picture.State();
    ColorIemPatternCodes(picture.Neighbourhood(), tables.View(), state);
    // This is the difference from the tests above, where C, M and Y had an edge too.
    ASSERT_EQ(state.codes[kC], 0);
    ASSERT_EQ(state.codes[kK], 0x22);
    ColorIemTrapPixelEx(picture.Neighbourhood(), tables.View(), 2, 1, state);
    EXPECT_EQ(state.marks[kK], 3);
    // Mark 0 shows that the three were left out altogether, and not corrected to the level they
    // already had.
    for (int p = kC; p <= kY; ++p) {
        EXPECT_EQ(state.marks[p], 0);
        EXPECT_EQ(state.out[p], 255);
    }
}

}  // namespace
}  // namespace tvra
