// The multi-level colour kernels of chunky CMYK bands without object plane
// (HalftoneColorMultiNo) and with it (HalftoneColorMultiEx) to KCMY2X4 and
// KCMY4X4: screening, the band gate, and edge enhancement methods 1 to 3.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "halftone/kernels/object_band_fixture.h"
#include "halftone/kernels/screen_values.h"

namespace tvra {
namespace {

using test::ObjectBand;
using test::Output;

struct Mode {
    int32_t format, outWidth, outLines;  // for a 40 x 12 input band
};
// 2-bit 1:1, HalfHeight, doubled; 4-bit.
constexpr Mode kModes[] = {{kKcmy2x4, 40, 12}, {kKcmy2x4, 40, 6}, {kKcmy2x4, 80, 24}, {kKcmy4x4, 40, 12}};

class MultiLevelKernels : public test::ObjectBandTest {
protected:
    // Runs `entry` on `in` into a fresh output of mode `m`; its bytes.
    std::vector<uint8_t> Raster(HalftoneKernelEntry entry, const Mode& m, ObjectBand& in, int32_t* result = nullptr,
                                uint8_t gate = 0) {
        Output out(m.format, m.outWidth * in.width / 40, m.outLines * in.lines / 12, 4);
        out.side.bandClass = gate;
        const int32_t r = Run(entry, out, in, 3, false, &dither);
        if (result != nullptr) *result = r;
        return out.bytes;
    }
    // A band of text: strokes of K, C and M+Y on white, with context lines.
    static ObjectBand TextBand(int32_t context = 3) {
        ObjectBand page(kCmyk32Pe8, 4, 40, 12 + 2 * context);
        for (int32_t y = 0; y < page.lines; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                uint8_t* p = page.Pixel(x, y);
                const bool stroke = (x % 11 < 3) || (y % 7 == 2 && x % 11 < 8);
                if (!stroke) continue;
                const int kind = (x / 11) % 3;
                p[0] = kind == 1 ? 30 : 255;
                p[1] = kind == 2 ? 60 : 255;
                p[2] = kind == 2 ? 90 : 255;
                p[3] = kind == 0 ? 10 : 200;
            }
        }
        return page.Lines(context, 12, context);
    }
};

// Screening only: the kernels without object plane, with object bytes 0,
// and the object-plane screening entry all give one raster.
TEST_F(MultiLevelKernels, ScreeningMatchesAcrossTheFamilies) {
    uint8_t params[11] = {1, 0, 200, 200, 200, 1, 2, 0, 1, 2, 0};
    for (const int32_t caps : {0, 1}) {
        settings.iemParam0 = caps;
        dither.iemParams = params;
        for (const Mode& m : kModes) {
            Screens(m.format);
            ObjectBand in(kCmyk32Pe8, 4, 40, 12);
            in.Random(23);
            int32_t r = 0;
            const std::vector<uint8_t> no = Raster(&HalftoneColorMultiNo, m, in, &r);
            EXPECT_EQ(r, 1);
            EXPECT_EQ(Raster(&HalftoneColorMultiEx, m, in), no) << m.format << " " << m.outWidth << "x" << m.outLines;
            if (m.outWidth == 40) {
                EXPECT_EQ(Raster(&HalftoneColorMultiScreen, m, in), no) << m.format << " " << m.outLines;
            }
        }
    }
}

// The gate and the method choice: every case here gives plain screening.
TEST_F(MultiLevelKernels, GateAndMethodChoiceFallBackToScreening) {
    struct Case {
        int32_t method, edge, pattern;
        uint8_t gate;
        bool doubled;
    };
    const Case cases[] = {
        {1, 1, 0, 1, false},  // gate 1: screening whatever the method
        {2, 2, 1, 1, false},
        {3, 1, 0, 1, true},
        {2, 0, 0, 2, false},  // gate 2, no pattern option, no edge level
        {3, 1, 0, 0, false},  // method 3 outside doubled output
        {1, 1, 0, 0, true},   // methods 1 and 2 in doubled output
        {2, 1, 0, 0, true},
    };
    const ObjectBand text = TextBand();
    for (const Case& c : cases) {
        const Mode& m = c.doubled ? kModes[2] : kModes[0];
        Screens(m.format);
        ObjectBand in = text;
        settings = HalftoneSettings{};
        const std::vector<uint8_t> plain = Raster(&HalftoneColorMultiNo, m, in);
        settings.iemMethod = c.method;
        settings.edgeEnhance = c.edge;
        settings.patternOpt = c.pattern;
        EXPECT_EQ(Raster(&HalftoneColorMultiNo, m, in, nullptr, c.gate), plain)
            << c.method << " " << c.edge << " " << int(c.gate);
    }
    // The edge methods do change text in every mode and family: the checks
    // above are not vacuous.
    for (const Mode& m : kModes) {
        Screens(m.format);
        const bool doubled = m.outWidth == 80;
        for (const int32_t method : {1, 2, 3}) {
            if ((method == 3) != doubled) continue;
            for (HalftoneKernelEntry entry : {&HalftoneColorMultiNo, &HalftoneColorMultiEx}) {
                ObjectBand in = text;
                settings = HalftoneSettings{};
                const std::vector<uint8_t> plain = Raster(entry, m, in);
                settings.iemMethod = method;
                settings.edgeEnhance = 2;
                EXPECT_NE(Raster(entry, m, in), plain) << m.format << " " << m.outLines << " method " << method;
            }
        }
    }
}

// Flat areas have no edge pixels: with the remap off every method gives the
// raster of screening only, in every mode and family.
TEST_F(MultiLevelKernels, FlatAreasScreenAsWithoutEdgeEnhancement) {
    struct Method {
        int32_t method, trapping, edge, pattern;
    };
    const Method methods[] = {{1, 0, 1, 0}, {1, 2, 2, 0}, {2, 0, 127, 0}, {2, 3, 1, 0}, {3, 1, 1, 0}, {3, 0, 2, 0}};
    for (const Mode& m : kModes) {
        Screens(m.format);
        for (const Method& k : methods) {
            if ((k.method == 3) != (m.outWidth == 80)) continue;
            ObjectBand in(kCmyk32Pe8, 4, 40, 12, 3, 3);
            in.Fill({90, 140, 200, 60});
            for (HalftoneKernelEntry entry : {&HalftoneColorMultiNo, &HalftoneColorMultiEx}) {
                settings = HalftoneSettings{};
                const std::vector<uint8_t> plain = Raster(entry, m, in);
                settings.iemMethod = k.method;
                settings.trapping = k.trapping;
                settings.edgeEnhance = k.edge;
                int32_t r = 0;
                EXPECT_EQ(Raster(entry, m, in, &r), plain) << m.format << " " << m.outLines << " method " << k.method;
                EXPECT_EQ(r, 1);
            }
        }
    }
}

// Which pixels the object-plane family leaves: the screening and method-2
// kernels skip type 0x3F, the method-1 kernels skip white pixels only; a
// white pixel of class 0 counts as written by method 2, unlike without
// object plane.
TEST_F(MultiLevelKernels, PixelsLeftByObjectTypeAndByLevels) {
    Screens(kKcmy2x4);
    struct Case {
        int32_t method;
        uint8_t object;
        bool white;
        HalftoneKernelEntry entry;
        int32_t result;
        bool dots;
    };
    const Case cases[] = {
        {0, 0x3F, false, &HalftoneColorMultiEx, 0, false},
        {2, 0x3F, false, &HalftoneColorMultiEx, 0, false},
        {1, 0x3F, false, &HalftoneColorMultiEx, 1, true},
        {1, 0x00, true, &HalftoneColorMultiEx, 0, false},
        {2, 0x00, true, &HalftoneColorMultiEx, 1, false},
        {2, 0x00, true, &HalftoneColorMultiNo, 0, false},
        {0, 0x37, false, &HalftoneColorMultiEx, 1, true},
    };
    for (const Case& c : cases) {
        ObjectBand in(kCmyk32Pe8, 4, 16, 8, 3, 3);
        if (!c.white) in.Fill({0, 0, 0, 0});
        std::fill(in.Objects() - 3 * 16, in.Objects() + 11 * 16, c.object);
        settings = HalftoneSettings{};
        settings.iemMethod = c.method;
        settings.edgeEnhance = 1;
        int32_t r = 0;
        const std::vector<uint8_t> out = Raster(c.entry, kModes[0], in, &r);
        EXPECT_EQ(r, c.result) << c.method << " object " << int(c.object);
        EXPECT_EQ(out != std::vector<uint8_t>(out.size(), 0xFF), c.dots) << c.method << " object " << int(c.object);
    }
}

// Object type 0x37 takes the alternate screens in the 2-bit, 4-bit and
// HalfHeight kernels of the object-plane family, the default ones in both
// doubled kernels.
TEST_F(MultiLevelKernels, AlternateScreensByClassExceptInDoubledOutput) {
    for (const Mode& m : kModes) {
        Screens(m.format);
        const bool doubled = m.outWidth == 80;
        for (const int32_t method : {0, doubled ? 3 : 1}) {
            ObjectBand in(kCmyk32Pe8, 4, 40, 12, 3, 3);
            in.Fill({120, 120, 120, 120});
            settings = HalftoneSettings{};
            settings.iemMethod = method;
            settings.edgeEnhance = 1;
            Output byDefault(m.format, m.outWidth, m.outLines, 4), byAlternate(m.format, m.outWidth, m.outLines, 4);
            Run(&HalftoneColorMultiEx, byDefault, in, 0, false, &dither);
            Run(&HalftoneColorMultiEx, byAlternate, in, 0, true, &dither);
            ASSERT_NE(byDefault.bytes, byAlternate.bytes);
            std::fill(in.Objects() - 3 * 40, in.Objects() + 15 * 40, 0x37);
            Output out(m.format, m.outWidth, m.outLines, 4);
            Run(&HalftoneColorMultiEx, out, in, 0, false, &dither);
            EXPECT_EQ(out.bytes, doubled ? byDefault.bytes : byAlternate.bytes) << m.format << " " << m.outLines
                                                                                 << " method " << method;
        }
    }
}

// Bands cut from a page with their context lines give the page's raster,
// for every method and both families (even band heights for HalfHeight).
TEST_F(MultiLevelKernels, BandSplitsGiveThePagesRaster) {
    struct Method {
        int32_t method, trapping, edge, pattern, remap;
    };
    const Method methods[] = {{0, 0, 0, 0, 0}, {1, 0, 1, 0, 1}, {1, 3, 2, 0, 0}, {2, 2, 127, 0, 1},
                              {2, 0, 1, 1, 0}, {2, 3, 0, 2, 0}, {3, 2, 1, 0, 1}, {3, 0, 2, 0, 0}};
    constexpr int32_t kWidth = 36, kLines = 48;
    ObjectBand page(kCmyk32Pe8, 4, kWidth, kLines);
    page.Random(41);
    for (int32_t y = 0; y < kLines; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if ((x / 6 + y / 5) % 2 == 0) std::fill_n(page.Pixel(x, y), 4, static_cast<uint8_t>(x < 18 ? 20 : 255));
            page.Objects()[y * kWidth + x] = static_cast<uint8_t>((x * 7 + y) % 5 == 0 ? 0x37 : (x + y) % 9 == 0 ? 0x3F : 0);
        }
    }
    page.tags[10] = 0;
    uint8_t params[11] = {1, 0, 128, 128, 128, 1, 2, 0, 1, 2, 0};
    dither.iemParams = params;
    for (const Mode& m : kModes) {
        Screens(m.format);
        const bool doubled = m.outWidth == 80, half = m.outLines == 6;
        const int32_t widthFactor = doubled ? 2 : 1;
        auto outLines = [&](int32_t lines) { return half ? lines / 2 : doubled ? 2 * lines : lines; };
        for (const Method& k : methods) {
            if (k.method == 3 && !doubled) continue;
            if ((k.method == 1 || k.method == 2) && doubled) continue;
            for (HalftoneKernelEntry entry : {&HalftoneColorMultiNo, &HalftoneColorMultiEx}) {
                settings = HalftoneSettings{};
                settings.iemMethod = k.method;
                settings.trapping = k.trapping;
                settings.edgeEnhance = k.edge;
                settings.patternOpt = k.pattern;
                settings.remapEnable = k.remap;
                settings.iemParam0 = 1;
                ObjectBand whole = page.Lines(0, kLines, 3);
                Output all(m.format, kWidth * widthFactor, outLines(kLines), 4);
                ASSERT_EQ(Run(entry, all, whole, 0, false, &dither), 1) << m.format << " method " << k.method;
                for (int32_t first = 0; first < kLines; first += 8) {
                    ObjectBand part = page.Lines(first, 8, 3);
                    Output out(m.format, kWidth * widthFactor, outLines(8), 4);
                    Run(entry, out, part, first, false, &dither);
                    for (int p = 0; p < 4; ++p)
                        for (int32_t y = 0; y < out.d.lines; ++y)
                            ASSERT_EQ(0, std::memcmp(out.Line(p, y), all.Line(p, outLines(first) + y), out.d.bytesPerLine))
                                << m.format << " " << m.outLines << " method " << k.method << " band " << first
                                << " plane " << p << " line " << y;
                }
            }
        }
    }
}

// Bad calls give 0 and leave the output as it was; short 4-bit and odd
// HalfHeight bands write only the output's lines.
TEST_F(MultiLevelKernels, BadCallsAndShortOutputs) {
    Screens(kKcmy2x4);
    ObjectBand in(kCmyk32Pe8, 4, 16, 5, 3, 3);
    in.Fill({0, 0, 0, 0});
    settings.iemMethod = 1;
    settings.edgeEnhance = 1;
    for (HalftoneKernelEntry entry : {&HalftoneColorMultiNo, &HalftoneColorMultiEx}) {
        Output half(kKcmy2x4, 16, 2, 4);
        EXPECT_EQ(Run(entry, half, in, 0, false, &dither), 1);
        Output same(kKcmy2x4, 16, 5, 4);
        EXPECT_EQ(Run(entry, same, in, 0, false, nullptr), 0);  // edge method without dither object
        settings.trapping = 4;
        EXPECT_EQ(Run(entry, same, in, 0, false, &dither), 0);  // trapping the tables cannot serve
        settings.trapping = 0;
        Output wide(kKcmy2x4, 32, 5, 4);
        EXPECT_EQ(Run(entry, wide, in, 0, false, &dither), 0);  // no 2-bit wide case
        EXPECT_EQ(same.bytes, std::vector<uint8_t>(same.bytes.size(), 0xFF));
        EXPECT_EQ(wide.bytes, std::vector<uint8_t>(wide.bytes.size(), 0xFF));
    }
    Screens(kKcmy4x4);
    for (HalftoneKernelEntry entry : {&HalftoneColorMultiNo, &HalftoneColorMultiEx}) {
        Output shortFour(kKcmy4x4, 16, 3, 4);
        EXPECT_EQ(Run(entry, shortFour, in, 0, false, &dither), 1);
        Output same(kKcmy2x4, 16, 5, 4);
        EXPECT_EQ(Run(entry, same, in, 0, false, &dither), 0);  // 4-bit screens for 2-bit output
    }
}

// The dot step: 2-bit values keep their bits under the dot byte's top two,
// doubled 2 x 2 values open B-right first as the dot byte rises.
TEST(DotStep, DotBytesLimitTheValues) {
    struct Case {
        int dot;
        uint8_t three, one;  // 2-bit values 3 and 1 after the step
    };
    for (const Case& c : {Case{255, 3, 1}, Case{128, 2, 0}, Case{0, 0, 0}}) {
        EXPECT_EQ(WithDotLevel<2>(3, c.dot), c.three) << c.dot;
        EXPECT_EQ(WithDotLevel<2>(1, c.dot), c.one) << c.dot;
    }
    EXPECT_EQ(WithDotLevel<4>(15, 128), 8);
    const uint8_t none[4] = {0, 0, 0, 0}, full[4] = {3, 3, 2, 3};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(DoubleDotMask(k, 0), none[k]) << k;
        EXPECT_EQ(DoubleDotMask(k, 255), full[k]) << k;  // i = 11: only B-left limited, to 2
    }
}

}  // namespace
}  // namespace tvra
