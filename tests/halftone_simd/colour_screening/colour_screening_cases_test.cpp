// The SSE2 colour screening entries, dispatch, worked examples, the C and M
// cap step and the refusals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_multi/colour_block_fixup.h"
#include "halftone_simd/colour_multi/colour_family_dispatch.h"
#include "halftone_simd/colour_screening/colour_screening_fixture.h"
#include "halftone_simd/colour_screening/colour_screening_kernels.h"

namespace tvra::test {
namespace {

// A dark band (every level 40) with object bytes 0.
void Dark(PlanarInput& in) {
    // Level 40 stays below the flat threshold of 100 used by most tests, so every field becomes 0
    // and differs from the 0xFF of an untouched output. Object byte 0 selects the default screen
    // under either object rule.
    for (int32_t y = 0; y < in.lines; ++y) {
        for (int32_t x = 0; x < in.width; ++x) {
            for (int p = 0; p < 4; ++p) in.Level(p, x, y) = 40;
            in.Object(x, y) = 0;
        }
    }
}

// Which kernel an entry runs for a size pair: the same bytes as the kernel
// called directly, or a refusal that leaves the output untouched.
TEST(SSE2ColourScreeningEntries, SizeRatiosPickTheFamily) {
    struct Case {
        HalftoneKernelEntry entry;
        int32_t format;
        int32_t inWidth, inLines, outWidth, outLines;
        HalftoneKernelEntry kernel;  // null: refused
    };
    // Sizes need not be exact multiples: 50 to 101 pixels counts as twice the width and 10 to 25
    // lines as twice the lines. 4-bit output takes any size, while doubling only one direction in
    // 2 bits, or only the lines in 1 bit, is refused, as is a format the entry does not serve. The
    // Screen entry for multi-level output refuses the doubled size that the Ex entry accepts.
    const Case cases[] = {
        {&SSE2HalftoneColorMultiNo, kKcmy2x4, 64, 100, 64, 100, &SSE2ScreenColor2BitNo},
        {&SSE2HalftoneColorMultiNo, kKcmy2x4, 64, 100, 64, 50, &SSE2ScreenColorHalfHeightNo},
        {&SSE2HalftoneColorMultiEx, kKcmy2x4, 64, 100, 128, 200, &SSE2ScreenColorDoubleEx},
        {&SSE2HalftoneColorMultiEx, kKcmy2x4, 64, 100, 100, 100, &SSE2ScreenColor2BitEx},
        {&SSE2HalftoneColorMultiNo, kKcmy2x4, 64, 100, 128, 100, nullptr},
        {&SSE2HalftoneColorMultiNo, kKcmy2x4, 64, 100, 64, 60, nullptr},
        {&SSE2HalftoneColorMultiNo, kKcmy4x4, 64, 100, 200, 7, &SSE2ScreenColor4BitNo},
        {&SSE2HalftoneColorMultiNo, kKcmy1x4, 64, 10, 64, 10, nullptr},
        {&SSE2HalftoneColorBiNo, kKcmy1x4, 50, 10, 101, 10, &SSE2ColorBiNoWideScreen},
        {&SSE2HalftoneColorBiEx, kKcmy1x4, 100, 10, 200, 25, &SSE2ColorBiExDoubleScreen},
        {&SSE2HalftoneColorBiEx, kKcmy1x4, 100, 10, 100, 20, nullptr},
        {&SSE2HalftoneColorBiNo, kKcmy1x4, 100, 10, 300, 10, nullptr},
        {&SSE2HalftoneColorBiNo, kKcmy2x4, 64, 10, 64, 10, nullptr},
        {&SSE2HalftoneColorBiScreen, kKcmy1x4, 100, 10, 200, 20, &SSE2ColorBiScreenDouble},
        {&SSE2HalftoneColorMultiScreen, kKcmy2x4, 64, 6, 64, 3, &SSE2ColorMultiScreenHalfHeight},
        {&SSE2HalftoneColorMultiScreen, kKcmy2x4, 64, 10, 128, 20, nullptr},
        {&SSE2HalftoneColorMultiScreen, kKcmy4x4, 32, 10, 64, 10, &SSE2ColorMultiScreen4Bit},
    };
    for (const Case& c : cases) {
        PlanarInput in(c.inWidth, c.inLines);
        Dark(in);
        PlanarOutput out(c.format, c.outWidth, c.outLines);
        ColourScreens screens;
        // Thresholds per screen position: 15 for 4 bits, 3 for 2 bits, 1 for 1 bit. Half height
        // also needs 1, since each bit of its 2-bit field comes from a line of its own; it is told
        // by having fewer output than input lines.
        const int levels = c.format == kKcmy4x4 ? 15 : c.format == kKcmy2x4 && c.outLines < c.inLines ? 1
                         : c.format == kKcmy2x4 ? 3 : 1;
        screens.Flat(levels, 100);
        const ScreenSet set = screens.Set(c.outWidth, in.ObjectPlane());
        HalftoneSettings settings;
        // Copied before the entry runs, so the direct call starts from the same untouched output.
        PlanarOutput direct = out;
        const std::string what = std::to_string(c.inWidth) + "x" + std::to_string(c.inLines) + " to " +
                                 std::to_string(c.outWidth) + "x" + std::to_string(c.outLines);
        // No dither object is needed, because the default settings do not ask for the cap step.
        const int32_t got = c.entry(&out.d, &in.d, nullptr, &settings, &set);
        if (c.kernel == nullptr) {
            EXPECT_EQ(got, 0) << what;
            EXPECT_TRUE(out.Untouched()) << what;
            // A refused case has no kernel to compare with.
            continue;
        }
        EXPECT_EQ(got, 1) << what;
        EXPECT_EQ(c.kernel(&direct.d, &in.d, nullptr, &settings, &set), 1) << what;
        EXPECT_EQ(out.Band(), direct.Band()) << what;
    }
}

int32_t Screen(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*, const ScreenSet*) {
    return 10;
}
int32_t Method1(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                const ScreenSet*) {
    return 11;
}
int32_t Method2(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                const ScreenSet*) {
    return 12;
}
int32_t Method3(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
                const ScreenSet*) {
    return 13;
}

// The effective method by the side record's edge gate, for a family with
// methods 1 and 2 and one with method 3; missing methods screen.
TEST(SSE2ColourScreeningEntries, TheEdgeGatePicksTheKernel) {
    // The array is indexed by method number, and a null entry means that the family lacks the
    // method. Index 0 is no edge method and stays null.
    const ColourFamilyKernels oneTwo{&Screen, {nullptr, &Method1, &Method2, nullptr}};
    const ColourFamilyKernels three{&Screen, {nullptr, nullptr, nullptr, &Method3}};
    struct Case {
        int32_t gate, patternOpt, edgeEnhance, method;
        int32_t oneTwo, three;  // the kernel run: 10 screening, 11 to 13 the methods
    };
    // Gate 1 screens even with method 2 set. Under gate 2, method 2 runs with patternOpt 1 but
    // falls to method 1 with patternOpt 0, and method 1 in turn needs a nonzero edgeEnhance.
    // Method 3 is kept under gate 2. Gates 0 and 5 run the method as set. Methods 0, -1 and 4 lie
    // outside 1 to 3 and screen.
    const Case cases[] = {
        {1, 0, 1, 2, 10, 10},  {2, 0, 0, 1, 10, 10},  {2, 0, 1, 2, 11, 10},   {2, 0, 127, 1, 11, 10},
        {2, 1, 0, 2, 12, 10},  {2, 0, 1, 3, 10, 13},  {0, 0, 0, 3, 10, 13},   {0, 0, 0, 4, 10, 10},
        {0, 0, 0, -1, 10, 10}, {5, 1, 2, 2, 12, 10},  {0, 0, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        BandSideRecord side;
        // The gate is the band class in the side record, which hangs on the output descriptor and
        // not on the settings.
        side.bandClass = c.gate;
        BandDescriptor out{};
        out.side = &side;
        HalftoneSettings settings;
        settings.iemMethod = c.method;
        settings.patternOpt = c.patternOpt;
        settings.edgeEnhance = c.edgeEnhance;
        ScreenSet screens;
        BandDescriptor in{};
        EXPECT_EQ(DispatchColourFamily(oneTwo, &out, &in, nullptr, &settings, &screens), c.oneTwo)
            << c.gate << " " << c.method;
        EXPECT_EQ(DispatchColourFamily(three, &out, &in, nullptr, &settings, &screens), c.three)
            << c.gate << " " << c.method;
    }
    // Without a side record the gate reads 0; null arguments run nothing.
    BandDescriptor out{}, in{};
    HalftoneSettings settings;
    settings.iemMethod = 1;
    ScreenSet screens;
    // Gate 0 leaves the method as set, so method 1 runs. The null input in the next call gives 0
    // and not 10: it does not even fall back to screening.
    EXPECT_EQ(DispatchColourFamily(oneTwo, &out, &in, nullptr, &settings, &screens), 11);
    EXPECT_EQ(DispatchColourFamily(oneTwo, &out, nullptr, nullptr, &settings, &screens), 0);
}

// Worked examples: one band of 16 pixels (or 32 half height) in one plane
// at a time, thresholds given per level row.
struct Example {
    const char* name;
    HalftoneKernelEntry kernel;
    int32_t format;
    int levels;
    // Must hold one entry per level, since the fill below indexes it by level number. The order is
    // free, as the field counts the thresholds reached.
    std::vector<uint8_t> thresholds;  // per level row, every column
    // The number of entries is the number of input lines of the band.
    std::vector<std::vector<uint8_t>> lines;  // K levels of the first pixels per input line; others 255
    int32_t outLines;
    std::vector<std::vector<uint8_t>> want;  // first K bytes per output line
};

// A full line of 16 pixels at one level, for the half-height examples.
std::vector<uint8_t> Line(uint8_t level) { return std::vector<uint8_t>(16, level); }

TEST(SSE2ColourScreeningCases, WorkedExamples) {
    // A field counts the thresholds at or below the level. With 192, 64 and 128, the levels 63,
    // 64, 191 and 255 reach 0, 1, 2 and 3 of them: 00 01 10 11 is 0x1B. In 4 bits, 30 reaches 10,
    // 20 and 30, and 255 all fifteen, giving 0x3F. Half height puts the upper line in the high
    // bit: 255 over 0 is 10 per pixel, 0xAA. In 1 bit, 100, 99, 101, 0 and 255 against 100 give
    // 10101, and the blank pixels after them complete 0xAF.
    const Example examples[] = {
        {"2-bit 0xCC", &SSE2ScreenColor2BitNo, kKcmy2x4, 3, {1, 2, 3}, {{255, 0, 255, 0}}, 1, {{0xCC}}},
        {"2-bit 64/128/192", &SSE2ScreenColor2BitNo, kKcmy2x4, 3, {192, 64, 128}, {{63, 64, 191, 255}}, 1, {{0x1B}}},
        {"4-bit 0x3F", &SSE2ScreenColor4BitNo, kKcmy4x4, 15,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150}, {{30, 255}}, 1, {{0x3F}}},
        {"half height 255/0 0/255", &SSE2ScreenColorHalfHeightNo, kKcmy2x4, 1, {128},
         {Line(255), Line(0), Line(0), Line(255)},
         2, {{0xAA, 0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55, 0x55}}},
        {"half height 200 and 100", &SSE2ScreenColorHalfHeightNo, kKcmy2x4, 1, {128},
         {Line(200), Line(200), Line(100), Line(100)},
         2, {{0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x00}}},
        {"bi level equal reaches", &SSE2ColorBiNoSameScreen, kKcmy1x4, 1, {100}, {{100, 99, 101, 0, 255}}, 1, {{0xAF}}},
    };
    for (const Example& e : examples) {
        const int32_t lines = static_cast<int32_t>(e.lines.size());
        PlanarInput in(16, lines);
        for (int32_t y = 0; y < lines; ++y) {
            for (size_t x = 0; x < e.lines[y].size(); ++x) in.Level(0, static_cast<int32_t>(x), y) = e.lines[y][x];
        }
        PlanarOutput out(e.format, 16, e.outLines);
        ColourScreens screens;
        for (auto& s : screens.screens) {
            // The cell is one row high, so each input line meets the same thresholds and the first
            // page line has no influence.
            FillScreen(s, 16, 1, e.levels, [&](int32_t, int32_t, int32_t k) { return e.thresholds[k]; });
        }
        const ScreenSet set = screens.Set(16, nullptr);
        HalftoneSettings settings;
        EXPECT_EQ(e.kernel(&out.d, &in.d, nullptr, &settings, &set), 1) << e.name;
        for (int32_t y = 0; y < e.outLines; ++y) {
            for (size_t b = 0; b < e.want[y].size(); ++b) {
                EXPECT_EQ(out.Byte(0, y, static_cast<int32_t>(b)), e.want[y][b])
                    << e.name << " line " << y << " byte " << b;
            }
        }
    }
}

// Object bytes and screens: K takes the alternate (thresholds 200) where the
// rule says so, Y never; a block of blank pixels and alternates takes the
// alternate throughout. Levels 150: 1 on the default (100), 0 on the alternate.
TEST(SSE2ColourScreeningCases, ObjectRulesPickTheScreens) {
    struct Case {
        const char* name;
        HalftoneKernelEntry kernel;
        uint8_t first8, last8;  // object bytes of pixels 0-7 and 8-15
        uint8_t k0, k1, y0;     // first two K bytes, first Y byte
    };
    // A byte of 0x00 means the alternate screen was used, 0xFF the default. Blank pixels follow
    // the alternates in their block, but a 0x3E neighbour keeps the default for its own half. 0xB7
    // acts like 0x37, so the top bits do not count. The types rule ignores 0x01, and the 0x01 rule
    // ignores 0x37 and 0x3D.
    const Case cases[] = {
        {"0x37 with blank", &SSE2ColorBiExSameScreen, 0x37, 0xFF, 0x00, 0x00, 0xFF},
        {"0x37 with 0x3E", &SSE2ColorBiExSameScreen, 0x37, 0x3E, 0x00, 0xFF, 0xFF},
        {"0xB7 with 0x3E", &SSE2ColorBiExSameScreen, 0xB7, 0x3E, 0x00, 0xFF, 0xFF},
        {"0x3D", &SSE2ColorBiExSameScreen, 0x3D, 0x3D, 0x00, 0x00, 0xFF},
        {"0x01 under the types rule", &SSE2ColorBiExSameScreen, 0x01, 0x00, 0xFF, 0xFF, 0xFF},
        {"0x01 with 0x00", &SSE2ColorBiScreenSame, 0x01, 0x00, 0x00, 0xFF, 0xFF},
        {"0x01 with blank", &SSE2ColorBiScreenSame, 0x01, 0xFF, 0x00, 0x00, 0xFF},
        {"0x37 under the 0x01 rule", &SSE2ColorBiScreenSame, 0x37, 0x3D, 0xFF, 0xFF, 0xFF},
        {"blank block", &SSE2ColorBiExSameScreen, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {"0x3F block is screened", &SSE2ColorBiExSameScreen, 0x3F, 0x3F, 0xFF, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        PlanarInput in(16, 1);
        for (int32_t x = 0; x < 16; ++x) {
            for (int p = 0; p < 4; ++p) in.Level(p, x, 0) = 150;
            in.Object(x, 0) = x < 8 ? c.first8 : c.last8;
        }
        PlanarOutput out(kKcmy1x4, 16, 1);
        ColourScreens screens;
        for (int i = 0; i < kScreenCount; ++i) {
            // Screens lie in pairs, the default at the even index and its alternate at the odd
            // one.
            FillScreen(screens.screens[i], 16, 1, 1, [&](int32_t, int32_t, int32_t) { return i % 2 ? 200 : 100; });
        }
        const ScreenSet set = screens.Set(16, in.ObjectPlane());
        HalftoneSettings settings;
        const bool blank = c.first8 == 0xFF && c.last8 == 0xFF;
        // The result is what tells the blank block from the 0x3F block: both leave 0xFF bytes, but
        // the 0x3F block is screened and stored, so its result is 1.
        EXPECT_EQ(c.kernel(&out.d, &in.d, nullptr, &settings, &set), blank ? 0 : 1) << c.name;
        EXPECT_EQ(out.Byte(0, 0, 0), c.k0) << c.name;
        EXPECT_EQ(out.Byte(0, 0, 1), c.k1) << c.name;
        // Y stays at 0xFF even where K turns to 0x00, as it keeps the default screen whatever the
        // object byte.
        EXPECT_EQ(out.Byte(3, 0, 0), c.y0) << c.name;
    }
}

// The cap step on one pixel's fields: parameters 00 01 then thresholds C, M,
// K and the six limits.
TEST(SSE2ColourScreeningCases, CapStepCases) {
    struct Case {
        const char* name;
        int bits;
        uint8_t k, c, m;           // pixel 0's levels
        uint8_t cField, mField;    // pixel 0's fields before
        // The cases show the order of the six limits. The first three bound C when black alone,
        // magenta alone, or black and magenta are present; the last three bound M when black
        // alone, cyan alone, or black and cyan are present. A colour that is itself present is not
        // capped.
        uint8_t params[11];
        uint8_t cWant, mWant;
    };
    // A colour is present when its level is below its threshold: 128 against 128 is not, 254
    // against 255 is, and threshold 0 never finds one. Limits only lower a field. In the first
    // case C goes from 2 to 1 and M from 3 to 2, while in the second both fields are already 0 and
    // stay there. A limit at or above the field changes nothing.
    const Case cases[] = {
        {"black alone caps C to 1", 2, 0, 255, 255, 2, 3, {1, 1, 128, 128, 128, 1, 3, 3, 2, 3, 3}, 1, 2},
        {"black alone leaves C 0", 2, 0, 255, 255, 0, 0, {1, 1, 128, 128, 128, 1, 3, 3, 2, 3, 3}, 0, 0},
        {"magenta alone", 2, 255, 255, 0, 3, 3, {1, 1, 128, 128, 128, 3, 0, 3, 3, 3, 3}, 0, 3},
        {"black and magenta", 4, 0, 255, 0, 15, 15, {1, 1, 128, 128, 128, 15, 15, 4, 15, 15, 15}, 4, 15},
        {"cyan alone", 4, 255, 0, 255, 15, 9, {1, 1, 128, 128, 128, 15, 15, 15, 15, 5, 15}, 15, 5},
        {"black and cyan", 2, 0, 0, 255, 3, 3, {1, 1, 128, 128, 128, 3, 3, 3, 3, 3, 1}, 3, 1},
        {"cyan and magenta: none", 2, 255, 0, 0, 3, 3, {1, 1, 128, 128, 128, 0, 0, 0, 0, 0, 0}, 3, 3},
        {"all three: none", 4, 0, 0, 0, 15, 15, {1, 1, 128, 128, 128, 0, 0, 0, 0, 0, 0}, 15, 15},
        {"limits of 3 or more", 2, 0, 255, 255, 2, 3, {1, 1, 128, 128, 128, 3, 0, 0, 7, 0, 0}, 2, 3},
        {"threshold 0 never present", 2, 0, 0, 0, 3, 3, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 3},
        {"level equal to threshold", 2, 128, 255, 255, 3, 3, {1, 1, 128, 128, 128, 0, 0, 0, 0, 0, 0}, 3, 3},
        {"threshold 255", 2, 254, 255, 255, 3, 3, {1, 1, 255, 255, 255, 1, 0, 0, 2, 0, 0}, 1, 2},
    };
    for (const Case& c : cases) {
        // The other 15 pixels are blank in all three planes, so no colour is present there and
        // their fields must keep their value.
        uint8_t k[16], cy[16], ma[16];
        std::fill_n(k, 16, 255);
        std::fill_n(cy, 16, 255);
        std::fill_n(ma, 16, 255);
        k[0] = c.k, cy[0] = c.c, ma[0] = c.m;
        // Sixteen 4-bit fields fill the 8 bytes. The 2-bit step has fields in the first 4 only and
        // must leave the others alone.
        uint8_t cyan[8], magenta[8];
        std::fill_n(cyan, 8, 0xFF);
        std::fill_n(magenta, 8, 0xFF);
        // Pixel 0 lies in the high bits and the rest of the byte is all ones. At 2 bits the shift
        // is 6 and the rest 0x3F, so field 2 is stored as 0xBF and, once capped to 1, as 0x7F.
        const int shift = 8 - c.bits;
        const uint8_t rest = static_cast<uint8_t>(0xFF >> c.bits);
        cyan[0] = static_cast<uint8_t>(c.cField << shift | rest);
        magenta[0] = static_cast<uint8_t>(c.mField << shift | rest);
        CSSE2MultiLevelColorDitherExObj dither;
        dither.iemParams = c.params;
        const auto fixup = c.bits == 2 ? &SSE2ColorBlockFixup2Bit : &SSE2ColorBlockFixup4Bit;
        // The step reports 1 also when it had nothing to lower.
        EXPECT_EQ(fixup(&dither, k, cy, ma, cyan, magenta), 1);
        EXPECT_EQ(cyan[0], static_cast<uint8_t>(c.cWant << shift | rest)) << c.name;
        EXPECT_EQ(magenta[0], static_cast<uint8_t>(c.mWant << shift | rest)) << c.name;
        // The AND can be 0xFF only if both bytes are.
        for (int i = 1; i < 8; ++i) EXPECT_EQ(cyan[i] & magenta[i], 0xFF) << c.name;
    }
}

// With iemParam0 set, a block of dark K over blank C and M gets its C and M
// capped even where those planes are blank for the band; iemParam0 0 or the
// 0x01 kernels leave them.
TEST(SSE2ColourScreeningCases, CapStepRunsAfterTheBlockWhenAskedFor) {
    // Black alone is present in every pixel, so the first limit, 1, applies to C and the fourth,
    // 2, to M. Four fields of 01 make 0x55 and four of 10 make 0xAA.
    uint8_t params[11] = {1, 1, 128, 128, 128, 1, 3, 3, 2, 3, 3};
    for (HalftoneKernelEntry kernel : {&SSE2ScreenColor2BitEx, &SSE2ScreenColor2BitNo, &SSE2ColorMultiScreen2Bit}) {
        for (int32_t param0 : {0, 1}) {
            // Only K is darkened below; C and M keep the blank level that a new input starts with.
            PlanarInput in(16, 1);
            for (int32_t x = 0; x < 16; ++x) {
                in.Level(0, x, 0) = 0;
                in.Object(x, 0) = 0;
            }
            PlanarOutput out(kKcmy2x4, 16, 1);
            // Flags cyan as empty for the whole band. The cap must reach its bytes nevertheless.
            out.side.cEmpty = 1;
            ColourScreens screens;
            screens.Flat(3, 100);
            const ScreenSet set = screens.Set(16, in.ObjectPlane());
            HalftoneSettings settings;
            settings.iemParam0 = param0;
            CSSE2MultiLevelColorDitherExObj dither;
            // The parameters are supplied in every round, so that only iemParam0 and the choice of
            // kernel decide whether the step runs.
            dither.iemParams = params;
            EXPECT_EQ(kernel(&out.d, &in.d, &dither, &settings, &set), 1);
            const bool caps = param0 != 0 && kernel != &SSE2ColorMultiScreen2Bit;
            EXPECT_EQ(out.Byte(1, 0, 0), caps ? 0x55 : 0xFF);  // C fields 1
            EXPECT_EQ(out.Byte(2, 0, 0), caps ? 0xAA : 0xFF);  // M fields 2
            EXPECT_EQ(out.Byte(0, 0, 0), 0x00);
        }
    }
}

// Refusals: result 0 and the output untouched, guards included.
struct FaultBand {
    PlanarInput in{40, 3};
    PlanarOutput out{kKcmy2x4, 40, 3};
    ColourScreens screens;
    // Holds pointers into the screens above, so it has to be taken after they are filled, and a
    // later change to a screen is seen through it.
    ScreenSet set;
    HalftoneSettings settings;
};

TEST(SSE2ColourScreeningCases, BadBandsAndScreensAreRefused) {
    struct Fault {
        const char* name;
        void (*apply)(FaultBand&);
    };
    // Each entry breaks one thing in a band that would otherwise be accepted. For scale: 40 pixels
    // of 2 bits need 10 bytes a line, 2-bit output needs 3 levels, and an input plane without
    // context is 40 * 3 bytes.
    const Fault faults[] = {
        {"zero width", [](FaultBand& b) { b.in.d.width = 0; }},
        {"zero lines", [](FaultBand& b) { b.in.d.lines = 0; }},
        {"zero output lines", [](FaultBand& b) { b.out.d.lines = 0; }},
        {"cell height 0", [](FaultBand& b) { b.screens.screens[2].cellHeight = 0; }},
        {"fewer levels", [](FaultBand& b) { b.screens.screens[4].levels = 2; }},
        {"short stride", [](FaultBand& b) { b.screens.screens[0].rowStride = 20; }},
        {"column past the row", [](FaultBand& b) { b.screens.columns[6][16] = 30; }},
        {"missing alternate", [](FaultBand& b) { b.set.screens[3] = nullptr; }},
        {"missing column index", [](FaultBand& b) { b.set.columns[0] = nullptr; }},
        {"thresholds past the buffer", [](FaultBand& b) { b.screens.screens[1].cellHeight = 9; }},
        {"input buffer short", [](FaultBand& b) { b.in.d.bufferSize -= 40 * 3; }},
        {"output buffer short", [](FaultBand& b) { b.out.d.bufferSize -= 1; }},
        {"output line short", [](FaultBand& b) { b.out.d.bytesPerLine = 9; }},
        {"object plane outside", [](FaultBand& b) { b.set.objectPlane = b.in.ObjectPlane() + 41; }},
        {"no object plane", [](FaultBand& b) { b.set.objectPlane = nullptr; }},
        {"cap without dither", [](FaultBand& b) { b.settings.iemParam0 = 1; }},
        {"no input data", [](FaultBand& b) { b.in.d.data = nullptr; }},
    };
    for (const Fault& f : faults) {
        // A new band for every fault, so that none of them carries over to the next.
        FaultBand b;
        Dark(b.in);
        b.screens.Flat(3, 100);
        // The fault is applied last, since taking the set afterwards would put back the pointers
        // that some of the faults clear.
        b.set = b.screens.Set(40, b.in.ObjectPlane());
        f.apply(b);
        EXPECT_EQ(SSE2HalftoneColorMultiEx(&b.out.d, &b.in.d, nullptr, &b.settings, &b.set), 0) << f.name;
        EXPECT_TRUE(b.out.Untouched()) << f.name;
    }
}

// Sizes whose four planes take more than 2^63 bytes must not wrap into a
// size that passes: 4-bit output takes any ratio of lines, so a band of
// 2^31 lines or an output of INT_MAX lines reaches the size checks.
TEST(SSE2ColourScreeningCases, SizesPastTwoToTheSixtyThreeAreRefused) {
    struct Fault {
        const char* name;
        void (*apply)(BandDescriptor& in, BandDescriptor& out);
    };
    const Fault faults[] = {
        {"control", [](BandDescriptor&, BandDescriptor&) {}},
        {"input planes",
         [](BandDescriptor& in, BandDescriptor&) {
             // Lines and context are each valid 32-bit counts and only their sum comes near the
             // limit, so the total has to be formed in a wider type.
             in.bytesPerLine = INT32_MAX;
             in.lines = INT32_MAX - 1;
             in.contextAbove = 1;
         }},
        {"output planes",
         [](BandDescriptor&, BandDescriptor& out) {
             // Four planes of (2^31 - 1)^2 bytes come to 2^64 - 2^34 + 4. Reduced to a signed
             // 64-bit number that is negative, and a negative need would seem to fit any buffer.
             out.bytesPerLine = INT32_MAX;
             out.lines = INT32_MAX;
         }},
    };
    for (HalftoneKernelEntry entry : {&SSE2HalftoneColorMultiEx, &SSE2HalftoneColorMultiNo,
                                      &SSE2HalftoneColorMultiScreen}) {
        for (const Fault& f : faults) {
            PlanarInput in(40, 3);
            Dark(in);
            PlanarOutput out(kKcmy4x4, 40, 3);
            ColourScreens screens;
            screens.Flat(15, 100);
            const ScreenSet set = screens.Set(40, in.ObjectPlane());
            HalftoneSettings settings;
            // Only the descriptors are altered. The buffers behind them keep their small real
            // size, so a kernel that went ahead would run far past them.
            f.apply(in.d, out.d);
            const bool control = f.name == std::string("control");
            EXPECT_EQ(entry(&out.d, &in.d, nullptr, &settings, &set), control ? 1 : 0) << f.name;
            if (!control) {
                EXPECT_TRUE(out.Untouched()) << f.name;
            }
        }
    }
}

TEST(SSE2ColourScreeningCases, NullArgumentsAreRefused) {
    PlanarInput in(16, 1);
    PlanarOutput out(kKcmy1x4, 16, 1);
    ColourScreens screens;
    screens.Flat(1, 100);
    const ScreenSet set = screens.Set(16, in.ObjectPlane());
    HalftoneSettings settings;
    for (HalftoneKernelEntry entry : {&SSE2HalftoneColorBiEx, &SSE2HalftoneColorBiNo, &SSE2HalftoneColorBiScreen,
                                      &SSE2HalftoneColorMultiEx, &SSE2HalftoneColorMultiNo,
                                      &SSE2HalftoneColorMultiScreen}) {
        // Output, input, settings and screens are left out in turn. The dither object is null in
        // all four calls and is no ground for refusal by itself, as the default settings do not
        // need it.
        EXPECT_EQ(entry(nullptr, &in.d, nullptr, &settings, &set), 0);
        EXPECT_EQ(entry(&out.d, nullptr, nullptr, &settings, &set), 0);
        EXPECT_EQ(entry(&out.d, &in.d, nullptr, nullptr, &set), 0);
        EXPECT_EQ(entry(&out.d, &in.d, nullptr, &settings, nullptr), 0);
    }
    // One check after all the calls is enough, since none of them may write.
    EXPECT_TRUE(out.Untouched());
}

// The right edge: a band 40 wide screens pixels 32 to 39 too, and a line
// with tag 0 moves the screen on by a row.
TEST(SSE2ColourScreeningCases, RightEdgeAndUntaggedLines) {
    // 40 pixels are two blocks of 16 and a last one of 8.
    PlanarInput in(40, 3);
    Dark(in);
    in.Tag(1) = 0;
    PlanarOutput out(kKcmy2x4, 40, 3);
    ColourScreens screens;
    for (auto& s : screens.screens) {
        // The cell is 8 columns wide and 3 rows high, repeated across the band. Only row 2 has
        // thresholds that level 40 reaches; rows 0 and 1 ask for 200.
        FillScreen(s, 8, 3, 3, [](int32_t, int32_t r, int32_t) { return static_cast<uint8_t>(r == 2 ? 30 : 200); });
    }
    const ScreenSet set = screens.Set(40, nullptr);
    HalftoneSettings settings;
    // The row is the page line modulo the cell height: 5 % 3 = 2, 6 % 3 = 0 and 7 % 3 = 1.
    settings.firstLine = 5;  // rows 2, 0, 1
    ASSERT_EQ(SSE2ScreenColor2BitNo(&out.d, &in.d, nullptr, &settings, &set), 1);
    for (int32_t b = 0; b < 10; ++b) {
        EXPECT_EQ(out.Byte(1, 0, b), 0xFF) << b;  // 40 reaches all three thresholds of 30
        EXPECT_EQ(out.Byte(1, 1, b), 0xFF) << b;  // untagged
        EXPECT_EQ(out.Byte(1, 2, b), 0x00) << b;  // row 1: none
    }
}

}  // namespace
}  // namespace tvra::test
