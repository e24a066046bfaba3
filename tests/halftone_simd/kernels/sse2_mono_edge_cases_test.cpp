// The SSE2 gray edge kernels on bands built to show one rule each: what the
// entries refuse, how they take the edge level, flat pages, and method 3's
// cell rewrites.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/kernels/mono_band_cases.h"

namespace tvra::test {
namespace {

struct Tables {
    Tables() {
        SetDefaultIemTables(&tables);
        dither.PointTo(tables);
    }
    IemTables tables;
    CSSE2MonoDitherExObj dither;
};

// A dark band with a light stroke, 32 x 4, three context lines each side.
GrayInput StrokeBand(int32_t format) {
    GrayInput in(format, 32, 4, 0, 3, 3);
    for (int32_t y = -3; y < 7; ++y) {
        for (int32_t x = 0; x < 32; ++x) in.Level(x, y) = x == 9 || x == 10 ? 240 : 40;
    }
    return in;
}

TEST(SSE2MonoEdgeCases, EdgeMethodsWithoutTablesAreRefusedAndWriteNothing) {
    Tables t;
    CSSE2MonoDitherNoObj noTable1;
    noTable1.PointTo(t.tables);
    noTable1.iemTable1 = nullptr;
    CSSE2MonoDitherNoObj noTable3;
    noTable3.PointTo(t.tables);
    noTable3.iemTable3 = nullptr;
    struct Case {
        const char* what;
        const CIEMService* dither;
        int32_t method;
        int32_t result;
    };
    const Case cases[] = {
        {"method 1 without dither object", nullptr, 1, 0},
        {"method 2 without table 1", &noTable1, 2, 0},
        {"method 3 without table 3", &noTable3, 3, 0},
        {"screening needs no dither object", nullptr, 0, 1},
        {"method 3 on undoubled output screens", nullptr, 3, 1},
        {"control", &t.dither, 1, 1},
    };
    for (const Case& c : cases) {
        for (const F family : {F::kNo, F::kEx}) {
            GrayInput in = StrokeBand(InputFormatOf(family));
            if (in.objectPlane != nullptr) std::fill_n(in.objectPlane - 3 * 32, 10 * 32, uint8_t{0x3E});
            GuardedOutput out(kBlack1, c.method == 3 && c.result == 0 ? 64 : 32, c.method == 3 && c.result == 0 ? 8 : 4);
            ScreenPair screens;
            for (auto& s : screens.screens) FillScreen(s, 4, 4, 1, [](int32_t x, int32_t r, int32_t) { return uint8_t(60 * ((x + r) % 4) + 1); });
            const ScreenSet set = screens.Set(out.d.width, in.objectPlane);
            HalftoneSettings settings;
            settings.iemMethod = c.method;
            settings.edgeEnhance = 1;
            EXPECT_EQ(EntryOf(family)(&out.d, &in.d, c.dither, &settings, &set), c.result) << c.what;
            if (c.result == 0) {
                EXPECT_EQ(out.Band(), std::vector<uint8_t>(out.Band().size(), 0xFF)) << c.what;
            }
            EXPECT_TRUE(out.GuardsKept()) << c.what;
        }
    }
}

// The edge level as the tables hold it: 127 is normal, above 2 maximum,
// negative off; the raster equals that of the level it stands for.
TEST(SSE2MonoEdgeCases, EdgeLevelsOutsideTheTablesReadAsTheirClampedLevel) {
    Tables t;
    struct Case {
        int32_t given, as;
    };
    for (const Case c : {Case{127, 1}, Case{3, 2}, Case{200, 2}, Case{-1, 0}, Case{-128, 0}}) {
        for (const int32_t format : {kBlack1, kBlack4}) {
            GrayInput in = StrokeBand(kGray8);
            auto run = [&](int32_t e) {
                GuardedOutput out(format, 32, 4);
                ScreenPair screens;
                EXPECT_EQ(BuildDefaultScreen(&screens.screens[0], format, ScreenLayout::kLevelRows), 1);
                screens.screens[1].cellWidth = 1;
                const ScreenSet set = screens.Set(32, nullptr);
                HalftoneSettings settings;
                settings.iemMethod = 1;
                settings.edgeEnhance = e;
                EXPECT_EQ(SSE2HalftoneMonoNo(&out.d, &in.d, &t.dither, &settings, &set), 1);
                return out.Band();
            };
            EXPECT_EQ(run(c.given), run(c.as)) << c.given;
            EXPECT_NE(run(0), run(1));  // the band shows the edge work
        }
    }
}

// On a flat page no pixel is an edge: every method gives the screening's
// raster, without object plane and with one object type that is not
// alternate, at several page-line phases, last partial block included.
TEST(SSE2MonoEdgeCases, FlatPagesComeOutAsScreened) {
    Tables t;
    for (auto& b : t.tables.table3) b = 1;  // the pattern step would smooth any listed pattern
    struct Kernel {
        C kase;
        int32_t method;
    };
    const Kernel kernels[] = {{C::kSame1Bit, 1},       {C::kWide1Bit, 2},  {C::kDouble1Bit, 1}, {C::kDouble1Bit, 3},
                              {C::kHalfHeight2Bit, 2}, {C::kSame2Bit, 1},  {C::kSame4Bit, 2},   {C::kDouble2Bit, 3}};
    for (const F family : {F::kNo, F::kEx}) {
        for (const Kernel& k : kernels) {
            for (const int level : {0, 37, 128, 200, 254}) {
                for (const int32_t firstLine : {0, 5, 13}) {
                    GrayInput in(InputFormatOf(family), 45, 6, 0, 3, 3);
                    std::fill(in.bytes.begin(), in.bytes.end(), static_cast<uint8_t>(level));
                    if (in.objectPlane != nullptr) std::fill_n(in.objectPlane - 3 * 45, 12 * 45, uint8_t{0x3E});
                    const int32_t wide = TwoWide(k.kase) ? 2 : 1;
                    const int32_t lines = TwoLines(k.kase) ? 12 : k.kase == C::kHalfHeight2Bit ? 3 : 6;
                    GuardedOutput edge(OutputFormatOf(k.kase), wide * 45, lines);
                    GuardedOutput screened = edge;
                    ScreenPair screens;
                    for (auto& s : screens.screens) {
                        FillScreen(s, 6, 5, LevelsOf(k.kase), [](int32_t x, int32_t r, int32_t l) {
                            return static_cast<uint8_t>((37 * x + 53 * r + 17 * l) % 255);
                        });
                    }
                    const ScreenSet set = screens.Set(wide * 45, in.objectPlane);
                    HalftoneSettings settings;
                    settings.firstLine = firstLine;
                    settings.edgeEnhance = 2;
                    settings.patternOpt = 1;
                    EntryOf(family)(&screened.d, &in.d, &t.dither, &settings, &set);
                    settings.iemMethod = k.method;
                    EntryOf(family)(&edge.d, &in.d, &t.dither, &settings, &set);
                    EXPECT_EQ(edge.Band(), screened.Band())
                        << "family " << int(family) << " case " << int(k.kase) << " method " << k.method << " level " << level;
                }
            }
        }
    }
}

// Method 3: a pixel of level 200 with a white right neighbour across its
// edge and black to its left is verified; with every threshold 1 its cell is
// screened white, and the target maps give it y = 255 - m.
TEST(SSE2MonoEdgeCases, MethodThreeRewritesTheCellsOfVerifiedPixels) {
    struct Case {
        int32_t format;
        int mapped;                // every byte of the target maps
        uint8_t even, odd;         // the cell's bits in output byte 2 (BLACK1) or 4 (BLACK2)
        uint8_t evenMask, oddMask;
    };
    const Case cases[] = {
        {kBlack1, 95, 0x40, 0xC0, 0xC0, 0xC0},  // y = 160: 0 1 / 1 1
        {kBlack1, 0, 0xC0, 0xC0, 0xC0, 0xC0},   // y = 255: four dots kept
        {kBlack1, 250, 0x00, 0x00, 0xC0, 0xC0}, // y = 5: no dot set
        {kBlack2, 135, 0x80, 0x30, 0xF0, 0xF0}, // y = 120, j = 5: 2 0 / 0 3
    };
    for (const Case& c : cases) {
        Tables t;
        for (int i = 48; i < 3120; ++i) t.tables.table2[i] = static_cast<uint8_t>(c.mapped);
        GrayInput in(kGray8, 32, 4, 0, 3, 3);
        for (int32_t y = -3; y < 7; ++y) {
            for (int32_t x = 0; x < 32; ++x) in.Level(x, y) = x < 8 ? 0 : x == 8 ? 200 : 255;
        }
        GuardedOutput out(c.format, 64, 8);
        ScreenPair screens;
        FillScreen(screens.screens[0], 4, 4, c.format == kBlack1 ? 1 : 3, [](int32_t, int32_t, int32_t) { return uint8_t{1}; });
        screens.screens[1].cellWidth = 1;
        const ScreenSet set = screens.Set(64, nullptr);
        HalftoneSettings settings;
        settings.iemMethod = 3;
        settings.edgeEnhance = 1;
        ASSERT_EQ(SSE2HalftoneMonoNo(&out.d, &in.d, &t.dither, &settings, &set), 1);
        const std::vector<uint8_t> band = out.Band();
        const size_t at = c.format == kBlack1 ? 2 : 4;  // output columns 16 and 17
        for (int32_t n = 0; n < 4; ++n) {
            EXPECT_EQ(band[2 * n * out.d.bytesPerLine + at] & c.evenMask, c.even) << c.mapped << " line " << n;
            EXPECT_EQ(band[(2 * n + 1) * out.d.bytesPerLine + at] & c.oddMask, c.odd) << c.mapped << " line " << n;
        }
    }
}

}  // namespace
}  // namespace tvra::test
