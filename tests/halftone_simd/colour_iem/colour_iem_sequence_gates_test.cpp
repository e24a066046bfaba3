// Which steps the block sequence runs for the settings that gate them: the
// pattern option's two roles in method 2 and the edge levels of the 2-bit
// cell rework.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "halftone/setup/halftone_records.h"
#include "halftone_simd/colour_iem/colour_iem_band_fixture.h"
#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_step_set.h"

namespace tvra {
namespace {

using testing::ColourIemBand;
using testing::ColourIemTablesFixture;
using testing::MakeColourIemBand;

// Totals for one run of Count. The tests only ask whether a total is above zero, since the exact
// numbers depend on the random band.
struct StepCounts {
    int patternCodes = 0;
    int method2Step = 0;
    int cellPixels = 0;
};
// Global because the steps are static functions, which leaves no object to hold the totals. Count
// clears it before a run and returns a copy.
StepCounts gCounts;

// The SSE2 steps, counted.
template <bool kObject>
struct CountingStepSet : SSE2ColorIemStepSet<kObject> {
    // Hides the inherited step of the same name and then calls it, so the steps that follow still
    // work on real pattern codes.
    static void PatternCodes(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        ++gCounts.patternCodes;
        SSE2ColorIemStepSet<kObject>::PatternCodes(c, d, b);
    }
    static void Method2Step(ColorIemContext& c, const CIEMService& d, uint32_t mask, ColorIemBlock& b) {
        ++gCounts.method2Step;
        SSE2ColorIemStepSet<kObject>::Method2Step(c, d, mask, b);
    }
    // Counts without forwarding, so the cells stay as they are: the tests need only know that the
    // sequence asked for a rework.
    template <bool kMulti>
    static void CellPixel(int, const ColorIemBlock&, const CIEMService&, const ColorIemContext&,
                          const Iem3OutputRows&) {
        ++gCounts.cellPixels;
    }
};

// Runs every block of a random band through the sequence and counts.
template <bool kObject, ColorIemOutput kOutput, int kMethod>
StepCounts Count(const HalftoneSettings& settings) {
    // The fixed seed gives every call the same band and tables, so counts of one instantiation
    // differ only through the settings. A line of 64 pixels is four whole blocks, which makes 24
    // blocks over the 6 lines.
    std::mt19937 rng(77);
    const ColourIemBand band = MakeColourIemBand(rng, 64, 6, 3, 3, 0, 40);
    ColourIemTablesFixture tables(rng);
    const ColorIemFillOptions options{kMethod == 2, false, true};
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, nullptr, options);
    ColorIemLineFill fill;
    EdgeWindowStorage storage;
    EXPECT_TRUE(fill.Init(band.Planar(kObject), bandSettings, options, storage));
    ColorIemBlockSequence<kObject, kOutput, kMethod, CountingStepSet<kObject>> sequence(tables.dither, 0,
                                                                                        settings.patternOpt);
    gCounts = {};
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;
    uint8_t cells[2][3][8] = {};
    Iem3OutputRows rows;
    for (int k = 0; k < 3; ++k) {
        rows.upper[k] = cells[0][k];
        rows.lower[k] = cells[1][k];
    }
    for (int32_t y = 0; y < band.lines; ++y) {
        fill.Fill(y, context);
        for (int32_t x = 0; x < band.width; x += kColorIemBlockPixels) {
            // A block for which BeforeScreening returns false skips the second half, so cell
            // pixels are counted only in blocks that go on to screening.
            if (sequence.BeforeScreening(context, x, block, arrays)) sequence.AfterScreening(context, block, rows);
        }
    }
    return gCounts;
}

TEST(ColorIemSequenceGates, PatternOptionTurnsMethod2EdgeStepsOnButOnlyOneRunsThePatternStep) {
    struct Case {
        int32_t patternOpt;
        bool edgeSteps;
        bool patternStep;
    };
    // The values 1, 2 and -1 all run the pattern codes, but only 1 reaches Method2Step, so the two
    // gates cannot share one test for non-zero.
    for (const Case c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}, Case{-1, true, false}}) {
        SCOPED_TRACE(c.patternOpt);
        HalftoneSettings settings;  // trapping and edge level 0
        settings.patternOpt = c.patternOpt;
        for (const StepCounts n : {Count<true, ColorIemOutput::kTwoBit, 2>(settings),
                                   Count<false, ColorIemOutput::kBiLevel, 2>(settings)}) {
            EXPECT_EQ(n.patternCodes > 0, c.edgeSteps);
            EXPECT_EQ(n.method2Step > 0, c.patternStep);
        }
    }
}

TEST(ColorIemSequenceGates, TwoBitCellsAreReworkedForTheEdgeLevelsTheTableHolds) {
    struct Case {
        int32_t edgeEnhance;
        bool twoBit;  // the 2-bit cells are reworked
    };
    // Level 3, just past 2, is off although 127 is on, so neither a test for non-zero nor one for
    // a single range would pass.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{127, true}, Case{3, false},
                         Case{-1, false}, Case{INT32_MAX, false}}) {
        SCOPED_TRACE(c.edgeEnhance);
        HalftoneSettings settings;
        settings.edgeEnhance = c.edgeEnhance;
        const int twoBitEx = Count<true, ColorIemOutput::kTwoBit, 3>(settings).cellPixels;
        const int twoBitNo = Count<false, ColorIemOutput::kTwoBit, 3>(settings).cellPixels;
        EXPECT_EQ(twoBitEx > 0, c.twoBit);
        EXPECT_EQ(twoBitNo > 0, c.twoBit);
        // The 1-bit rework keeps its own rule for every level.
        const int biLevel = Count<true, ColorIemOutput::kBiLevel, 3>(settings).cellPixels;
        // Also shows that the band has pixels to rework at each level tried, so a 2-bit count of
        // zero comes from the gate and not from an empty band.
        EXPECT_GT(biLevel, 0);
    }
}

}  // namespace
}  // namespace tvra
