#include <gtest/gtest.h>

#include "halftone/edge/colour_iem_level_correction.h"
#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/colour_iem_trap_steps.h"
#include "halftone_simd/colour_iem/planar_iem_neighbourhood.h"
#include "halftone_simd/colour_iem/planar_picture.h"

namespace tvra {
namespace {

using testing::PlanarPicture;
constexpr int kPixel = PlanarPicture::kPixel;
constexpr uint32_t kBit = 1u << kPixel;

using FirstCorrection = int (*)(const ColorIemContext&, const CIEMService&, int, ColorIemBlock&);
const FirstCorrection kFirstCorrections[] = {SSE2ColorIemCorrectPixelEx, SSE2ColorIemCorrectPixelNo,
                                             SSE2ColorIemMethod2CorrectPixelAEx, SSE2ColorIemMethod2CorrectPixelANo};

// The black edge of a pixel whose four colorants are the dark side of an
// edge to the left (mode 3), K's own correction failing: the blend toward
// the pixel on the left, its copy below the copy limit, and the plane that
// is lighter here than there.
TEST(SSE2ColorIemTrapCorrection, BlackEdgeBlend) {
    struct Case {
        const char* what;
        uint8_t k, c, m, weight;     // pixel K, C, M; table-1 byte 27
        uint8_t leftC, leftM;        // the left pixel's C and M (K 60, Y 255)
        uint8_t wantK, wantC, wantM;
    };
    const Case cases[] = {
        {"blend", 60, 100, 250, 80, 200, 250, 3, 195, 250},
        {"lighter here keeps its level", 60, 100, 250, 80, 50, 200, 3, 100, 250},
        {"weight past full stops at 255 and 0", 50, 100, 250, 255, 200, 250, 0, 255, 250},
        {"copy below the copy limit", 40, 100, 250, 80, 50, 200, 0, 50, 200},
    };
    for (const Case& c : cases) {
        for (const FirstCorrection step : kFirstCorrections) {
            PlanarPicture p(c.k, c.c, c.m, 255);
            p.tables.table1[27] = c.weight;
            p.context.trapping = 3;
            p.At(kPlaneK, -1, 0) = 60;
            p.At(kPlaneC, -1, 0) = c.leftC;
            p.At(kPlaneM, -1, 0) = c.leftM;
            for (auto& codes : p.arrays.codes) codes[kPixel] = 0x22;
            EXPECT_EQ(step(p.context, p.dither, kPixel, p.block), 1);
            EXPECT_EQ(p.arrays.levels[kPlaneK][kPixel], c.wantK) << c.what;
            EXPECT_EQ(p.arrays.levels[kPlaneC][kPixel], c.wantC) << c.what;
            EXPECT_EQ(p.arrays.levels[kPlaneM][kPixel], c.wantM) << c.what;
            EXPECT_EQ(p.arrays.levels[kPlaneY][kPixel], 255) << c.what;
            for (const auto& marks : p.block.correctionMarks) EXPECT_EQ(marks[kPixel], kMarkFirstCorrection) << c.what;
        }
    }
}

// A K line (class 0xA0) names no neighbour: K keeps its level, the marks
// still become 2; a flag on any plane holds the blend back.
TEST(SSE2ColorIemTrapCorrection, BlackEdgeWithoutNeighbourOrWithAFlag) {
    for (const FirstCorrection step : kFirstCorrections) {
        PlanarPicture line(60, 100, 250, 255);
        line.context.trapping = 3;
        for (auto& codes : line.arrays.codes) codes[kPixel] = 0xA3;
        step(line.context, line.dither, kPixel, line.block);
        EXPECT_EQ(line.arrays.levels[kPlaneK][kPixel], 60);
        EXPECT_EQ(line.arrays.levels[kPlaneC][kPixel], 0xFF);
        for (const auto& marks : line.block.correctionMarks) EXPECT_EQ(marks[kPixel], kMarkFirstCorrection);

        PlanarPicture flagged(60, 100, 250, 255);
        flagged.context.trapping = 3;
        flagged.At(kPlaneK, -1, 0) = 60;
        for (auto& codes : flagged.arrays.codes) codes[kPixel] = 0x22;
        flagged.arrays.flags[kPlaneY][kPixel] = 1;
        step(flagged.context, flagged.dither, kPixel, flagged.block);
        for (const auto& levels : flagged.arrays.levels) EXPECT_EQ(levels[kPixel], 0xFF);
        for (const auto& marks : flagged.block.correctionMarks) EXPECT_EQ(marks[kPixel], 0);
    }
}

// The K-edge mark of a light K beside dark C (roles C 2, K 6: bit 8): the
// kernels without object plane of methods 1 and 3 mark without a test, the
// method-2 ones block on a light K opposite the K neighbour.
TEST(SSE2ColorIemTrapCorrection, BlackEdgeMark) {
    struct Case {
        FirstCorrection step;
        uint8_t opposite;  // K level and object type on the left, opposite K's right neighbour
        uint8_t object;
        bool marked;
    };
    const Case cases[] = {
        {SSE2ColorIemCorrectPixelNo, 255, 0x00, true},        {SSE2ColorIemMethod2CorrectPixelANo, 255, 0x00, false},
        {SSE2ColorIemMethod2CorrectPixelANo, 149, 0x00, true}, {SSE2ColorIemCorrectPixelEx, 255, 0x37, false},
        {SSE2ColorIemCorrectPixelEx, 255, 0x3D, true},         {SSE2ColorIemMethod2CorrectPixelAEx, 149, 0x1B, true},
    };
    for (const Case& c : cases) {
        PlanarPicture p(255, 0, 255, 255);
        p.context.trapping = 3;
        p.At(kPlaneK, -1, 0) = c.opposite;
        p.Object(-1, 0) = c.object;
        p.arrays.codes[kPlaneC][kPixel] = 0x22;
        p.arrays.codes[kPlaneK][kPixel] = 0x36;
        c.step(p.context, p.dither, kPixel, p.block);
        EXPECT_EQ(p.block.storedDeltaMaskC, c.marked ? kBit : 0u) << int{c.opposite} << " " << int{c.object};
        EXPECT_EQ(p.block.storedDeltaMaskM, c.marked ? kBit : 0u);
    }
}

// The structure test at distance 1, class 0x20 and corner class 0x60.
TEST(SSE2ColorIemStructureTest, SmallStructures) {
    struct Case {
        const char* what;
        uint8_t code;
        bool objects;
        int variant;
        uint8_t want;
    };
    const Case cases[] = {
        {"edge recurring two lines below", 0x22, false, 0, 2},
        {"no edge two lines above", 0x22, false, 1, 0},
        {"edge exactly at the limit", 0x22, false, 2, 0},
        {"corner", 0x62, false, 3, 2},
        {"corner beside type 0x3D", 0x62, true, 4, 0},
        {"corner beside type 0x3E", 0x62, true, 5, 2},
        {"line class", 0xA3, false, 0, 0},
    };
    for (const Case& c : cases) {
        PlanarPicture p(255, 100, 255, 255);
        if (c.code == 0x22) {
            // Left column lighter on lines 0, -2, +2; like the pixel two
            // columns left only below.
            for (int dy : {-2, 0, 2}) p.At(kPlaneC, -1, dy) = c.variant == 2 ? 116 : 200;
            p.At(kPlaneC, -1, 2) = 100;
            p.At(kPlaneC, -2, 2) = 100;
            p.At(kPlaneC, 0, 2) = 200;
            if (c.variant == 1) p.At(kPlaneC, -1, -2) = 100;
        } else {
            p.At(kPlaneC, 2, 0) = 200;
            p.At(kPlaneC, 0, 2) = 200;
            if (c.variant == 4) p.Object(1, 0) = 0x3D;
            if (c.variant == 5) p.Object(1, 0) = 0x3E;
        }
        p.arrays.codes[kPlaneC][kPixel] = c.code;
        const auto test = c.objects ? SSE2ColorIemStructureTestEx : SSE2ColorIemStructureTestNo;
        EXPECT_EQ(test(p.context, kPlaneC, kPixel, p.dither), c.want) << c.what;
    }
}

// The method-2 level correction: the worked step, the run, and the slanted
// gap of an edge above, whose weight the method-2 rules take from the pixel
// beside the near one (d 0) where the scalar wide form takes the far one
// (d 100).
TEST(SSE2ColorIemMethod2CorrectLevel, StepRunAndSlantedGap) {
    auto correctC = [](PlanarPicture& p, uint8_t code, bool* matched) {
        p.arrays.codes[kPlaneC][kPixel] = code;
        uint8_t results[4] = {};
        IemCorrectionRequest request;
        request.plane = 0;
        request.activePlanes = 3;
        request.results = results;
        request.codes = p.arrays.codes[kPlaneC];
        *matched = SSE2ColorIemMethod2CorrectLevelNo(request, p.context, p.dither, kPixel);
        return results[0];
    };
    bool matched = false;
    PlanarPicture step(255, 0, 0, 255);
    step.SetPixel(-1, 0, 255);
    step.At(kPlaneC, -2, 0) = 100;
    EXPECT_EQ(correctC(step, 0x22, &matched), 25);
    EXPECT_TRUE(matched);

    // Run: P(-1) = P(-2) = 200 in C, P(-3) = 100, white M, Y, K beside.
    PlanarPicture run(255, 0, 0, 255);
    for (int dx : {-1, -2}) {
        run.SetPixel(dx, 0, 255);
        run.At(kPlaneC, dx, 0) = 200;
    }
    run.At(kPlaneC, -3, 0) = 100;
    run.tables.table1[61] |= 1;
    const uint8_t gotRun = correctC(run, 0x22, &matched);
    EXPECT_TRUE(matched);
    EXPECT_GT(gotRun, 0);
    run.tables.table1[61] &= 0xFE;
    EXPECT_EQ(correctC(run, 0x22, &matched), 0);  // enable bit clear: true, level kept
    EXPECT_TRUE(matched);

    // Slanted gap above: white on lines -1 to -3 at the pixel's column,
    // C like the pixel up right, 100 three lines up one column left.
    PlanarPicture slant(255, 0, 0, 255);
    for (int dy : {-1, -2, -3}) slant.SetPixel(0, dy, 255);
    slant.At(kPlaneC, 1, -1) = 0;
    slant.At(kPlaneC, -1, -3) = 100;
    slant.tables.table1[61] |= 1 << 2;
    slant.arrays.codes[kPlaneC][kPixel] = 0x42;
    EXPECT_EQ(correctC(slant, 0x42, &matched), 61);
    EXPECT_TRUE(matched);
    uint8_t results[4] = {};
    const PlanarIemNeighbourhood n{slant.context, kPixel};
    const ColourIemTables tables{slant.tables.table1.data(), nullptr, nullptr};
    ColorIemLevelCorrection<PlanarIemNeighbourhood, false, IemGapRules::kWide> scalarRules(n, tables, 0, 0, 3, 1,
                                                                                           results);
    EXPECT_EQ(scalarRules.Run(0x42), 1);
    EXPECT_EQ(results[0], 25);
}

// The corrections from a source two (three) pixels away, on a magenta
// pixel with a cyan pixel to the right: C code 0x24 (role 4) and M code
// 0x35 (role 5) select C alone.
struct SourceCase {
    const char* what;
    uint8_t pixelK, pixelC;
    uint8_t sourceK, sourceC;
    int wantC;  // -1: untouched
};

TEST(SSE2ColorIemSourceCorrection, SecondPassAndCorrectionC) {
    const SourceCase cases[] = {
        {"as dark: the source's level", 255, 255, 255, 0, 0},
        {"lighter source: the gap added", 255, 255, 128, 0, 190},
        {"gap at the limit: untouched", 255, 255, 0, 0, -1},
        {"darker pixel: the source's level, unclamped", 100, 100, 255, 200, 200},
    };
    for (const SourceCase& c : cases) {
        for (int distance : {2, 3}) {
            for (bool objects : {false, true}) {
                PlanarPicture p(255, 255, 255, 255);
                p.At(kPlaneK, 0, 0) = c.pixelK;
                p.At(kPlaneC, 0, 0) = c.pixelC;
                p.At(kPlaneM, 0, 0) = 0;
                p.At(kPlaneK, distance, 0) = c.sourceK;
                p.At(kPlaneC, distance, 0) = c.sourceC;
                p.Object(distance, 0) = 0x37;
                auto& codes = distance == 2 ? p.block.patternCodes2 : p.block.patternCodes4;
                codes[kPlaneC][kPixel] = 0x24;
                codes[kPlaneM][kPixel] = 0x35;
                if (distance == 2) {
                    (objects ? SSE2ColorIemCorrectPixel2Ex : SSE2ColorIemCorrectPixel2No)(p.context, p.block, kPixel);
                } else {
                    (objects ? SSE2ColorIemMethod2CorrectPixelCEx : SSE2ColorIemMethod2CorrectPixelCNo)(
                        p.context, p.block, kPixel);
                }
                SCOPED_TRACE(::testing::Message() << c.what << ", distance " << distance << ", objects " << objects);
                EXPECT_EQ(p.arrays.levels[kPlaneC][kPixel], c.wantC < 0 ? 0xFF : c.wantC);
                EXPECT_EQ(p.block.correctionMarks[kPlaneC][kPixel], c.wantC < 0 ? 0 : kMarkFromNeighbour);
                EXPECT_EQ(p.block.altScreenMask[kPlaneC], objects && c.wantC >= 0 ? kBit : 0u);
                EXPECT_EQ(p.arrays.levels[kPlaneM][kPixel], 0xFF);
            }
        }
    }
}

TEST(SSE2ColorIemSourceCorrection, CorrectionB) {
    struct Case {
        const char* what;
        uint8_t pixelK, oppositeK;  // K at the pixel and three columns left
        uint8_t sourceC;
        uint8_t kFlag;              // step A's flag of K
        uint8_t byte3;
        int wantC;
        bool maskC;
    };
    const Case cases[] = {
        {"light K: offset 20", 255, 255, 0, 0, 0, 20, false},
        {"dark K around: copy and the mask bit", 100, 100, 0, 0, 0, 0, true},
        {"dark K here only: no mask bit", 100, 255, 0, 0, 0, 0, false},
        {"copy clamped to the band level", 255, 255, 250, 0, 0, 255, false},
        {"K flag 2 holds C back", 255, 255, 0, 2, 0, -1, false},
        {"K flag 2 ignored with byte 3 set", 255, 255, 0, 2, 1, 20, false},
    };
    for (const Case& c : cases) {
        for (bool objects : {false, true}) {
            PlanarPicture p(255, 255, 255, 255);
            p.At(kPlaneK, 0, 0) = c.pixelK;
            p.At(kPlaneM, 0, 0) = 0;
            p.At(kPlaneK, -3, 0) = c.oppositeK;
            p.At(kPlaneC, 2, 0) = c.sourceC;
            p.At(kPlaneM, 2, 0) = 255;
            p.tables.table1[3] = c.byte3;
            p.arrays.flags[kPlaneK][kPixel] = c.kFlag;
            p.block.patternCodes2[kPlaneC][kPixel] = 0x24;
            p.block.patternCodes2[kPlaneM][kPixel] = 0x35;
            p.context.trapping = 3;
            (objects ? SSE2ColorIemMethod2CorrectPixelBEx : SSE2ColorIemMethod2CorrectPixelBNo)(p.context, kPixel,
                                                                                              p.block, p.dither);
            SCOPED_TRACE(::testing::Message() << c.what << ", objects " << objects);
            EXPECT_EQ(p.arrays.levels[kPlaneC][kPixel], c.wantC < 0 ? 0xFF : c.wantC);
            EXPECT_EQ(p.block.storedDeltaMaskC, c.maskC ? kBit : 0u);
            EXPECT_EQ(p.block.storedDeltaMaskM, 0u);
        }
    }
}

// Entry 0x101 (roles C 1, K 6): nothing corrected, the K reference two
// columns left marks both masks unless its K is light (and, with object
// plane, of type 0x37 or 0x1B). A pixel of type 0x37 with light K keeps
// C, M and Y but still takes the K reference.
TEST(SSE2ColorIemSourceCorrection, CorrectionBBlackReference) {
    struct Case {
        bool objects;
        uint8_t sourceK, sourceObject;
        bool marked;
    };
    const Case cases[] = {{false, 100, 0x00, true}, {false, 150, 0x3D, false}, {true, 150, 0x3D, true},
                          {true, 150, 0x37, false}, {true, 149, 0x1B, true}};
    for (const Case& c : cases) {
        PlanarPicture p(255, 255, 255, 255);
        p.At(kPlaneK, -2, 0) = c.sourceK;
        p.Object(-2, 0) = c.sourceObject;
        p.Object(0, 0) = 0x37;
        p.block.patternCodes2[kPlaneC][kPixel] = 0x21;
        p.block.patternCodes2[kPlaneK][kPixel] = 0x36;
        p.context.trapping = 3;
        (c.objects ? SSE2ColorIemMethod2CorrectPixelBEx : SSE2ColorIemMethod2CorrectPixelBNo)(p.context, kPixel,
                                                                                            p.block, p.dither);
        EXPECT_EQ(p.block.storedDeltaMaskC, c.marked ? kBit : 0u) << int{c.sourceK} << " " << int{c.sourceObject};
        EXPECT_EQ(p.block.storedDeltaMaskM, c.marked ? kBit : 0u);
        for (const auto& marks : p.block.correctionMarks) EXPECT_EQ(marks[kPixel], 0);
    }
}

// The third pass on a flat K with one lighter pixel two lines above pixel
// 5: beside pixels 15 lighter stand alone (pixel 5 becomes a line, 0xA3),
// 16 lighter make pixels 4 to 6 an edge (0x4A).
TEST(SSE2ColorIemPatternCodes3, LighterPixelTwoLinesAbove) {
    for (const uint8_t beside : {115, 116}) {
        PlanarPicture p(100, 255, 255, 255);
        p.At(kPlaneK, 0, -2) = 120;
        p.At(kPlaneK, -1, -2) = beside;
        p.At(kPlaneK, 1, -2) = beside;
        const uint32_t result = SSE2ColorIemPatternCodes3(p.context, p.dither, p.block);
        const uint32_t want = beside == 115 ? kBit : 0x7u << (kPixel - 1);
        EXPECT_EQ(result, want);
        EXPECT_EQ(p.block.pass2Mask, want);
        EXPECT_EQ(p.block.pass4Mask, 0xFFFF & ~want);
        EXPECT_EQ(p.block.patternCodes2[kPlaneK][kPixel], beside == 115 ? 0xA3 : 0x4A);
    }
}

// The fourth pass: the highest of four flank pixels against the full
// margin 16; a K at the dark limit is not eligible.
TEST(SSE2ColorIemPatternCodes4, FourFlankPixels) {
    struct Case {
        uint8_t k, flank, want;
    };
    for (const Case c : {Case{100, 116, 0xA3}, Case{100, 117, 0x4A}, Case{150, 116, 0x00}}) {
        PlanarPicture p(c.k, 255, 255, 255);
        p.At(kPlaneK, 0, -3) = 160;
        for (int dx : {-2, -1, 1, 2}) p.At(kPlaneK, dx, -3) = static_cast<uint8_t>(c.flank + c.k - 100);
        p.At(kPlaneK, -2, -3) = c.k;  // the highest flank decides
        p.block.pass4Mask = kBit;
        p.context.trapping = 3;
        EXPECT_EQ(SSE2ColorIemPatternCodes4(p.context, p.dither, p.block), 0u);
        EXPECT_EQ(p.block.patternCodes4[kPlaneK][kPixel], c.want) << int{c.flank};
        EXPECT_EQ(p.block.pass4Mask, kBit);
    }
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

// The second pass at pixel 5 of a flat dark K with a lighter K two columns
// to the left (number 13, code 0x22): in the result where C also changes
// two pixels away; a lighter pixel that stands alone makes a line (0xA3)
// and drops the pixel.
TEST(SSE2ColorIemPatternCodes2, LighterKTwoColumnsLeft) {
    struct Case {
        const char* what;
        bool lighterColumn;  // the flank pixels above and below the lighter pixel lighter too
        bool cyanEdge;
        uint8_t wantCode;
        uint32_t wantResult;
    };
    const Case cases[] = {
        {"edge with C changing", true, true, 0x22, kBit},
        {"edge with C flat", true, false, 0x22, 0},
        {"lighter pixel alone", false, true, 0xA3, 0},
    };
    for (const Case& c : cases) {
        PlanarPicture p(100, 255, 255, 255);
        p.At(kPlaneK, -2, 0) = 200;
        if (c.lighterColumn) p.At(kPlaneK, -2, -1) = p.At(kPlaneK, -2, 1) = 200;
        if (c.cyanEdge) p.At(kPlaneC, 2, 0) = 0;
        p.block.pass2Mask = kBit;
        p.context.trapping = 1;
        EXPECT_EQ(SSE2ColorIemPatternCodes2(p.context, p.dither, p.block), c.wantResult) << c.what;
        EXPECT_EQ(p.block.patternCodes2[kPlaneK][kPixel], c.wantCode) << c.what;
        // A flag with bit 0 in any plane keeps the pixel out; flag 2 does not.
        for (const uint8_t flag : {1, 2, 3}) {
            PlanarPicture f = p;
            f.block = ColorIemBlock{};
            for (int q = 0; q < kColorIemPlanes; ++q) f.block.pixelFlags[q] = f.arrays.flags[q];
            f.block.pass2Mask = kBit;
            f.arrays.flags[kPlaneY][kPixel] = flag;
            const uint32_t r = SSE2ColorIemPatternCodes2(f.context, f.dither, f.block);
            EXPECT_EQ(r, flag == 2 ? c.wantResult : 0u) << c.what << " flag " << int{flag};
        }
    }
}

}  // namespace
}  // namespace tvra
