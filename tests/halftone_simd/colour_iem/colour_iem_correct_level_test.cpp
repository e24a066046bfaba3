/*
 * Checks the correction of a single pixel's level on small hand-made pictures, with expected
 * values worked out from the correction formula. The first three tests set a pattern code by hand
 * and call the level correction for C alone, looking at the returned match and the resulting
 * level. The last test goes one step up and checks which planes the marked-pixel step hands on,
 * and that it stores both the new level and the mark.
 */
#include <gtest/gtest.h>

#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/planar_picture.h"

namespace tvra {
namespace {

using testing::PlanarPicture;
// SetPixel, At and Object take offsets from this pixel, so (-1, 0) is its left neighbour, whereas
// codes, levels and masks are indexed by kPixel itself.
constexpr int kPixel = PlanarPicture::kPixel;

// C = M = 0, Y = K = 255 everywhere.
PlanarPicture CyanMagenta() { return PlanarPicture(255, 0, 0, 255); }

uint8_t CorrectC(PlanarPicture& picture, bool objects, uint8_t code, uint8_t activePlanes, bool* matched) {
    picture.arrays.codes[kPlaneC][kPixel] = code;
    uint8_t results[4] = {};
    IemCorrectionRequest request;
    // A request counts C as plane 0, and its result is read from results[0], while the picture's
    // arrays are indexed by kPlaneC; the two numberings must not be mixed.
    request.plane = 0;  // C
    request.activePlanes = activePlanes;
    request.results = results;
    request.codes = picture.arrays.codes[kPlaneC];
    const auto correct = objects ? SSE2ColorIemCorrectLevelEx : SSE2ColorIemCorrectLevelNo;
    *matched = correct(request, picture.context, picture.dither, kPixel);
    return results[0];
}

TEST(SSE2ColorIemCorrectLevel, StepOnTheLeft) {
    // Left neighbour white, C 100 two to the left: D0 254, N 0, d 100,
    // A 62, S 62, C 0 + ((70 x 96 x 62) >> 14) = 25.
    for (int32_t edge : {1, 127}) {
        // The 70 in the formula is 170 - d with d = 100, and 70 x 96 x 62 = 416640, which shifted
        // right by 14 gives 25. Edge levels 1 and 127 must agree.
        PlanarPicture p = CyanMagenta();
        p.context.edgeEnhance = edge;
        p.SetPixel(-1, 0, 255);
        p.At(kPlaneC, -2, 0) = 100;
        bool matched = false;
        EXPECT_EQ(CorrectC(p, false, 0x22, 3, &matched), 25) << edge;
        EXPECT_TRUE(matched);
    }
}

TEST(SSE2ColorIemCorrectLevel, NeighbourOfTheSpecialObjectType) {
    // Right neighbour white and of object type 0x37: F = T[72] = 200,
    // A 124; the plane set shares it out.
    struct Case {
        uint8_t activePlanes, want;
    };
    // Here d is 0, so the level is (170 x 96 x S) >> 14. C and M together (3) keep S at 124,
    // giving 123; C alone (1) doubles it to 248, giving 247; all four planes (15) end at 56, which
    // takes an S of 57.
    for (const Case c : {Case{3, 123}, Case{1, 247}, Case{15, 56}}) {
        PlanarPicture p = CyanMagenta();
        p.SetPixel(1, 0, 255);
        p.Object(1, 0) = 0x37;
        bool matched = false;
        EXPECT_EQ(CorrectC(p, true, 0x35, c.activePlanes, &matched), c.want) << int{c.activePlanes};
        EXPECT_TRUE(matched);
    }
}

TEST(SSE2ColorIemCorrectLevel, EntryTests) {
    struct Case {
        const char* what;
        bool objects;
        uint8_t ownObject;
        uint8_t code;
        bool matched;
    };
    // 0xFD is type 0x3D with the top two bits set, so the type test has to ignore those bits.
    const Case cases[] = {
        {"type 0x37 pixel", true, 0x37, 0x22, false}, {"type 0x3D pixel", true, 0xFD, 0x22, false},
        {"type 0x1B pixel", true, 0x1B, 0x22, false}, {"type 0x2B pixel", true, 0x2B, 0x22, false},
        {"type 0x3E pixel with byte 52 at 1", true, 0x3E, 0x22, false},
        {"no object test without object plane", false, 0x37, 0x22, true},
        {"line class", false, 0, 0xA3, false}, {"flat", false, 0, 0x00, false},
    };
    for (const Case& c : cases) {
        PlanarPicture p = CyanMagenta();
        p.SetPixel(-1, 0, 255);
        p.At(kPlaneC, -2, 0) = 100;
        p.Object(0, 0) = c.ownObject;
        bool matched = true;
        // The picture is that of StepOnTheLeft, so an accepted pixel gives 25 again. A refused one
        // must leave the result at the 0 it was initialised with.
        EXPECT_EQ(CorrectC(p, c.objects, c.code, 3, &matched), c.matched ? 25 : 0) << c.what;
        EXPECT_EQ(matched, c.matched) << c.what;
    }
}

TEST(SSE2ColorIemCorrectMarkedPixel, OnlyDarkSidesAreCorrectedAndMarked) {
    for (bool objects : {false, true}) {
        PlanarPicture p = CyanMagenta();
        p.SetPixel(-1, 0, 255);
        for (int plane = 0; plane < kColorIemPlanes; ++plane) p.block.activeMask[plane] = 1u << kPixel;
        p.block.activeMask[kPlaneY] = p.block.activeMask[kPlaneK] = 0;
        // C is a ramp (role 1), M the dark side (role 2): only M is handed on.
        p.arrays.codes[kPlaneC][kPixel] = 0x21;
        p.arrays.codes[kPlaneM][kPixel] = 0x22;
        const auto step = objects ? SSE2ColorIemCorrectMarkedPixelEx : SSE2ColorIemCorrectMarkedPixelNo;
        EXPECT_EQ(step(p.dither, p.context, p.block, kPixel), 1);
        // M: d = 0, A 62, S 62 (planes C and M), 0 + ((170 x 96 x 62) >> 14) = 61.
        EXPECT_EQ(p.arrays.levels[kPlaneM][kPixel], 61);
        EXPECT_EQ(p.block.correctionMarks[kPlaneM][kPixel], kMarkCorrected);
        // C was active too, so its untouched block level and mark show that the role in the code
        // decides, not the active flag alone.
        EXPECT_EQ(p.arrays.levels[kPlaneC][kPixel], 0xFF);
        EXPECT_EQ(p.block.correctionMarks[kPlaneC][kPixel], 0);
        // A special pixel type: nothing changes with object plane.
        PlanarPicture special = CyanMagenta();
        special.SetPixel(-1, 0, 255);
        special.Object(0, 0) = 0x37;
        special.arrays.codes[kPlaneM][kPixel] = 0x22;
        step(special.dither, special.context, special.block, kPixel);
        EXPECT_EQ(special.block.correctionMarks[kPlaneM][kPixel], objects ? 0 : kMarkCorrected);
    }
}

}  // namespace
}  // namespace tvra
