/*
 * Runs three SSE2 pattern-code passes and their reference models side by side on random bands and
 * requires equal results. Each band gets its own tables, settings and side record; the line filler
 * is initialised once per band, then fills the context once per line, and the blocks of that line
 * share it. For a block, one random start record is copied into a pair, and the second, third and
 * fourth passes run in that order on the pair, so a later pass meets what the earlier ones left.
 * The seed is fixed and one generator feeds all draws, so adding or moving a draw changes the
 * bands after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "halftone_simd/colour_iem/colour_iem_band_fixture.h"
#include "halftone_simd/colour_iem/colour_iem_reference.h"
#include "halftone_simd/colour_iem/colour_iem_trap_steps.h"

namespace tvra {
namespace {

using testing::ColourIemBand;
using testing::ColourIemTablesFixture;
using testing::MakeColourIemBand;

// A block as the trapping passes meet it: first-pass masks, object mask and
// flag bytes drawn at random, the flags 1, 2 and 3 among them.
struct PassBlock {
    ColorIemContext context;
    ColorIemBlock block;
    alignas(16) uint8_t flags[kColorIemPlanes][kColorIemBlockPixels] = {};

    // Copying a PassBlock copies the pixelFlags pointers but not their targets, so each copy must
    // call this before a pass runs. Otherwise the pointers would not lead to the copy's own flag
    // bytes.
    void Repoint() {
        for (int p = 0; p < kColorIemPlanes; ++p) block.pixelFlags[p] = flags[p];
    }
};

// Repaints the band's planes as runs of two to five pixels from a few
// levels, lines mostly repeating the one above: edges two and three pixels
// apart in every plane, dark K among them.
void PaintRuns(std::mt19937& rng, ColourIemBand& band) {
    static const uint8_t kLevels[] = {0, 20, 60, 100, 140, 149, 150, 200, 255, 255};
    const int64_t stride = band.bytesPerLine;
    const int64_t rows = band.Rows();
    for (int p = 0; p < kColorIemPlanes; ++p) {
        uint8_t* plane = band.pixels.get() + p * rows * stride;
        for (int64_t y = 0; y < rows; ++y) {
            uint8_t* line = plane + y * stride;
            // About two lines in three are copied from the line above. The y > 0 test keeps the
            // first line of a plane from reading the line before it.
            if (y > 0 && rng() % 3 != 0) {
                std::memcpy(line, line - stride, static_cast<size_t>(stride));
                continue;
            }
            for (int64_t x = 0; x < stride;) {
                const int64_t run = 2 + rng() % 4;
                const uint8_t v = kLevels[rng() % std::size(kLevels)];
                // The last run is cut at the stride, so padding bytes are painted too but the next
                // line is not touched.
                for (int64_t k = 0; k < run && x < stride; ++k) line[x++] = v;
            }
        }
    }
}

// A quarter of the masks are full and a quarter empty. In the rest, ANDing two draws leaves each
// of the 16 bits set with a chance of one in four.
uint32_t RandomMask(std::mt19937& rng) {
    switch (rng() % 4) {
        case 0: return 0xFFFF;
        case 1: return 0;
        default: return rng() & rng() & 0xFFFF;
    }
}

// Takes both blocks by reference, so a model call written in the argument list has finished
// changing want before the comparison starts. The flag bytes are not compared.
void ExpectSamePass(const PassBlock& got, const PassBlock& want, uint32_t gotResult, uint32_t wantResult) {
    EXPECT_EQ(gotResult, wantResult);
    EXPECT_EQ(got.block.pass2Mask, want.block.pass2Mask);
    EXPECT_EQ(got.block.pass4Mask, want.block.pass4Mask);
    EXPECT_EQ(std::memcmp(got.block.patternCodes2, want.block.patternCodes2, sizeof got.block.patternCodes2), 0);
    EXPECT_EQ(std::memcmp(got.block.patternCodes4, want.block.patternCodes4, sizeof got.block.patternCodes4), 0);
}

// Every block of random bands through the three passes and their models,
// each pass on the same random block record.
TEST(ColorIemTrapPasses, SSE2PassesMatchTheirModels) {
    std::mt19937 rng(22);
    int taken[3] = {};
    for (int band = 0; band < 240; ++band) {
        // One band in five is 17 to 96 pixels wide, which brings in widths that are not whole
        // blocks.
        const int32_t width = band % 5 == 0 ? 17 + static_cast<int32_t>(rng() % 80) : 48;
        const int32_t context = static_cast<int32_t>(rng() % 4);
        const int smooth = band % 3 == 0 ? 75 : 97;
        ColourIemBand b = MakeColourIemBand(rng, width, 3, context, context, static_cast<int32_t>(rng() % 3), smooth);
        if (band % 2 == 0) PaintRuns(rng, b);
        ColourIemTablesFixture tables(rng);
        // Entries 28 to 31 become 0, 150 or 255, with 255 half of the time. The painted levels 149
        // and 150 lie just below and exactly on the middle value.
        static const uint8_t kDarkLimits[] = {0, 150, 255, 255};
        for (int t = 28; t < 32; ++t) tables.tables.table1[t] = kDarkLimits[rng() % 4];
        HalftoneSettings settings;
        settings.trapping = static_cast<int32_t>(1 + rng() % 3);
        settings.edgeEnhance = 1;
        BandSideRecord side;
        side.kEmpty = rng() % 6 == 0;
        side.cEmpty = rng() % 6 == 0;
        side.mEmpty = rng() % 6 == 0;
        side.yEmpty = rng() % 6 == 0;
        const ColorIemFillOptions options{true, false, true};
        const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, &side, options);
        ColorIemLineFill fill;
        EdgeWindowStorage storage;
        ASSERT_TRUE(fill.Init(b.Planar(true), bandSettings, options, storage));
        for (int32_t y = 0; y < b.lines; ++y) {
            PassBlock start;
            fill.Fill(y, start.context);
            // Only whole blocks are run; pixels left over at the right end are skipped.
            for (int32_t x = 0; x + kColorIemBlockPixels <= width; x += kColorIemBlockPixels) {
                SCOPED_TRACE(::testing::Message() << "band " << band << " line " << y << " block " << x);
                start.context.blockX = x;
                start.block = ColorIemBlock{};
                start.block.pass1Mask = RandomMask(rng);
                // The second-pass mask never overlaps the first: with pass1Mask 0x00F0, a draw of
                // 0xFFFF becomes 0xFF0F. The object mask below keeps the same rule, while
                // pass4Mask is free to overlap.
                start.block.pass2Mask = RandomMask(rng) & ~start.block.pass1Mask;
                start.block.pass4Mask = RandomMask(rng);
                start.context.objectTypeMask[0] = RandomMask(rng) & rng() & ~start.block.pass1Mask;
                for (auto& plane : start.flags) {
                    for (uint8_t& f : plane) f = rng() % 6 == 0 ? static_cast<uint8_t>(1 + rng() % 3) : 0;
                }
                // Both sides start from identical data and keep their own state through the three
                // passes, so a difference left by one pass can also show in the next.
                PassBlock got = start, want = start;
                got.Repoint();
                want.Repoint();
                uint32_t r = SSE2ColorIemPatternCodes2(got.context, tables.dither, got.block);
                ExpectSamePass(got, want, r, reference::PatternCodes2(want.context, tables.dither, want.block));
                taken[0] += r != 0;
                r = SSE2ColorIemPatternCodes3(got.context, tables.dither, got.block);
                ExpectSamePass(got, want, r, reference::PatternCodes3(want.context, tables.dither, want.block));
                taken[1] += r != 0;
                r = SSE2ColorIemPatternCodes4(got.context, tables.dither, got.block);
                ExpectSamePass(got, want, r, reference::PatternCodes4(want.context, tables.dither, want.block));
                taken[2] += r != 0;
                // The fourth pass also on the drawn pass4Mask.
                got = start, want = start;
                // The assignment from start has overwritten the pointers as well, so they are
                // aimed at each copy's own flags again.
                got.Repoint();
                want.Repoint();
                r = SSE2ColorIemPatternCodes4(got.context, tables.dither, got.block);
                ExpectSamePass(got, want, r, reference::PatternCodes4(want.context, tables.dither, want.block));
                taken[2] += r != 0;
                // Stops at the first block that differs, since the failed EXPECT checks do not end
                // the test themselves.
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    // The bands reach every pass's result often enough to judge it.
    for (int n : taken) EXPECT_GT(n, 40);
}

}  // namespace
}  // namespace tvra
