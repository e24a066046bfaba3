/*
 * Runs random and text-like bands block by block through the SSE2 block sequence and through the
 * same sequence built on the reference steps, and requires equal records, arrays and cells after
 * each block. A line fill prepares a context per line, BeforeScreening turns it into a block
 * record and arrays, and AfterScreening reworks the cells from that same record. A third sequence
 * with new records for each block shows that reused records carry nothing over. Further tests
 * compare whole-band output with and without the edge gate and check which trapping levels ask for
 * edge work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "halftone_simd/colour_iem/colour_iem_band_fixture.h"
#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_reference.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_step_set.h"

namespace tvra {
namespace {

using testing::ColourIemBand;
using testing::ColourIemTablesFixture;
using testing::MakeColourIemBand;
template <bool kObject>
using ReferenceStepSet = reference::ReferenceStepSet<kObject>;

// The records of a block without their pointers, which differ per side.
void ExpectSameBlock(const ColorIemBlock& got, const ColorIemBlock& want) {
    // Works on copies, because the pointers are overwritten below while the caller still needs the
    // real ones for AfterScreening. Comparing the bytes covers the members without naming them.
    ColorIemBlock a = got, b = want;
    for (ColorIemBlock* r : {&a, &b}) {
        for (auto& p : r->levels) p = nullptr;
        for (auto& p : r->pixelFlags) p = nullptr;
        // Whether an output pointer is set is part of the result, so null stays null and any other
        // pointer becomes the same marker, which is not dereferenced.
        for (auto& p : r->multiLevelOut) p = p == nullptr ? nullptr : reinterpret_cast<uint8_t*>(1);
    }
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// One band shape. RunSequence passes context for both context arguments of the band maker, so the
// two are equal here.
struct SequenceCase {
    int32_t width;
    int32_t lines;
    int32_t context;
    int32_t extraBytes;
    bool text = false;  // white paper with a few strokes and dots
};
// The widths vary how much of the last block is inside the line: 16 and 4960 end on a whole block,
// 17 leaves one pixel, 31 leaves fifteen, 40 and 1000 leave eight and 75 leaves eleven.
const SequenceCase kSequenceCases[] = {{16, 5, 0, 0},  {17, 4, 1, 3},       {31, 4, 2, 1},        {40, 6, 3, 2},
                                       {4960, 2, 3, 1}, {75, 9, 3, 2, true}, {1000, 3, 3, 0, true}};

// Text on white: the random levels kept only in strokes three columns wide
// (each in one plane, or in all four) and in scattered dots, so that blank
// blocks, planes flat across a block and blocks of ink follow each other.
// Where every plane is white the object plane is blank too.
void MakeText(std::mt19937& rng, ColourIemBand& band) {
    const int64_t rows = band.Rows();
    const int64_t plane = rows * band.bytesPerLine;
    for (int64_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < band.width; ++x) {
            // Columns 0 to 2 ink plane 0, 37 to 39 plane 1, and 148 to 150, stroke 4, all planes;
            // column 185 starts again with plane 0. As 37 is no multiple of the block width,
            // strokes start at shifting places in a block (0, 5, 10, 15), and the one at column
            // 111 crosses into the next block.
            const int stroke = x % 37 < 3 ? (x / 37) % 5 : -1;
            bool ink = false;
            for (int p = 0; p < kColorIemPlanes; ++p) {
                uint8_t& v = band.pixels[p * plane + y * band.bytesPerLine + x];
                // Ink keeps the random level already in the band, so only the other pixels are
                // written. Outside the strokes about one value in 97 survives as a dot, drawn for
                // each plane on its own.
                if ((stroke == p || stroke == 4) || rng() % 97 == 0) {
                    ink = true;
                } else {
                    v = 255;
                }
            }
            // The low six bits are all set and the top two are random, giving 0x3F, 0x7F, 0xBF or
            // 0xFF, so blank pixels do not all carry the same byte. Object lines are width bytes
            // apart, not bytesPerLine.
            if (!ink) band.objects[y * band.width + x] = static_cast<uint8_t>(0x3F | (rng() % 4) << 6);
        }
    }
}

// A table 4 whose thresholds let secondaries through and whose maps are
// random.
void RemapTable(std::mt19937& rng, IemTables& tables) {
    uint8_t* t = tables.table4.data();
    t[0] = 1;
    // Only bytes 1 to 4 and 8 keep these values. The lines below overwrite the rest of the range,
    // so they have to come after this loop.
    for (int n = 1; n <= 28; ++n) t[n] = static_cast<uint8_t>(rng() % 256);
    t[5] = t[6] = t[7] = 128;
    t[9] = t[10] = t[11] = t[12] = 160;
    t[13] = t[14] = t[15] = t[16] = 200;
    for (int n = 17; n <= 28; ++n) t[n] = static_cast<uint8_t>(rng() % 3);
    for (size_t n = 29; n < tables.table4.size(); ++n) t[n] = static_cast<uint8_t>(rng());
}

// Runs one band through the three sequences in step. Band, tables and settings all come from one
// generator, so a seed reproduces its case, and an added or removed draw changes everything drawn
// after it.
template <bool kObject, ColorIemOutput kOutput, int kMethod>
void RunSequence(const SequenceCase& sc, uint32_t seed) {
    std::mt19937 rng(seed);
    // The last argument alternates with the seed, so the eight consecutive seeds of each case
    // cover both values.
    ColourIemBand band = MakeColourIemBand(rng, sc.width, sc.lines, sc.context, sc.context, sc.extraBytes, seed % 2 ? 75 : 97);
    if (sc.text) MakeText(rng, band);
    ColourIemTablesFixture tables(rng);
    RemapTable(rng, tables.tables);
    // The trapping limits, weights, shifts and offsets, at random in half
    // the bands.
    if (rng() % 2 == 0) {
        for (int n = 1; n <= 48; ++n) {
            // Bytes 28 to 31 keep what the fixture gave them. About a third of the others become
            // 0, so that zero entries turn up often.
            if (n < 28 || n > 31) tables.tables.table1[n] = rng() % 3 == 0 ? 0 : static_cast<uint8_t>(rng());
        }
    }
    static const int32_t kEdgeLevels[] = {0, 1, 2, 127, 3, -1, INT32_MAX};
    HalftoneSettings settings;
    settings.edgeEnhance = kEdgeLevels[rng() % std::size(kEdgeLevels)];
    // Stays within 0 to 3, the levels for which LineWork reports edge work; the assertion below
    // relies on that.
    settings.trapping = static_cast<int32_t>(rng() % 4);
    settings.patternOpt = static_cast<int32_t>(rng() % 2);
    settings.remapEnable = static_cast<int32_t>(rng() % 2);
    BandSideRecord side;
    side.kEmpty = rng() % 5 == 0;
    side.cEmpty = rng() % 5 == 0;
    side.yEmpty = rng() % 5 == 0;
    const ColorIemFillOptions options{kMethod == 2, kMethod == 2 && settings.patternOpt != 0, true};
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, &side, options);
    ColorIemLineFill fill;
    EdgeWindowStorage storage;
    // A failed assertion leaves only this function, which is why RunSequenceCases checks for
    // failure after each call.
    ASSERT_TRUE(fill.Init(band.Planar(kObject), bandSettings, options, storage));

    using Sse2 = ColorIemBlockSequence<kObject, kOutput, kMethod, SSE2ColorIemStepSet<kObject>>;
    using Model = ColorIemBlockSequence<kObject, kOutput, kMethod, ReferenceStepSet<kObject>>;
    Sse2 sse2(tables.dither, bandSettings.remapEnable, settings.patternOpt);
    Model model(tables.dither, bandSettings.remapEnable, settings.patternOpt);
    ASSERT_EQ(Sse2::LineWork(bandSettings.trapping), ColorIemLineWork::kEdgeWork);

    // Beside it the SSE2 sequence on new records for every block: a block
    // reusing the records of the ones before reads nothing they left.
    Sse2 fresh(tables.dither, bandSettings.remapEnable, settings.patternOpt);

    // Each sequence has its own context, filled anew on every line. BeforeScreening may change the
    // context it is given, so a shared one would let one side's work reach the other.
    ColorIemContext gotContext, wantContext, freshContext;
    // Declared outside the loops on purpose: these records pass from block to block and line to
    // line, and the fresh ones below are compared with them.
    ColorIemBlock got, want;
    ColorIemBlockArrays gotArrays, wantArrays;
    for (int32_t y = 0; y < sc.lines; ++y) {
        fill.Fill(y, gotContext);
        fill.Fill(y, wantContext);
        fill.Fill(y, freshContext);
        for (int32_t x = 0; x < sc.width; x += kColorIemBlockPixels) {
            SCOPED_TRACE(::testing::Message() << "line " << y << " block " << x);
            // The last block of a line may run past its end.
            const int32_t inside = std::min(sc.width - x, kColorIemBlockPixels);
            // For width 17 the second block has inside 1, so pixels is 0x0001 and the 15 other
            // bits are past the end. A whole block gives 0xFFFF.
            const uint32_t pixels = (1u << inside) - 1;
            // Both sides start from the same pattern, so bytes that neither writes compare equal,
            // and a byte written by only one side shows up unless it happens to be 0xA5.
            std::memset(&gotArrays, 0xA5, sizeof gotArrays);
            std::memset(&wantArrays, 0xA5, sizeof wantArrays);
            const bool screen = sse2.BeforeScreening(gotContext, x, got, gotArrays, pixels);
            ASSERT_EQ(screen, model.BeforeScreening(wantContext, x, want, wantArrays, pixels));
            ExpectSameBlock(got, want);
            {
                ColorIemBlock freshBlock;
                ColorIemBlockArrays freshArrays;
                std::memset(&freshArrays, 0xA5, sizeof freshArrays);
                ASSERT_EQ(screen, fresh.BeforeScreening(freshContext, x, freshBlock, freshArrays, pixels));
                // The record is compared only for blocks to be screened, since otherwise a reused
                // one may still hold values of an earlier block. The arrays were refilled, so they
                // must match either way.
                if (screen) ExpectSameBlock(got, freshBlock);
                EXPECT_EQ(std::memcmp(&gotArrays, &freshArrays, sizeof gotArrays), 0);
            }
            if (screen) {
                // Pixels past the end are blank and in no other mask.
                const uint32_t past = ~pixels & 0xFFFF;
                EXPECT_EQ(sse2.NonBlank() & past, 0u);
                EXPECT_EQ((got.edgeMask | got.pass1Mask | got.pass2Mask) & past, 0u);
                for (int p = 0; p < kColorIemPlanes; ++p) {
                    EXPECT_EQ((got.activeMask[p] | got.altScreenMask[p]) & past, 0u);
                    // Past the end every level reads 255, the white that MakeText uses for paper.
                    for (int i = inside; i < kColorIemBlockPixels; ++i) EXPECT_EQ(gotArrays.levels[p][i], 255);
                }
                // Object type mask 0 takes all pixels past the end and the other types take none,
                // so no step chosen by type can pick them up.
                EXPECT_EQ(gotContext.objectTypeMask[0] & past, past);
                for (int t = 1; t < kObjectTypeCount; ++t) EXPECT_EQ(gotContext.objectTypeMask[t] & past, 0u);
                for (uint32_t values : got.multiLevelResult) EXPECT_EQ(values & past, 0u);
            }
            EXPECT_EQ(std::memcmp(&gotArrays, &wantArrays, sizeof gotArrays), 0);
            EXPECT_EQ(std::memcmp(gotContext.objectTypeMask, wantContext.objectTypeMask,
                                  sizeof gotContext.objectTypeMask),
                      0);
            if (kMethod == 3 && screen) {
                // Screened cells stand in as random bytes, the same on both sides.
                uint8_t cells[2][2][3][8];
                for (auto& b : cells[0]) {
                    for (auto& row : b) {
                        for (auto& v : row) v = static_cast<uint8_t>(rng());
                    }
                }
                std::memcpy(cells[1], cells[0], sizeof cells[0]);
                Iem3OutputRows rows[2];
                for (int s = 0; s < 2; ++s) {
                    for (int k = 0; k < 3; ++k) {
                        rows[s].upper[k] = cells[s][0][k];
                        rows[s].lower[k] = cells[s][1][k];
                    }
                }
                // Has to run before the next BeforeScreening, which would overwrite the context
                // and record it reads.
                sse2.AfterScreening(gotContext, got, rows[0]);
                model.AfterScreening(wantContext, want, rows[1]);
                EXPECT_EQ(std::memcmp(cells[0], cells[1], sizeof cells[0]), 0);
            }
            // Stops at the first block that differs. The records are reused, so later blocks could
            // only repeat or blur the first difference.
            if (::testing::Test::HasFailure()) return;
        }
    }
}

template <bool kObject, ColorIemOutput kOutput, int kMethod>
void RunSequenceCases(uint32_t seed) {
    for (const SequenceCase& sc : kSequenceCases) {
        // The seed runs on across the cases: seven cases of eight seeds use 56 in a row, fewer
        // than the 100 between the families below. A new case must keep the total within 100 or
        // families will share seeds.
        for (int n = 0; n < 8; ++n) {
            RunSequence<kObject, kOutput, kMethod>(sc, seed++);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// Method 3 is run with 1-bit and 2-bit output only. After a failure the later families still
// start, but each ends by its first block.
template <bool kObject>
void RunEveryFamily(uint32_t seed) {
    RunSequenceCases<kObject, ColorIemOutput::kBiLevel, 1>(seed);
    RunSequenceCases<kObject, ColorIemOutput::kTwoBit, 1>(seed + 100);
    RunSequenceCases<kObject, ColorIemOutput::kFourBit, 1>(seed + 200);
    RunSequenceCases<kObject, ColorIemOutput::kBiLevel, 2>(seed + 300);
    RunSequenceCases<kObject, ColorIemOutput::kTwoBit, 2>(seed + 400);
    RunSequenceCases<kObject, ColorIemOutput::kFourBit, 2>(seed + 500);
    RunSequenceCases<kObject, ColorIemOutput::kBiLevel, 3>(seed + 600);
    RunSequenceCases<kObject, ColorIemOutput::kTwoBit, 3>(seed + 700);
}

TEST(ColorIemBlockSequence, SSE2StepsMatchTheModelsWithObjectPlane) { RunEveryFamily<true>(1000); }
TEST(ColorIemBlockSequence, SSE2StepsMatchTheModelsWithoutObjectPlane) { RunEveryFamily<false>(2000); }

// Runs the SSE2 sequence over a band; the blocks' arrays and records, one
// after another.
template <bool kObject, ColorIemOutput kOutput, int kMethod>
std::vector<uint8_t> SequenceOutput(const ColourIemBand& band, const ColourIemTablesFixture& tables,
                                    const HalftoneSettings& settings, const BandSideRecord& side) {
    const ColorIemFillOptions options{kMethod == 2, false, true};
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, &side, options);
    ColorIemLineFill fill;
    EdgeWindowStorage storage;
    std::vector<uint8_t> out;
    if (!fill.Init(band.Planar(kObject), bandSettings, options, storage)) return out;
    ColorIemBlockSequence<kObject, kOutput, kMethod, SSE2ColorIemStepSet<kObject>> sequence(
        tables.dither, bandSettings.remapEnable, settings.patternOpt);
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;
    for (int32_t y = 0; y < band.lines; ++y) {
        fill.Fill(y, context);
        for (int32_t x = 0; x + kColorIemBlockPixels <= band.width; x += kColorIemBlockPixels) {
            // Cleared for each block, so bytes the sequence leaves unwritten are equal in both
            // runs and cannot hide or fake a difference.
            std::memset(&arrays, 0, sizeof arrays);
            out.push_back(sequence.BeforeScreening(context, x, block, arrays) ? 1 : 0);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&arrays);
            out.insert(out.end(), bytes, bytes + sizeof arrays);
            out.push_back(static_cast<uint8_t>(block.edgeMask));
            out.push_back(static_cast<uint8_t>(block.edgeMask >> 8));
        }
    }
    return out;
}

// An edge gate of 2 takes trapping and the remap out of the band: trapping
// 3 with the remap on then gives what trapping 0 with the remap off gives.
template <bool kObject, ColorIemOutput kOutput, int kMethod>
void ExpectGateTwoIsTrappingZero(uint32_t seed) {
    std::mt19937 rng(seed);
    const ColourIemBand band = MakeColourIemBand(rng, 64, 4, 3, 3, 1, 90);
    ColourIemTablesFixture tables(rng);
    RemapTable(rng, tables.tables);
    HalftoneSettings gated;
    gated.edgeEnhance = 1;
    gated.trapping = 3;
    gated.remapEnable = 1;
    BandSideRecord gate;
    gate.bandClass = 2;
    // Copied from the gated settings, so the edge level and all else stay equal and only trapping
    // and the remap differ.
    HalftoneSettings plain = gated;
    plain.trapping = 0;
    plain.remapEnable = 0;
    const std::vector<uint8_t> got = SequenceOutput<kObject, kOutput, kMethod>(band, tables, gated, gate);
    // Without this check two failed runs, both empty, would pass as equal.
    EXPECT_FALSE(got.empty());
    EXPECT_EQ(got, (SequenceOutput<kObject, kOutput, kMethod>(band, tables, plain, BandSideRecord{})));
    // Without the gate trapping 3 does change the band.
    EXPECT_NE(got, (SequenceOutput<kObject, kOutput, kMethod>(band, tables, gated, BandSideRecord{})));
}

// The four runs cover each method and each output depth at least once, with and without the object
// plane.
TEST(ColorIemBlockSequence, EdgeGateTwoRunsWithoutTrappingAndRemap) {
    ExpectGateTwoIsTrappingZero<true, ColorIemOutput::kBiLevel, 1>(31);
    ExpectGateTwoIsTrappingZero<false, ColorIemOutput::kTwoBit, 2>(32);
    ExpectGateTwoIsTrappingZero<true, ColorIemOutput::kFourBit, 2>(33);
    ExpectGateTwoIsTrappingZero<false, ColorIemOutput::kTwoBit, 3>(34);
}

TEST(ColorIemBlockSequence, EveryTrappingLevelTakesEdgeWork) {
    using Method1 = ColorIemBlockSequence<true, ColorIemOutput::kBiLevel, 1, SSE2ColorIemStepSet<true>>;
    using Method2 = ColorIemBlockSequence<false, ColorIemOutput::kTwoBit, 2, SSE2ColorIemStepSet<false>>;
    using Method3 = ColorIemBlockSequence<true, ColorIemOutput::kTwoBit, 3, SSE2ColorIemStepSet<true>>;
    for (int32_t trapping = 0; trapping <= 3; ++trapping) {
        EXPECT_EQ(Method1::LineWork(trapping), ColorIemLineWork::kEdgeWork);
        EXPECT_EQ(Method2::LineWork(trapping), ColorIemLineWork::kEdgeWork);
        EXPECT_EQ(Method3::LineWork(trapping), ColorIemLineWork::kEdgeWork);
    }
    // Takes the values next to the range on both sides and the two extremes, so a check of only
    // one bound would fail. Method 3 is not asked here, so the test fixes nothing for it outside 0
    // to 3.
    for (int32_t trapping : {4, -1, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(Method1::LineWork(trapping), ColorIemLineWork::kNoEdgeWork);
        EXPECT_EQ(Method2::LineWork(trapping), ColorIemLineWork::kNoEdgeWork);
    }
}

}  // namespace
}  // namespace tvra
