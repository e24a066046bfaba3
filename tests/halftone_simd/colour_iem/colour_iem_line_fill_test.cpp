/*
 * Checks how ColorIemLineFill prepares the context that the edge steps read for one line. Init
 * takes a planar band, settings, options and window storage, and each Fill then points the
 * context's rows at that line's neighbourhood. The first test works out every expected pixel from
 * the band itself with plain clamps. The others follow the settings from the side record into the
 * context and check which lines are processed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "halftone_simd/colour_iem/colour_iem_band_fixture.h"

namespace tvra {
namespace {

using testing::ColourIemBand;
using testing::MakeColourIemBand;

// Every row the fill gives reads the band's pixel, with the end pixels
// repeated three columns out and lines past the band's as the nearest.
TEST(ColorIemLineFill, RowsReadTheBandThroughItsBorders) {
    std::mt19937 rng(1);
    for (int32_t context : {0, 2, 3}) {
        for (bool threeLines : {false, true}) {
            const ColourIemBand band = MakeColourIemBand(rng, 21, 5, context, context, 3, 0);
            const ColorIemPlanarBand planar = band.Planar(true);
            ColorIemLineFill fill;
            EdgeWindowStorage storage;
            const ColorIemFillOptions options{threeLines, false, true};
            ASSERT_TRUE(fill.Init(planar, ColorIemBandSettings{}, options, storage));
            // The steps read three columns past a block, the last one too.
            const int end = (band.width - 1) / kColorIemBlockPixels * kColorIemBlockPixels + 19;
            for (int32_t y = 0; y < band.lines; ++y) {
                ColorIemContext c;
                fill.Fill(y, c);
                for (int dy = -3; dy <= 3; ++dy) {
                    // The rows three lines away exist only with threeLines. Without it their
                    // pointers must be null, so both outcomes are asserted before the row is read.
                    const bool filled = threeLines || (dy != -3 && dy != 3);
                    // Clamps to the planar band's own first and last line, not to 0 and lines - 1,
                    // so context lines are expected unchanged and only beyond them does the
                    // nearest line repeat.
                    const int64_t line = std::clamp<int64_t>(y + dy, planar.firstLine, planar.lastLine);
                    for (int p = 0; p < kColorIemPlanes; ++p) {
                        const uint8_t* row = c.Row(dy, p);
                        ASSERT_EQ(row != nullptr, filled);
                        if (!filled) continue;
                        // For a width of 21 and blocks of 16, end is 20 / 16 * 16 + 19 = 35, so
                        // columns 21 to 34 must repeat pixel 20.
                        for (int x = -3; x < end; ++x) {
                            const int sx = std::clamp(x, 0, band.width - 1);
                            ASSERT_EQ(row[x], planar.line0[p * planar.planeStride + line * band.bytesPerLine + sx])
                                << "plane " << p << " line " << y << "+" << dy << " x " << x;
                        }
                    }
                    ASSERT_EQ(c.ObjectRow(dy) != nullptr, filled);
                    if (filled) {
                        for (int x = -3; x < end; ++x) {
                            // Object lines are band.width apart, while plane lines are
                            // bytesPerLine apart.
                            ASSERT_EQ(c.ObjectRow(dy)[x],
                                      planar.objectLine0[line * band.width + std::clamp(x, 0, band.width - 1)]);
                        }
                    }
                }
            }
        }
    }
}

TEST(ColorIemLineFill, SettingsFollowTheEdgeGateAndTheDisableWords) {
    HalftoneSettings settings;
    settings.trapping = 3;
    settings.remapEnable = 1;
    settings.edgeEnhance = 127;
    BandSideRecord side;
    side.kEmpty = 0;
    side.cEmpty = 5;
    side.yEmpty = -1;
    // The third option decides whether the side record's disable words are taken over; without it
    // they come out as 0.
    const ColorIemFillOptions reads{false, false, true};
    const ColorIemFillOptions keepsZero{false, false, false};

    ColorIemBandSettings s = ColorIemSettingsOf(settings, &side, reads);
    EXPECT_EQ(s.trapping, 3);
    EXPECT_EQ(s.remapEnable, 1);
    EXPECT_EQ(s.edgeEnhance, 127);
    EXPECT_EQ(s.planeDisabled[kPlaneK], 0);
    EXPECT_EQ(s.planeDisabled[kPlaneC], 5);
    EXPECT_EQ(s.planeDisabled[kPlaneM], 0);
    // The words keep their value and sign instead of being reduced to 0 or 1.
    EXPECT_EQ(s.planeDisabled[kPlaneY], -1);

    s = ColorIemSettingsOf(settings, &side, keepsZero);
    EXPECT_EQ(s.planeDisabled[kPlaneC], 0);
    EXPECT_EQ(s.planeDisabled[kPlaneY], 0);

    // Band class 2 clears trapping and remapEnable but leaves edgeEnhance alone.
    side.bandClass = 2;
    s = ColorIemSettingsOf(settings, &side, reads);
    EXPECT_EQ(s.trapping, 0);
    EXPECT_EQ(s.remapEnable, 0);
    EXPECT_EQ(s.edgeEnhance, 127);

    s = ColorIemSettingsOf(settings, nullptr, reads);
    EXPECT_EQ(s.trapping, 3);
    EXPECT_EQ(s.planeDisabled[kPlaneC], 0);

    // The context of a line carries them, and nothing of the line before.
    std::mt19937 rng(2);
    const ColourIemBand band = MakeColourIemBand(rng, 16, 2, 0, 0, 0, 0);
    ColorIemLineFill fill;
    EdgeWindowStorage storage;
    // Back to class 0, or the gate would clear the trapping value expected below.
    side.bandClass = 0;
    ASSERT_TRUE(fill.Init(band.Planar(false), ColorIemSettingsOf(settings, &side, reads), reads, storage));
    ColorIemContext c;
    // Stale values, put there so that Fill has something to reset.
    c.blockX = 48;
    c.objectTypeMask[3] = 7;
    fill.Fill(1, c);
    EXPECT_EQ(c.blockX, 0);
    EXPECT_EQ(c.objectTypeMask[3], 0u);
    EXPECT_EQ(c.trapping, 3);
    EXPECT_EQ(c.edgeEnhance, 127);
    EXPECT_EQ(c.planeDisabled[kPlaneC], 5);
    EXPECT_EQ(c.ObjectRow(0), nullptr);
}

TEST(ColorIemLineFill, TagZeroLinesOnlyWhereTheSequenceTakesThem) {
    // The two fills differ in both leading options, so the test does not tell which one admits tag
    // 0.
    ColorIemLineFill plain, pattern;
    std::mt19937 rng(3);
    const ColourIemBand band = MakeColourIemBand(rng, 16, 1, 0, 0, 0, 0);
    EdgeWindowStorage s1, s2;
    ASSERT_TRUE(plain.Init(band.Planar(false), {}, {false, false, true}, s1));
    ASSERT_TRUE(pattern.Init(band.Planar(false), {}, {true, true, true}, s2));
    EXPECT_FALSE(plain.Processes(0));
    EXPECT_TRUE(plain.Processes(1));
    EXPECT_TRUE(pattern.Processes(0));
    ColorIemLineFill refused;
    ColorIemPlanarBand none;
    EXPECT_FALSE(refused.Init(none, {}, {}, s1));
}

}  // namespace
}  // namespace tvra
