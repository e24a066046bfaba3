/*
 * Runs the SSE2 colour IEM block steps next to reference models on random bands and requires equal
 * results. Each side has its own BlockSide; for every block both start from the same filled line
 * and go through set-up, pattern codes and classification in place, with a comparison after each.
 * Random marks and levels are then put into both sides, and each later step runs on fresh copies,
 * so that none of them sees another's output. All random choices of a run come from one seed,
 * which makes it repeatable.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "halftone_simd/colour_iem/colour_iem_band_fixture.h"
#include "halftone_simd/colour_iem/colour_iem_reference.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"

namespace tvra {
namespace {

using testing::ColourIemBand;
using testing::ColourIemTablesFixture;
using testing::MakeColourIemBand;

// Draws from the same mix as the band's pixels: a uniformly random byte one time in three,
// otherwise an entry of the fixed margin list.
uint8_t MarginLevelFor(std::mt19937& rng) { return testing::MarginLevel(rng); }

// One side of a comparison: its records and the arrays lent to them.
struct BlockSide {
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;

    // After a copy: the pointers lead to this side's own arrays.
    void Repoint() {
        // The default copy leaves these pointers on the source's arrays. A step run on such a copy
        // would change the source, which is the input of the next comparison, while ExpectSame
        // looked at the copy's untouched arrays.
        for (int p = 0; p < kColorIemPlanes; ++p) {
            block.levels[p] = arrays.levels[p];
            context.patternCodes[p] = arrays.codes[p];
            block.pixelFlags[p] = arrays.flags[p];
        }
    }

    // Both assignments overwrite the pointers, so these are set last. The arrays are cleared as
    // raw bytes because ExpectSame compares the whole struct with memcmp, including parts that no
    // step has written.
    void Start(const ColorIemContext& line, int32_t x) {
        context = line;
        context.blockX = x;
        block = ColorIemBlock{};
        std::memset(&arrays, 0, sizeof arrays);
        std::memset(arrays.levels, 0xFF, sizeof arrays.levels);
        for (int p = 0; p < kColorIemPlanes; ++p) {
            block.levels[p] = arrays.levels[p];
            context.patternCodes[p] = arrays.codes[p];
            block.pixelFlags[p] = arrays.flags[p];
        }
    }
};

void ExpectSame(const BlockSide& got, const BlockSide& want, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(std::memcmp(&got.arrays, &want.arrays, sizeof got.arrays), 0);
    EXPECT_EQ(std::memcmp(got.context.objectTypeMask, want.context.objectTypeMask,
                          sizeof got.context.objectTypeMask),
              0);
    EXPECT_EQ(got.block.edgeMask, want.block.edgeMask);
    EXPECT_EQ(got.block.pass1Mask, want.block.pass1Mask);
    EXPECT_EQ(got.block.pass2Mask, want.block.pass2Mask);
    EXPECT_EQ(std::memcmp(got.block.activeMask, want.block.activeMask, sizeof got.block.activeMask), 0);
}

// Runs one step on a copy of both sides and compares what it leaves.
template <typename Got, typename Want>
void CompareStep(const BlockSide& gotIn, const BlockSide& wantIn, const char* step, Got runGot, Want runWant) {
    // The inputs stay as they are, so the caller can hand the same two sides to one step after
    // another.
    BlockSide got = gotIn, want = wantIn;
    got.Repoint();
    want.Repoint();
    EXPECT_EQ(runGot(got), runWant(want)) << step;
    ExpectSame(got, want, step);
}

struct BandCase {
    int32_t width;
    int32_t lines;
    // Used on both sides of the band: 2 gives two context lines above and two below.
    int32_t context;
    int32_t extraBytes;
    int smooth;
};

// Set-up, the first pattern pass and the classification of every block of
// random bands, each step judged on what the step before it left.
void RunBlockSteps(bool objects, const BandCase& bc, uint32_t seed) {
    // The draws come in a fixed order: band, tables, settings, then those inside the block loop.
    // Adding or removing one changes all that follow, and with them the cases a given seed covers.
    std::mt19937 rng(seed);
    const ColourIemBand band = MakeColourIemBand(rng, bc.width, bc.lines, bc.context, bc.context, bc.extraBytes,
                                                 bc.smooth);
    ColourIemTablesFixture tables(rng);
    HalftoneSettings settings;
    settings.trapping = static_cast<int32_t>(rng() % 4);
    static const int32_t kEdgeLevels[] = {0, 1, 2, 127, 3, -1, INT32_MAX};
    settings.edgeEnhance = kEdgeLevels[rng() % std::size(kEdgeLevels)];
    BandSideRecord side;
    side.kEmpty = rng() % 4 == 0;
    side.cEmpty = rng() % 4 == 0;
    side.mEmpty = rng() % 6 == 0;
    side.yEmpty = rng() % 6 == 0;
    ColorIemLineFill fill;
    EdgeWindowStorage storage;
    const ColorIemFillOptions options{true, false, true};
    ASSERT_TRUE(fill.Init(band.Planar(objects), ColorIemSettingsOf(settings, &side, options), options, storage));
    const auto setup = objects ? SSE2ColorIemSetupBlockEx : SSE2ColorIemSetupBlockNo;
    BlockSide got, want;
    for (int32_t y = 0; y < bc.lines; ++y) {
        ColorIemContext line;
        fill.Fill(y, line);
        // Only blocks that fit whole are run. With 16 pixels a block, width 40 gives blocks at 0
        // and 16 and leaves out pixels 32 to 39.
        for (int32_t x = 0; x + kColorIemBlockPixels <= bc.width; x += kColorIemBlockPixels) {
            SCOPED_TRACE(::testing::Message() << "line " << y << " block " << x);
            got.Start(line, x);
            want.Start(line, x);
            const uint32_t s = setup(got.context, tables.dither, got.block);
            ASSERT_EQ(s, reference::SetupBlock(objects, want.context, tables.dither, want.block));
            ExpectSame(got, want, "set-up");
            // Every block runs the pass on the non-blank pixels, so that
            // flat blocks are judged too.
            got.block.edgeMask = want.block.edgeMask = (rng() % 2 != 0) ? s : got.block.edgeMask;
            SSE2ColorIemPatternCodes(got.context, tables.dither, got.block);
            reference::PatternCodes(want.context, tables.dither, want.block);
            ExpectSame(got, want, "pattern codes");
            EXPECT_EQ(SSE2ColorIemClassify(got.context, got.block), 1);
            reference::Classify(want.context, want.block);
            ExpectSame(got, want, "classification");
            // What the corrections would leave: a few marks and changed
            // levels, the same on both sides.
            for (int p = 0; p < kColorIemPlanes; ++p) {
                for (int i = 0; i < kColorIemBlockPixels; ++i) {
                    // Each chained assignment draws once and stores the value on both sides;
                    // separate draws would give the two steps different input. New marks are 1 to
                    // 3.
                    if (rng() % 5 == 0) got.block.correctionMarks[p][i] = want.block.correctionMarks[p][i] = 1 + rng() % 3;
                    if (rng() % 5 == 0) got.arrays.levels[p][i] = want.arrays.levels[p][i] = MarginLevelFor(rng);
                }
            }
            // One mask in three selects all 16 pixels. The others are raw 32-bit draws, so bits
            // above bit 15 can be set too and must not make the sides differ.
            const uint32_t mask = rng() % 3 == 0 ? 0xFFFF : static_cast<uint32_t>(rng());
            const CIEMService& dither = tables.dither;
            // From here on got and want serve only as input, so the order of the five comparisons
            // does not affect their results.
            CompareStep(got, want, "write-back",
                        [&](BlockSide& b) { return (objects ? SSE2ColorIemWriteBackEx : SSE2ColorIemWriteBackNo)(b.context, b.block, dither); },
                        [&](BlockSide& b) { return reference::WriteBack(objects, true, b.context, dither, b.block); });
            CompareStep(got, want, "Y write-back",
                        [&](BlockSide& b) { return (objects ? SSE2ColorIemWriteBackMultiEx : SSE2ColorIemWriteBackMultiNo)(b.context, dither, b.block); },
                        [&](BlockSide& b) { return reference::WriteBack(objects, false, b.context, dither, b.block); });
            CompareStep(got, want, "pattern smoothing",
                        [&](BlockSide& b) { return SSE2ColorIemMethod2Step(b.context, dither, mask, b.block); },
                        [&](BlockSide& b) { return reference::Method2Step(b.context, dither, mask, b.block); });
            CompareStep(got, want, "method-3 object step",
                        [&](BlockSide& b) { return SSE2ColorIemMethod3StepEx(b.context, dither, b.block); },
                        [&](BlockSide& b) { return reference::Method3StepEx(b.context, dither, b.block); });
            CompareStep(got, want, "method-3 Y step",
                        [&](BlockSide& b) { return SSE2ColorIemMethod3Step(b.block, dither, b.context, mask); },
                        [&](BlockSide& b) { return reference::Method3Step(b.block, dither, b.context, mask); });
            // HasFailure covers the whole running test, not just this call. After a failure the
            // later seeds of the same test still start, but each stops after its first block.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

const BandCase kBandCases[] = {
    {16, 6, 0, 0, 60}, {17, 6, 1, 3, 70}, {31, 5, 2, 1, 50}, {40, 8, 3, 0, 80}, {40, 8, 3, 2, 95}, {4960, 2, 2, 1, 75},
};

// Six cases with six runs each use seeds 100 to 135. The trace names line and block but not the
// seed, which is 100 + 6 x case index + n: the third case with n = 4 runs on seed 116.
TEST(SSE2ColorIemBlockSteps, MatchTheModelsWithObjectPlane) {
    uint32_t seed = 100;
    for (const BandCase& bc : kBandCases) {
        for (int n = 0; n < 6; ++n) RunBlockSteps(true, bc, seed++);
    }
}

// Seeds 200 to 235. The band is handed over with a null object line, and set-up and the
// write-backs use their No variants; the smoothing and method-3 steps are the same functions as
// with an object plane.
TEST(SSE2ColorIemBlockSteps, MatchTheModelsWithoutObjectPlane) {
    uint32_t seed = 200;
    for (const BandCase& bc : kBandCases) {
        for (int n = 0; n < 6; ++n) RunBlockSteps(false, bc, seed++);
    }
}

}  // namespace
}  // namespace tvra
