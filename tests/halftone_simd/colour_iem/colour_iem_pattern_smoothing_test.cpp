#include <gtest/gtest.h>

#include "halftone_simd/colour_iem/planar_picture.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"

namespace tvra {
namespace {

using testing::PlanarPicture;
constexpr int kPixel = PlanarPicture::kPixel;

// K of pixel 5 at the corner of a checker of 0 and 200 that covers its
// window: lines -2 .. +1, columns -2 .. +1. Every line of the window
// averages 100, the 0 samples are at or below it: pattern 0xA5A5.
PlanarPicture Checker() {
    PlanarPicture p(100, 255, 255, 255);
    for (int dy = -2; dy <= 1; ++dy) {
        for (int dx = -2; dx <= 1; ++dx) p.At(kPlaneK, dx, dy) = (dx + dy) % 2 == 0 ? 0 : 200;
    }
    for (int n = 0; n < 4; ++n) p.arrays.levels[n][kPixel] = 77;
    return p;
}

TEST(SSE2ColorIemMethod2Step, ListedPatternTakesTheWindowAverage) {
    PlanarPicture p = Checker();
    p.tables.table3[0xA5A5] = 1;
    EXPECT_EQ(SSE2ColorIemMethod2Step(p.context, p.dither, 0xFFFF, p.block), 1);
    EXPECT_EQ(p.arrays.levels[kPlaneK][kPixel], 100);
    EXPECT_EQ(p.arrays.flags[kPlaneK][kPixel], 1);
    EXPECT_EQ(p.arrays.levels[kPlaneC][kPixel], 77);  // C is flat white

    // Outside the mask, or with the pattern not listed: untouched.
    PlanarPicture masked = Checker();
    masked.tables.table3[0xA5A5] = 1;
    SSE2ColorIemMethod2Step(masked.context, masked.dither, ~(1u << kPixel), masked.block);
    EXPECT_EQ(masked.arrays.levels[kPlaneK][kPixel], 77);
    PlanarPicture unlisted = Checker();
    unlisted.tables.table3[0x5A5A] = 1;
    SSE2ColorIemMethod2Step(unlisted.context, unlisted.dither, 0xFFFF, unlisted.block);
    EXPECT_EQ(unlisted.arrays.levels[kPlaneK][kPixel], 77);
    EXPECT_EQ(unlisted.arrays.flags[kPlaneK][kPixel], 0);
}

TEST(SSE2ColorIemMethod2Step, FlatPixelsAreNeverSmoothed) {
    // Levels 16 to 23 share their top five bits: flat whatever the pattern.
    PlanarPicture p(16, 255, 255, 255);
    for (int dy = -2; dy <= 1; ++dy) {
        for (int dx = -2; dx <= 1; ++dx) p.At(kPlaneK, dx, dy) = (dx + dy) % 2 == 0 ? 16 : 23;
    }
    for (auto& b : p.tables.table3) b = 1;
    SSE2ColorIemMethod2Step(p.context, p.dither, 0xFFFF, p.block);
    EXPECT_EQ(p.arrays.flags[kPlaneK][kPixel], 0);
    EXPECT_EQ(p.arrays.levels[kPlaneK][kPixel], 0xFF);
    // 15 beside 16 differs in those bits: the pixel becomes a candidate.
    p.At(kPlaneK, 1, 0) = 15;
    SSE2ColorIemMethod2Step(p.context, p.dither, 0xFFFF, p.block);
    EXPECT_EQ(p.arrays.flags[kPlaneK][kPixel], 1);
}

}  // namespace
}  // namespace tvra
