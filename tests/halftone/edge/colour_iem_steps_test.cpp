/*
 * Each step of the colour edge enhancement is run alone on a small picture, with a few table bytes
 * changed so that the expected level can be worked out by hand. The tests take a fresh state from
 * the picture, let ColorIemPatternCodes fill in codes and flags or set them directly, and then
 * call the step, which reads the neighbours from the picture and writes to the state or to a
 * result array. Darkening depends on the codes and flags, so they have to be in place first.
 * Remapping and pattern smoothing are called without them.
 */
#include <gtest/gtest.h>

#include "halftone/edge/colour_iem_fixture.h"
#include "halftone/edge/colour_iem_steps.h"

namespace tvra {
namespace {

using testing::ColourPicture;
using testing::ColourTables;

// A difference of 10 counts as alike and one of 100 does not. Four unlike direct neighbours give a
// dot, 0x13, but when the diagonals are alike the code falls back to 0x00 and the flag is raised
// instead. For a line, an upper right pixel that is alike adds 8 to the code: 0xA3 becomes 0xAB.
TEST(ColorIemPatternCodes, CodesOfTheWorkedPatterns) {
    ColourTables tables;
    struct Case {
        const char* name;
        uint8_t neighbours;  // level of the four direct neighbours of C
        uint8_t diagonals;   // level of the four diagonal neighbours of C
        uint8_t right;       // level of the right neighbour of C
        uint8_t upperRight;
        uint8_t code;
        uint8_t flag;
    };
    const Case cases[] = {
        {"flat", 110, 110, 110, 110, 0x00, 0},
        {"isolated dot", 200, 200, 200, 200, 0x13, 0},
        {"dot with like diagonals", 200, 110, 200, 110, 0x00, 1},
        {"line, no like diagonal", 200, 200, 100, 200, 0xA3, 0},
        {"line, like upper right", 200, 200, 100, 110, 0xAB, 0},
    };
    for (const Case& c : cases) {
        ColourPicture picture;
        picture.Fill(100, 100, 100, 100);
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
            picture.SetLevel(dx, dy, kC, c.neighbours);
        }
        for (auto [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
            picture.SetLevel(dx, dy, kC, c.diagonals);
        }
        // These two come after the loops because they overwrite one direct and one diagonal
        // neighbour; set earlier, they would be lost.
        picture.SetLevel(1, 0, kC, c.right);
        picture.SetLevel(1, -1, kC, c.upperRight);
        IemPixelState state = picture.State();
        ColorIemPatternCodes(picture.Neighbourhood(), tables.View(), state);
        EXPECT_EQ(state.codes[kC], c.code) << c.name;
        EXPECT_EQ(state.flags[kC], c.flag) << c.name;
        // M is flat in every case, so the pattern in C must not leak into it.
        EXPECT_EQ(state.codes[kM], 0x00) << c.name;
    }
}

// C at 100 beside a white column on its left: pattern code 0x22.
ColourPicture WhiteColumnOnTheLeft(int p) {
    ColourPicture picture;
    picture.Fill(255, 255, 255, 255);
    // The columns -4 to 4 span the whole width, so the white column is a gap one pixel wide with
    // the same level on both sides.
    for (int dx = -4; dx <= 4; ++dx) picture.SetColumn(dx, p, dx == -1 ? 255 : 100);
    return picture;
}

TEST(ColorIemDarkenPixel, DarkensTowardsTheNeighbourMean) {
    ColourTables tables;
    // The factor is read at t1[95 + E], which is t1[96] for E = 1.
    tables.t1(96) = 2;  // class 0, E 1, C
    ColourPicture picture = WhiteColumnOnTheLeft(kC);
    IemPixelState state = picture.State();
    ColorIemPatternCodes(picture.Neighbourhood(), tables.View(), state);
    ASSERT_EQ(state.codes[kC], 0x22);
    // Neighbour mean 159: d = 59, (2 x 59) >> 2 = 29.
    IemPixelState darkened = state;
    // Three neighbours are 255 and five are 100, which makes 1265 / 8 = 158.1, rounded up to 159.
    // The decrement of 29 then leaves 100 - 29 = 71. Each variant works on a copy of the state, so
    // the codes are computed once.
    ColorIemDarkenPixel(picture.Neighbourhood(), tables.View(), 1, darkened, 0);
    EXPECT_EQ(darkened.out[kC], 71);
    // E of 127 takes the factors of E = 1; the kernels' inline form does not.
    IemPixelState level127 = state;
    ColorIemDarkenPixel(picture.Neighbourhood(), tables.View(), 127, level127, 0);
    EXPECT_EQ(level127.out[kC], 71);
    // This factor differs from the 2 in t1[96], so the result tells which of the two bytes was
    // used.
    tables.t1(95 + 127) = 1;  // the byte the unreplaced level reads
    IemPixelState inline127 = state;
    DarkenTowardsNeighbourMean(picture.Neighbourhood(), tables.View(), 127, inline127, 0);
    EXPECT_EQ(inline127.out[kC], 86);  // (1 x 59) >> 2 = 14
    // A flagged or corrected colorant is left alone.
    IemPixelState flagged = state;
    // Only the flag differs from the first call, which darkened the same pixel to 71.
    flagged.flags[kC] = 1;
    ColorIemDarkenPixel(picture.Neighbourhood(), tables.View(), 1, flagged, 0);
    EXPECT_EQ(flagged.out[kC], 100);
}

TEST(ColorIemDarkenPixel, DifferenceFortyWithFactorEight) {
    ColourTables tables;
    tables.t1(96) = 8;
    ColourPicture picture;
    picture.Fill(140, 255, 255, 255);
    // All eight neighbours are 140, so the mean is exact: d = 40, (8 x 40) >> 2 = 80, and 100 - 80
    // = 20.
    picture.SetLevel(0, 0, kC, 100);
    IemPixelState state = picture.State();
    ColorIemPatternCodes(picture.Neighbourhood(), tables.View(), state);
    ASSERT_EQ(state.codes[kC], 0x13);
    ColorIemDarkenPixel(picture.Neighbourhood(), tables.View(), 1, state, 0);
    EXPECT_EQ(state.out[kC], 20);
}

TEST(ColorIemPatternOptimise, ReportsListedPatternsOfChangingColorants) {
    ColourTables tables;
    // With every 16-bit pattern listed, the table can reject nothing, and what is left to decide
    // is whether the colorant changes.
    for (int i = 0; i < 65536; ++i) tables.t3(i) = 1;
    ColourPicture picture;
    picture.Fill(100, 100, 100, 100);
    // Dropping the low three bits gives 12 for both levels: 100 >> 3 and 103 >> 3.
    picture.SetLevel(1, 0, kC, 103);  // same top five bits
    uint8_t found[4] = {};
    uint8_t values[4] = {};
    ColorIemPatternOptimise(picture.Neighbourhood(), tables.View(), found, values);
    EXPECT_EQ(found[kC] | found[kM] | found[kY] | found[kK], 0);

    // Now 200 >> 3 is 25 against 12, so C counts as changing.
    picture.SetLevel(1, 0, kC, 200);
    ColorIemPatternOptimise(picture.Neighbourhood(), tables.View(), found, values);
    EXPECT_EQ(found[kC], 1);
    // One 200 among sixteen samples gives 1700 / 16 = 106.25, and the expected 107 is that mean
    // rounded up.
    EXPECT_EQ(values[kC], 107);  // row means 100, 100, 125, 100
    // M is uniform and is not reported, although its pattern is listed too.
    EXPECT_EQ(found[kM], 0);
}

TEST(ColorRemapPixel, PairsByRangeAndLightSamples) {
    ColourTables tables;
    for (int i = 1; i <= 3; ++i) tables.t4(i) = 100;          // ranges
    for (int i = 9; i <= 16; ++i) tables.t4(i) = 200;         // centre and light limits
    tables.t4(17) = 1, tables.t4(18) = 3;                     // C of C-M
    tables.t4(21) = 1, tables.t4(22) = 2;                     // M of C-M
    tables.t4(19) = 1, tables.t4(25) = 1;                     // C-Y
    // The maps start at byte 29 and take 256 bytes each, so 541 is map 2, 285 map 1 and 1053 map
    // 4. Adding 50 picks the entry for the level of the test pixel, and the four distinct values
    // show which map was read.
    tables.t4(29 + 50) = 7, tables.t4(541 + 50) = 9;
    tables.t4(285 + 50) = 11, tables.t4(1053 + 50) = 13;

    ColourPicture picture;
    picture.Fill(50, 50, 250, 250);
    IemPixelState none = picture.State();
    ColorRemapPixel<true>(picture.Neighbourhood(), tables.View(), none, 0xC0);
    EXPECT_EQ(none.out[kC], 50) << "no light sample: nothing written";

    // One light pixel at the corner gives C and M a span of 250 - 50 = 200, above the limit of
    // 100. Y and K stay flat, which selects the pair C-M.
    picture.Set(2, 2, 250, 250, 250, 250);
    IemPixelState plain = picture.State();
    ColorRemapPixel<true>(picture.Neighbourhood(), tables.View(), plain, 0xC0);
    EXPECT_EQ(plain.out[kC], 7);
    EXPECT_EQ(plain.out[kM], 9);
    IemPixelState special = picture.State();
    ColorRemapPixel<true>(picture.Neighbourhood(), tables.View(), special, 0xF7);
    // For object 0xF7 the second byte of the enable pair decides: the 3 holds C back, while the 2
    // lets M through. The form without object plane ignores it and remaps C again.
    EXPECT_EQ(special.out[kC], 50) << "enable pair (1, 3)";
    EXPECT_EQ(special.out[kM], 9) << "enable pair (1, 2)";
    IemPixelState without = picture.State();
    ColorRemapPixel<false>(picture.Neighbourhood(), tables.View(), without, 0xF7);
    EXPECT_EQ(without.out[kC], 7);

    // C and Y, the yellow range coming from a sample of line y + 2.
    ColourPicture yellow;
    // M is flat at 250 this time, so the pair is C-Y and C goes through map 1 instead of map 0.
    yellow.Fill(50, 250, 50, 250);
    yellow.Set(0, 2, 250, 250, 250, 250);
    IemPixelState cy = yellow.State();
    ColorRemapPixel<true>(yellow.Neighbourhood(), tables.View(), cy, 0xC0);
    EXPECT_EQ(cy.out[kC], 11);
    EXPECT_EQ(cy.out[kY], 13);
}

TEST(ColorIem3DotLevels, LevelsFromTheEdgeDifference) {
    ColourTables tables;
    tables.t1(104) = 8;  // no sum added
    struct Case {
        uint8_t left;  // C level of the left neighbour
        int e;
        int set;
        uint8_t level;
    };
    // The dot level is 255 - d, with d the difference to the left neighbour: 255 - 155 = 100 and
    // 255 - 17 = 238. An e of 127 gives the same level as 1.
    const Case cases[] = {
        {255, 1, 1, 100},  // d = 155 through the identity curve
        {255, 127, 1, 100},
        {116, 1, 0, 0},    // d equal to t1[0]: no dot level
        {117, 2, 1, 238},  // d = 17
        {255, 0, 0, 0},    // no curve for level 0
    };
    for (const Case& c : cases) {
        ColourPicture picture;
        picture.Fill(100, 255, 255, 255);
        picture.SetLevel(-1, 0, kC, c.left);
        IemPixelState state = picture.State();
        // Code and active mark are set by hand, so a small difference such as 16 still reaches the
        // threshold test instead of being sorted out earlier as flat.
        state.codes[kC] = 0x22;
        state.active[kC] = 1;
        uint8_t result[3] = {};
        EXPECT_EQ(ColorIem3DotLevels<true>(picture.Neighbourhood(), state, tables.View(), 0xC0, c.e,
                                           result),
                  c.set);
        // Without a dot level there is no level to compare, so the 0 in those rows is just a
        // filler.
        if (c.set != 0) {
            EXPECT_EQ(result[0], c.level);
        }
    }
}

}  // namespace
}  // namespace tvra
