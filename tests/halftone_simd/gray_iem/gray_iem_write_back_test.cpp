/*
 * Checks the SSE2 steps that lower, cap, sharpen or smooth the levels of a 16-pixel block. One
 * test runs each step and its per-pixel model on the same random block and compares both the
 * return value and the bytes. The others place a single pixel in a plain block and compare with
 * results worked out by hand, which also guards against a mistake shared by step and model. Blocks
 * come from `GrayBlock`, whose context, masks and tables are handed to the steps.
 */
#include <gtest/gtest.h>

#include <random>

#include "halftone_simd/gray_iem/gray_iem_block_fixture.h"
#include "halftone_simd/gray_iem/gray_iem_reference.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_write_back.h"

namespace tvra::test {
namespace {

using Levels = std::array<uint8_t, 16>;

// Random masks and neighbour levels for one block.
IemBlockMasks RandomMasks(GrayBlock& b, std::mt19937& rng) {
    IemBlockMasks m = b.Masks();
    m.input = rng() & 0xFFFF;
    m.uncorrected = rng() & 0xFFFF;
    // The cap step raises its whole selection as soon as one selected pixel is flagged, so a
    // random mask alone would hardly ever test the unraised path. Half the blocks therefore have
    // no flag.
    m.flagged = rng() % 2 ? rng() & 0xFFFF : 0;
    m.secondMap = rng() & 0xFFFF;
    for (auto& n : b.neighbours) n = static_cast<uint8_t>(rng());
    return m;
}

// Each step starts again from `before`, so a mismatch in one does not spread to the next.
TEST(SSE2GrayWriteBack, EveryStepMatchesThePerPixelModelOnRandomBlocks) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(2507);
    std::vector<uint8_t> patterns(kIemTable3Bytes);
    // About one pattern in three is listed, so the pattern step meets both outcomes.
    for (auto& t : patterns) t = rng() % 3 == 0;
    // Counts how often each step altered something: lowering, caps, unsharp, pattern. Without it
    // the test could pass on blocks where step and model both do nothing.
    int changed[4] = {};
    for (int round = 0; round < 6000; ++round) {
        // Widths of 1 to 48 include lines shorter than a block, where neighbour columns are
        // clamped to the line.
        GrayBlock b(1 + static_cast<int32_t>(rng() % 48));
        b.Randomise(rng);
        if (rng() % 2) b.RandomTable2(rng);
        for (auto& t : b.tables.table1) t = rng() % 2 ? static_cast<uint8_t>(rng()) : t;
        const IemBlockContext ctx = b.Context();
        const IemBlockMasks m = RandomMasks(b, rng);
        const bool ex = rng() % 2 == 0;
        const Levels before = b.levels;

        alignas(16) Levels got = before, want = before;
        EXPECT_EQ((ex ? &SSE2MonoIemLowerLevelsEx : &SSE2MonoIemLowerLevelsNo)(ctx, m, got.data(), b.tables.table1.data()),
                  reference::GrayLowerLevels(ex, ctx, m, want.data(), b.tables.table1.data()));
        EXPECT_EQ(got, want);
        changed[0] += got != before;

        for (const int bits : {2, 4}) {
            alignas(16) Levels capsGot, capsWant;
            // Caps start full, 3 or 15, since the step can only clear bits in them.
            capsGot.fill(static_cast<uint8_t>((1 << bits) - 1));
            capsWant = capsGot;
            auto* step = bits == 2 ? (ex ? &SSE2MonoIemCap2BitEx : &SSE2MonoIemCap2BitNo)
                                   : (ex ? &SSE2MonoIemCap4BitEx : &SSE2MonoIemCap4BitNo);
            EXPECT_EQ(step(capsGot.data(), m, b.tables.table2.data(), ctx, before.data()),
                      reference::GrayCap(ex, bits, capsWant.data(), m, b.tables.table2.data(), ctx, before.data()));
            EXPECT_EQ(capsGot, capsWant);
            // Samples pixels 0 and 5 only: at 2 bits the sum is 6 when both are uncapped and less
            // once either is capped. This counter can rise twice a round, once per bit depth.
            changed[1] += capsGot[0] + capsGot[5] < 2 * ((1 << bits) - 1);
        }

        got = want = before;
        const uint32_t pixels = rng() & 0xFFFF;
        EXPECT_EQ(SSE2MonoIemUnsharpEx(pixels, got.data(), ctx, b.tables.table2.data()),
                  reference::GrayUnsharp(pixels, want.data(), ctx, b.tables.table2.data()));
        EXPECT_EQ(got, want);
        changed[2] += got != before;

        got = want = before;
        // Three rounds in four offer the full block, the rest a random subset, to show that pixels
        // outside `candidates` stay as they were.
        const uint32_t candidates = rng() % 4 ? 0xFFFF : rng() & 0xFFFF;
        EXPECT_EQ(SSE2MonoIemMethod2Step(got.data(), patterns.data(), candidates, ctx),
                  reference::GrayMethod2Step(want.data(), patterns.data(), candidates, ctx));
        EXPECT_EQ(got, want);
        changed[3] += got != before;
    }
    for (int n : changed) EXPECT_GT(n, 500);
}

// A verified pixel 5 of level v under a flat neighbourhood of level `mean`.
GrayBlock Neighbourhood(int v, int mean) {
    GrayBlock b(32, static_cast<uint8_t>(mean));
    b.At(0, 5) = static_cast<uint8_t>(v);
    // Copies the line into the working levels after pixel 5 is set, so both agree on v. The mean
    // leaves the pixel itself out and is therefore exactly `mean`.
    b.LevelsFromLine();
    return b;
}

// The lowering is (mean - v) x factor >> 2. For 60 under 100, factor 10 gives 400 >> 2 = 100 and
// the level stops at 0; factor 1 gives 10 and leaves 50.
TEST(SSE2GrayWriteBack, LoweringFactorsAndTheProductRule) {
    struct Case {
        const char* what;
        int v, mean, factor, object;
        int level;
    };
    const Case cases[] = {
        {"difference 40, factor 10: 100 lower", 60, 100, 10, 0xFF, 0},
        {"difference 40, factor 1: 10 lower", 60, 100, 1, 0xFE, 50},
        {"a product of 32768 or more gives no lowering", 55, 255, 200, 0xFE, 55},
        {"level 0 is never lowered", 0, 255, 10, 0xFE, 0},
        {"Ex: a pixel outside the groups has factor 0", 60, 100, 10, 0xFF, 60},
    };
    for (const Case& c : cases) {
        for (const bool ex : {false, true}) {
            // The last case holds for Ex only: the No step ignores object types and would lower
            // the pixel to 0.
            if (!ex && c.object == 0xFF && c.level == 60) continue;
            GrayBlock b = Neighbourhood(c.v, c.mean);
            // The factor is looked up at the group's base plus the edge level, so this sets the
            // one for edge level 1.
            b.tables.table1[kGrayIemLowerFactorGroup0 + 1] = static_cast<uint8_t>(c.factor);
            b.ObjectAt(0, 5) = static_cast<uint8_t>(c.object);
            const IemBlockContext ctx = b.Context();
            IemBlockMasks m = b.Masks();
            m.uncorrected = 1u << 5;
            (ex ? &SSE2MonoIemLowerLevelsEx : &SSE2MonoIemLowerLevelsNo)(ctx, m, b.levels.data(), b.tables.table1.data());
            // Object 0xFF belongs to no group, so the Ex step must leave the level at v whatever
            // the factor.
            const int want = !ex || c.object != 0xFF ? c.level : c.v;
            EXPECT_EQ(b.levels[5], want) << c.what << (ex ? " (Ex)" : " (No)");
        }
    }
}

TEST(SSE2GrayWriteBack, CapsByMappedValue) {
    // Identity maps: the mapped value is the difference to the neighbour across.
    struct Case {
        int difference, bits;
        bool raise;
        int cap;
    };
    // The cap is (255 - difference) >> 6 at 2 bits and >> 4 at 4 bits. So 127 gives 128 >> 6 = 2,
    // 128 gives 127 >> 6 = 1, and 17 gives 238 >> 4 = 14.
    const Case cases[] = {
        {63, 2, false, 3}, {64, 2, false, 2},  {127, 2, false, 2}, {128, 2, false, 1}, {191, 2, false, 1},
        // A difference must exceed byte 0 (16) to count.
        {192, 2, false, 0}, {17, 4, false, 14}, {16, 4, false, 15}, {250, 4, false, 0},
        // A flagged pixel whose level lies 40 above its stored level: y gains 40 x 20 >> 4 = 50.
        {192, 2, true, 1},
    };
    for (const Case& c : cases) {
        GrayBlock b(32, 0);
        b.levels[3] = static_cast<uint8_t>(c.raise ? 40 : 0);
        // The neighbour is set relative to the pixel's level, so the raised case keeps its
        // difference of 192: 232 against 40. The stored level stays 0, which yields the gain of
        // 40.
        b.neighbours[3] = static_cast<uint8_t>(c.difference + b.levels[3]);
        const IemBlockContext ctx = b.Context();
        IemBlockMasks m = b.Masks();
        m.input = 1u << 3;
        m.flagged = c.raise ? 1u << 3 : 0;
        alignas(16) Levels caps;
        caps.fill(static_cast<uint8_t>((1 << c.bits) - 1));
        const uint32_t capped = (c.bits == 2 ? &SSE2MonoIemCap2BitNo : &SSE2MonoIemCap4BitNo)(
            caps.data(), m, b.tables.table2.data(), ctx, b.levels.data());
        EXPECT_EQ(caps[3], c.cap) << c.difference << " at " << c.bits << " bits";
        // The returned mask names the pixels selected for capping, so it is 0 exactly where the
        // cap is expected to stay full.
        EXPECT_EQ(capped, caps[3] == (1 << c.bits) - 1 && c.cap == (1 << c.bits) - 1 ? 0u : 1u << 3);
    }
}

TEST(SSE2GrayWriteBack, OnlyEdgeLevelsOneAndTwoWriteBack) {
    for (const int level : {0, 3, -1}) {
        // The pixel lies 140 below its mean and 195 below its neighbour, so it would otherwise be
        // a candidate for these steps. The edge level alone has to stop them.
        GrayBlock b = Neighbourhood(60, 200);
        b.edgeLevel = level;
        b.neighbours[5] = 255;
        const IemBlockContext ctx = b.Context();
        IemBlockMasks m = b.Masks();
        m.uncorrected = m.input = 1u << 5;
        const Levels before = b.levels;
        EXPECT_EQ(SSE2MonoIemLowerLevelsNo(ctx, m, b.levels.data(), b.tables.table1.data()), 0);
        EXPECT_EQ(SSE2MonoIemUnsharpEx(1u << 5, b.levels.data(), ctx, b.tables.table2.data()), 0);
        alignas(16) Levels caps;
        caps.fill(3);
        EXPECT_EQ(SSE2MonoIemCap2BitEx(caps.data(), m, b.tables.table2.data(), ctx, b.levels.data()), 0u);
        EXPECT_EQ(b.levels, before);
        EXPECT_EQ(caps[5], 3);
    }
}

TEST(SSE2GrayWriteBack, PatternStepLeavesFlatNeighbourhoodsAlone) {
    GrayBlock b(32, 100);
    b.tables.table3.fill(1);  // every pattern listed
    // Levels 96 to 103 and the surrounding 100 all give 0x60 under the mask 0xF8, so the step sees
    // no difference although the bytes vary.
    for (int i = 0; i < 16; ++i) b.At(0, i) = static_cast<uint8_t>(96 + i % 8);  // same upper five bits
    b.LevelsFromLine();
    const IemBlockContext ctx = b.Context();
    EXPECT_EQ(SSE2MonoIemMethod2Step(b.levels.data(), b.tables.table3.data(), 0xFFFF, ctx), 0u);
    b.At(-1, 4) = 200;  // one neighbour apart: pixels 3 to 5 are smoothed
    EXPECT_EQ(SSE2MonoIemMethod2Step(b.levels.data(), b.tables.table3.data(), 0xFFFF, b.Context()), 0x38u);
}

}  // namespace
}  // namespace tvra::test
