/*
 * Runs the two bi-level colour kernels on small CMYK bands and compares the bits they write with
 * values worked out from the thresholds. A test sets up tables, a band, an output and a screen
 * bank, may swap in a screen of its own, and calls Screen, which picks the kernel and sets the
 * object plane. A level below its threshold gives a dot, stored as 0; the output starts as ones,
 * so an unwritten pixel reads as white. Later tests compare whole painted pages: split with
 * unsplit, one setting with another, and output with stored digests.
 */
#include <gtest/gtest.h>

#include <random>

#include "halftone/kernels/colour_band_fixture.h"
#include "halftone/setup/kernel_entries.h"

namespace tvra {
namespace {

using testing::CmykBand;
using testing::ColourTables;
using testing::DitherOn;
using testing::KcmyOutput;
using testing::ScreenBank;
using testing::TestScreen;

// kEx runs HalftoneColorBiEx with the band's object plane. kNo runs HalftoneColorBiNo with a null
// plane, so the object bytes of the band have no effect there.
enum class Family { kEx, kNo };

struct KernelRun {
    Family family = Family::kEx;
    // Screen does not pass this on. Callers size the output with it, and the kernel has the two
    // descriptors to tell the scale from.
    int scale = 1;  // 1 Same, 2 Wide, 3 Double
    HalftoneSettings settings{};
};

// Wide doubles the width alone and Double the lines as well, so a 16 x 8 band becomes 32 x 8 or 32
// x 16.
int OutWidth(int scale, int width) { return scale == 1 ? width : 2 * width; }
int OutLines(int scale, int lines) { return scale == 3 ? 2 * lines : lines; }

// Returns the kernel's own result, 1 when it has run and 0 when it refuses the call. The
// descriptors are made afresh, so changes to the band, its tags or the side record since the last
// call are seen.
int32_t Screen(const KernelRun& run, CmykBand& band, KcmyOutput& output, ScreenBank& screens,
               const ColourTables& tables) {
    BandDescriptor in = band.Descriptor();
    BandDescriptor out = output.Descriptor();
    // Assigned on each call, so one bank can serve runs of both families.
    screens.set.objectPlane = run.family == Family::kEx ? band.Objects() : nullptr;
    if (run.family == Family::kEx) {
        const auto dither = DitherOn<CBiLevelColorDitherExObj>(tables);
        return HalftoneColorBiEx(&out, &in, &dither, &run.settings, &screens.set);
    }
    const auto dither = DitherOn<CBiLevelColorDitherNoObj>(tables);
    return HalftoneColorBiNo(&out, &in, &dither, &run.settings, &screens.set);
}

// Dots a flat level gives on the 4 x 4 cell of thresholds 8, 24, ..., 248.
int DotsPerCell(int level) {
    // Counts the thresholds above the level: 40 leaves 56 to 248, which makes 13 dots, and 100,
    // 160 and 220 give 10, 6 and 2. A threshold equal to the level gives no dot.
    int dots = 0;
    for (int k = 0; k < 16; ++k) dots += level < 8 + 16 * k;
    return dots;
}

// A flat band has no edges, so neither the edge method nor the trapping level may change the dot
// count of a plane. The outputs cover whole cells, so the count does not depend on where a
// screen's cell starts.
TEST(HalftoneColorBi, FlatPatchesCoverEachPlaneByItsLevel) {
    const uint8_t levels[4] = {40, 100, 160, 220};  // C, M, Y, K
    ColourTables tables;
    for (Family family : {Family::kEx, Family::kNo}) {
        for (int scale = 1; scale <= 3; ++scale) {
            // Method 3 is run at scale 3 alone, where an input pixel owns a 2 x 2 block of output.
            for (int method = 0; method <= (scale == 3 ? 3 : 2); ++method) {
                for (int trapping = 0; trapping <= 3; ++trapping) {
                    KernelRun run{family, scale, {}};
                    run.settings.iemMethod = method;
                    run.settings.trapping = trapping;
                    run.settings.edgeEnhance = 1;
                    CmykBand band(16, 8);
                    band.Fill(levels[0], levels[1], levels[2], levels[3]);
                    KcmyOutput output(OutWidth(scale, 16), OutLines(scale, 8));
                    ScreenBank screens(OutWidth(scale, 16));
                    ASSERT_EQ(Screen(run, band, output, screens, tables), 1);
                    // At scale 1 the 16 x 8 output holds 8 cells, so K at 220 must give 8 * 2 = 16
                    // dots and C at 40 must give 8 * 13 = 104.
                    const int cells = OutWidth(scale, 16) * OutLines(scale, 8) / 16;
                    // Planes K, C, M, Y.
                    const int expected[4] = {DotsPerCell(levels[3]), DotsPerCell(levels[0]),
                                             DotsPerCell(levels[1]), DotsPerCell(levels[2])};
                    for (int plane = 0; plane < 4; ++plane) {
                        EXPECT_EQ(output.Dots(plane), cells * expected[plane])
                            << "scale " << scale << " method " << method << " plane " << plane
                            << " trapping " << trapping;
                    }
                }
            }
        }
    }
}

// The first threshold of the K screen is 8, so level 7 gives a dot and level 8 does not. Levels 0
// and 255 check the two ends of the range.
TEST(HalftoneColorBi, LevelAtItsThresholdLeavesTheBit) {
    ColourTables tables;
    struct Case {
        uint8_t level;
        int bit;
    };
    for (const Case c : {Case{8, 1}, Case{7, 0}, Case{0, 0}, Case{255, 1}}) {
        KernelRun run;
        CmykBand band(1, 1);
        band.Set(0, 0, 255, 255, 255, c.level);
        KcmyOutput output(1, 1);
        ScreenBank screens(1);
        Screen(run, band, output, screens, tables);
        EXPECT_EQ(output.Bit(0, 0, 0), c.bit) << int{c.level};
    }
}

TEST(HalftoneColorBi, SameScreensOnlyTheInputWidth) {
    ColourTables tables;
    KernelRun run;
    CmykBand band(5, 1);
    band.Fill(0, 0, 0, 0);
    // The output is three pixels wider than the input but not twice as wide, and the kernel must
    // still accept it and screen pixel for pixel.
    KcmyOutput output(8, 1);
    ScreenBank screens(8);
    EXPECT_EQ(Screen(run, band, output, screens, tables), 1);
    // Level 0 is below every threshold, so the five input pixels all give dots. Bits 5 to 7 have
    // no input pixel and must keep the ones they were filled with.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(output.Bit(0, x, 0), x < 5 ? 0 : 1) << x;
}

// At double width an input pixel takes two thresholds in a row. With a 5-wide cell the third pixel
// takes cell columns 4 and 0, so its pair runs across the end of the cell.
TEST(HalftoneColorBi, WideTakesTheThresholdAfterTheCellEnd) {
    ColourTables tables;
    KernelRun run{Family::kNo, 2, {}};
    CmykBand band(3, 1);
    band.Fill(255, 255, 255, 30);
    KcmyOutput output(6, 1);
    ScreenBank screens(6, false);
    TestScreen odd(5, 1, [](int column, int) { return static_cast<uint8_t>(10 + 10 * column); }, 6);
    // Slot 0 is the default K screen. The set keeps plain pointers, so the local screen has to
    // live until the last Screen call; the other planes keep the bank's screens.
    screens.set.screens[0] = &odd.screen;
    screens.set.columns[0] = odd.columns.data();
    Screen(run, band, output, screens, tables);
    // Columns 0 .. 5 take the cell columns 0 1 2 3 4 0: thresholds 10 .. 50, 10.
    const int expected[6] = {1, 1, 1, 0, 0, 1};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(output.Bit(0, x, 0), expected[x]) << x;

    // The same from rows that do not repeat the cell (as the built-in screen).
    odd.screen.rowStride = 5;
    // Stride and size now both say 5, so the row ends at cell column 4 and output pixel 5 has to
    // go back to the first threshold, 10. The result must match the one from the padded row.
    odd.screen.size = 5;
    KcmyOutput tight(6, 1);
    Screen(run, band, tight, screens, tables);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(tight.Bit(0, x, 0), expected[x]) << x;
}

TEST(HalftoneColorBi, DoubleTakesTwoScreenRowsPerLine) {
    ColourTables tables;
    KernelRun run{Family::kNo, 3, {}};
    run.settings.firstLine = 5;
    CmykBand band(1, 2);
    band.Fill(255, 255, 255, 70);
    KcmyOutput output(2, 4);
    ScreenBank screens(2, false);
    // A one-column cell whose threshold depends on the row alone, from 20 in row 0 to 160 in row
    // 7, so an output bit shows which screen row was used.
    TestScreen rows(1, 8, [](int, int row) { return static_cast<uint8_t>(20 + 20 * row); }, 2);
    screens.set.screens[0] = &rows.screen;
    screens.set.columns[0] = rows.columns.data();
    Screen(run, band, output, screens, tables);
    // Rows 2 and 3 (60, 80) for the first input line, 4 and 5 for the second.
    const int expected[4] = {1, 0, 0, 0};
    // Level 70 reaches the 60 of row 2 but not the 80, 100 and 120 of rows 3 to 5. Both output
    // pixels of a row share the one cell column, so they must agree.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(output.Bit(0, 0, y), expected[y]) << y;
        EXPECT_EQ(output.Bit(0, 1, y), expected[y]) << y;
    }
}

TEST(HalftoneColorBi, UntaggedLineIsLeftButAdvancesTheScreen) {
    ColourTables tables;
    // Method 0 screens alone while method 1 goes through edge handling, and both must treat the
    // untagged line alike.
    for (int method : {0, 1}) {
        KernelRun run{Family::kNo, 1, {}};
        run.settings.iemMethod = method;
        CmykBand band(1, 2);
        band.Fill(255, 255, 255, 100);
        band.Tag(0, 0);
        KcmyOutput output(1, 2);
        ScreenBank screens(1, false);
        TestScreen rows(1, 2, [](int, int row) { return static_cast<uint8_t>(row == 0 ? 255 : 10); }, 1);
        screens.set.screens[0] = &rows.screen;
        screens.set.columns[0] = rows.columns.data();
        EXPECT_EQ(Screen(run, band, output, screens, tables), 1);
        EXPECT_EQ(output.Bit(0, 0, 0), 1);
        EXPECT_EQ(output.Bit(0, 0, 1), 1) << "line 1 uses screen row 1";
    }
}

// The bit the default (or alternate) screen of the bank gives.
int ExpectedBit(const ScreenBank& screens, int plane, bool alternate, int x, int y, uint8_t level) {
    // Slots come in pairs in the plane order K, C, M, Y, default first: C has slots 2 and 3. The
    // position is taken modulo the cell with no line offset, so this holds for same-size output
    // with firstLine 0, and the slot must not be null.
    const PreparedScreen& s = *screens.set.screens[2 * plane + (alternate ? 1 : 0)];
    return level >= s.thresholds[(y % s.cellHeight) * s.rowStride + x % s.cellWidth] ? 1 : 0;
}

// The four white cases share the low six bits 0x3F and run with method 0 or 2. The same byte 0x3F
// under method 1 is screened with the default screen, so the method takes part in the choice.
TEST(HalftoneColorBi, ObjectTypesChooseScreensOrLeavePixelsWhite) {
    ColourTables tables;
    struct Case {
        uint8_t object;
        int method;
        bool white;
        bool alternate;
    };
    const Case cases[] = {
        {0x3F, 0, true, false},  {0x7F, 0, true, false},  {0xBF, 2, true, false},
        {0xFF, 2, true, false},  {0x3F, 1, false, false}, {0x01, 0, false, true},
        {0x37, 1, false, true},  {0xFD, 2, false, true},  {0x02, 0, false, false},
        {0x1B, 1, false, false},
    };
    for (const Case& c : cases) {
        KernelRun run{Family::kEx, 1, {}};
        run.settings.iemMethod = c.method;
        run.settings.edgeEnhance = 1;
        CmykBand band(4, 4);
        // The four levels differ, so a plane screened from the wrong channel shows up. The band is
        // flat, so methods 1 and 2 find no edge and plain thresholding gives the expected bits.
        band.Fill(60, 120, 180, 90);
        band.FillObjects(c.object);
        KcmyOutput output(4, 4);
        ScreenBank screens(4);
        Screen(run, band, output, screens, tables);
        // The band's C, M, Y, K levels put into the output's plane order K, C, M, Y.
        const uint8_t planeLevels[4] = {90, 60, 120, 180};
        // No default slot has the shift 5 of the alternates (they use 0, 2, 4 and 6), so the
        // expected bits of the two screens differ in place even where their counts agree.
        for (int plane = 0; plane < 4; ++plane) {
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    const int expected =
                        c.white ? 1 : ExpectedBit(screens, plane, c.alternate, x, y, planeLevels[plane]);
                    EXPECT_EQ(output.Bit(plane, x, y), expected)
                        << std::hex << int{c.object} << " method " << c.method << " plane " << plane;
                }
            }
        }
    }
}

// C at 200 right of a white column (the pixel at (2, 2) of a 5 x 5 band is
// an edge pixel of class 0x20); C screen of a 2 x 2 cell with one dark
// threshold: three white dots in the pixel's block.
struct Method3Case {
    uint8_t object;
    // The dot level is 255 minus this value: 255 gives 0 and 135 gives 120.
    uint8_t curveValue;  // curve 1, difference 55
    int bits[4];         // C plane at (4, 4), (5, 4), (4, 5), (5, 5)
};

// Method 3 may rewrite the 2 x 2 block that screening gave an edge pixel. Input pixel (2, 2) owns
// output columns 4 and 5 of rows 4 and 5, the four bits that are checked.
TEST(HalftoneColorBi, MethodThreeReplacesTheBlock) {
    const Method3Case cases[] = {
        {0x01, 255, {0, 0, 0, 0}},  // dot level 0: full colorant
        {0x01, 135, {0, 1, 1, 0}},  // dot level 120 against three white dots
        {0x00, 135, {1, 1, 1, 0}},  // default class: no dot levels
    };
    for (const Method3Case& c : cases) {
        ColourTables tables;
        tables.t1(104) = 31;
        // The 55 is the step from C 200 to the white column beside it, 255 - 200. If the C level
        // of the band changes, this index has to change with it.
        tables.t1(124 + 256 + 55) = c.curveValue;
        KernelRun run{Family::kEx, 3, {}};
        run.settings.iemMethod = 3;
        run.settings.edgeEnhance = 1;
        CmykBand band(5, 5);
        band.Fill(200, 255, 255, 255);
        // Whitens C in column 1 on all lines, so pixel (2, 2) has a white left neighbour and equal
        // pixels above and below.
        for (int y = 0; y < 5; ++y) band.SetLevel(1, y, 0, 255);
        band.FillObjects(c.object);
        KcmyOutput output(10, 10);
        ScreenBank screens(10);
        // At C 200 the threshold 10 leaves three pixels of the block white and 250 sets a dot at
        // the lower right. The block is therefore 1 1 1 0 before any replacement, which is what
        // object 0x00 must keep.
        TestScreen cyan(2, 2, [](int column, int row) { return static_cast<uint8_t>(row == 1 && column == 1 ? 250 : 10); },
                        10);
        screens.set.screens[2] = &cyan.screen;
        screens.set.columns[2] = cyan.columns.data();
        Screen(run, band, output, screens, tables);
        // With dot level 120 the upper left pixel turns into a dot while the other two white ones
        // stay. With dot level 0 the whole block becomes dots.
        EXPECT_EQ(output.Bit(1, 4, 4), c.bits[0]);
        EXPECT_EQ(output.Bit(1, 5, 4), c.bits[1]);
        EXPECT_EQ(output.Bit(1, 4, 5), c.bits[2]);
        EXPECT_EQ(output.Bit(1, 5, 5), c.bits[3]);
    }
}

TEST(HalftoneColorBi, BuiltInTablesOpenAOnePixelGap) {
    // Cyan 100 with a white column one pixel wide: its two neighbours are
    // width-1 gap edges, raised to 135 (w = (40 x 100 x 77) >> 14 = 18, doubled
    // for cyan alone, (170 x 36 x 96) >> 14 = 35) and so left white by a
    // threshold of 120; every other cyan pixel keeps its dot.
    for (Family family : {Family::kEx, Family::kNo}) {
        // The tables are used as built, without a changed entry, so this test depends on their
        // default contents.
        ColourTables tables;
        KernelRun run{family, 1, {}};
        run.settings.iemMethod = 1;
        run.settings.edgeEnhance = 1;
        CmykBand band(12, 4, 3, 3);
        band.Fill(100, 255, 255, 255);
        // The white column also runs through the three context lines above and below, so the gap
        // does not end at the band's first or last line and all four own lines see the same
        // surroundings.
        for (int y = -3; y < 7; ++y) band.SetLevel(5, y, kC, 255);
        KcmyOutput output(12, 4);
        ScreenBank screens(12);
        TestScreen cyan(1, 1, [](int, int) { return uint8_t{120}; }, 12);
        screens.set.screens[2] = &cyan.screen;
        screens.set.columns[2] = cyan.columns.data();
        ASSERT_EQ(Screen(run, band, output, screens, tables), 1);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 12; ++x) {
                // Column 5 is white in the input, and columns 4 and 6 are the raised edges at 135.
                // The remaining columns stay at 100, below the threshold of 120, and give dots.
                EXPECT_EQ(output.Bit(1, x, y), x >= 4 && x <= 6 ? 1 : 0)
                    << "family " << static_cast<int>(family) << " at " << x << ", " << y;
            }
        }
    }
}

// Starts from arguments that are valid together and spoils one at a time, so a result of 0 comes
// from that one argument. Both descriptors are copied before a field is changed.
TEST(HalftoneColorBi, RefusedCallsLeaveTheOutput) {
    ColourTables tables;
    CmykBand band(4, 4);
    // Level 0 would give dots everywhere, so a refused call that still screened something would
    // show in the final check of the output bytes.
    band.Fill(0, 0, 0, 0);
    KcmyOutput output(4, 4);
    ScreenBank screens(4);
    screens.set.objectPlane = band.Objects();
    BandDescriptor in = band.Descriptor();
    BandDescriptor out = output.Descriptor();
    HalftoneSettings settings{};
    const auto dither = DitherOn<CBiLevelColorDitherExObj>(tables);
    EXPECT_EQ(HalftoneColorBiEx(nullptr, &in, &dither, &settings, &screens.set), 0);
    EXPECT_EQ(HalftoneColorBiEx(&out, nullptr, &dither, &settings, &screens.set), 0);
    EXPECT_EQ(HalftoneColorBiEx(&out, &in, &dither, nullptr, &screens.set), 0);
    EXPECT_EQ(HalftoneColorBiEx(&out, &in, &dither, &settings, nullptr), 0);
    BandDescriptor narrow = in;
    narrow.width = 0;
    EXPECT_EQ(HalftoneColorBiEx(&out, &narrow, &dither, &settings, &screens.set), 0);
    BandDescriptor empty = in;
    empty.lines = 0;
    EXPECT_EQ(HalftoneColorBiEx(&out, &empty, &dither, &settings, &screens.set), 0);
    BandDescriptor tooWide = out;
    tooWide.width = 12;  // three times the input
    EXPECT_EQ(HalftoneColorBiEx(&tooWide, &in, &dither, &settings, &screens.set), 0);
    BandDescriptor small = in;
    // A 4 x 4 CMYK band takes 64 bytes for its pixels alone, far more than 10.
    small.bufferSize = 10;
    EXPECT_EQ(HalftoneColorBiEx(&out, &small, &dither, &settings, &screens.set), 0);
    // Edge enhancement without tables.
    settings.iemMethod = 1;
    EXPECT_EQ(HalftoneColorBiEx(&out, &in, nullptr, &settings, &screens.set), 0);
    // The tables are passed again here, so this refusal comes from the edge level 3 and not from a
    // missing dither object.
    settings.edgeEnhance = 3;
    EXPECT_EQ(HalftoneColorBiEx(&out, &in, &dither, &settings, &screens.set), 0);
    for (uint8_t byte : output.Bytes()) ASSERT_EQ(byte, 0xFF);
}

// A flat pixel two pixels from a light one: the kernels' remap guard and the
// colour remap of Part of the row steps, seen in the screened C plane
// (threshold 30: the remapped level 7 gives a dot, the level 50 none).
TEST(HalftoneColorBi, FlatPixelsNextToLightOnesAreRemapped) {
    // A bit of 0 means the pixel was remapped. That needs remap set to 1, and in the Ex family
    // also an object byte that allows it: 0x1B and 0x3E keep the level. The No family gets no
    // object plane, so 0x1B is remapped there.
    struct Case {
        Family family;
        int method;
        int remap;
        uint8_t object;
        int bit;
    };
    const Case cases[] = {
        {Family::kEx, 1, 1, 0x00, 0}, {Family::kNo, 1, 1, 0x00, 0}, {Family::kEx, 2, 1, 0x00, 0},
        {Family::kEx, 1, 0, 0x00, 1}, {Family::kEx, 1, 1, 0x1B, 1}, {Family::kNo, 1, 1, 0x1B, 0},
        {Family::kEx, 1, 1, 0x3E, 1},
    };
    for (const Case& c : cases) {
        ColourTables tables;
        for (int i = 1; i <= 3; ++i) tables.t4(i) = 100;
        for (int i = 9; i <= 16; ++i) tables.t4(i) = 200;
        tables.t4(5) = tables.t4(6) = 100;
        tables.t4(17) = tables.t4(21) = 1;
        // The C level 50 indexes the map that starts at entry 29, so it becomes 7.
        tables.t4(29 + 50) = 7;
        tables.t4(541 + 50) = 9;
        KernelRun run{c.family, 1, {}};
        run.settings.iemMethod = c.method;
        run.settings.edgeEnhance = 1;
        run.settings.remapEnable = c.remap;
        CmykBand band(5, 5);
        band.Fill(50, 50, 250, 250);
        // This is the one light pixel. It lies two columns and two lines from the checked pixel
        // (2, 2), so the direct neighbours of that pixel are all equal to it.
        band.Set(4, 4, 250, 250, 250, 250);
        band.FillObjects(c.object);
        KcmyOutput output(5, 5);
        ScreenBank screens(5);
        TestScreen flat(1, 1, [](int, int) { return uint8_t{30}; }, 5);
        screens.set.screens[2] = &flat.screen;
        screens.set.columns[2] = flat.columns.data();
        Screen(run, band, output, screens, tables);
        EXPECT_EQ(output.Bit(1, 2, 2), c.bit) << "method " << c.method << " remap " << c.remap
                                              << " object " << std::hex << int{c.object};
        // Pixel (0, 0) is four columns and lines from the light pixel, so it keeps level 50, which
        // is not below 30. This shows that the remap depends on the distance and not on the level
        // alone.
        EXPECT_EQ(output.Bit(1, 0, 0), 1);
    }
}

// When the output band keeps the context lines, the input's context lines
// are among its lines and nothing lies before or after them: the edge
// kernels read only the band (the sanitizer build checks every read).
TEST(HalftoneColorBi, ContextKeptByTheOutputIsReadAsOwnLines) {
    ColourTables tables;
    constexpr int kWidth = 6, kLines = 7;
    std::vector<uint8_t> bytes(kWidth * kLines * 5);
    // Steps of 37 modulo 256 make neighbouring pixels differ, so the edge code has work to do all
    // over the band. The object bytes come from the same sequence.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> tags(kLines, 4);
    for (Family family : {Family::kEx, Family::kNo}) {
        for (int method = 1; method <= 3; ++method) {
            const int scale = method == 3 ? 3 : 1;
            BandDescriptor in{};
            in.format = kCmyk32Pe8;
            in.width = kWidth;
            in.lines = kLines;
            in.bytesPerLine = 4 * kWidth;
            in.bufferSize = static_cast<int32_t>(bytes.size());
            // Filled by hand because CmykBand would put data behind its context lines. Here data
            // is the first byte of the buffer although contextAbove is 3, and lines counts all
            // seven lines.
            in.data = bytes.data();
            in.contextAbove = 3;
            in.contextBelow = 3;
            in.lineTags = tags.data();
            KcmyOutput output(OutWidth(scale, kWidth), OutLines(scale, kLines));
            BandDescriptor out = output.Descriptor();
            // The output states the same context as the input. This is what tells the kernel that
            // the context lines are part of the band and must be screened too.
            out.contextAbove = 3;
            out.contextBelow = 3;
            ScreenBank screens(OutWidth(scale, kWidth));
            screens.set.objectPlane = family == Family::kEx ? bytes.data() + 4 * kWidth * kLines : nullptr;
            HalftoneSettings settings{};
            settings.iemMethod = method;
            settings.trapping = 3;
            settings.edgeEnhance = 1;
            settings.patternOpt = 1;
            if (family == Family::kEx) {
                const auto dither = DitherOn<CBiLevelColorDitherExObj>(tables);
                // The output bits are not compared here; the test asks that the call succeeds and
                // stays inside the buffers.
                EXPECT_EQ(HalftoneColorBiEx(&out, &in, &dither, &settings, &screens.set), 1);
            } else {
                const auto dither = DitherOn<CBiLevelColorDitherNoObj>(tables);
                EXPECT_EQ(HalftoneColorBiNo(&out, &in, &dither, &settings, &screens.set), 1);
            }
        }
    }
}

// A band of colour blocks, edges, thin lines and noise, with object types.
void PaintTestPage(CmykBand& band, int width, int lines, int above, int below, int firstLine,
                   uint32_t seed) {
    // A mix of bytes that the object test sorts differently: 0x3F can leave pixels white, 0x01 and
    // 0x37 take the alternate screens, and 0x00, 0x02 and 0x1B are screened by default.
    static constexpr uint8_t kObjects[8] = {0x00, 0x01, 0x02, 0x37, 0x1B, 0x3F, 0x3D, 0x2B};
    // The page content depends on the page position only.
    for (int y = -above; y < lines + below; ++y) {
        const int page = firstLine + y;
        // A new generator for each page line, seeded from the line's page position. With one
        // generator for the whole band, a band that starts further down the page would draw other
        // values for the same line.
        std::mt19937 line(seed * 7919u + static_cast<uint32_t>(page));
        for (int x = 0; x < width; ++x) {
            const int block = (x / 5 + page / 4) % 4;
            uint8_t c = block == 0 ? 30 : block == 1 ? 200 : 255;
            uint8_t m = block == 2 ? 40 : 255;
            uint8_t yl = (x + page) % 7 == 0 ? 100 : 240;
            uint8_t k = x % 9 == 4 ? 10 : (page % 6 == 0 ? 160 : 255);
            // About one pixel in five gets a random C. The extra draw moves all later draws of the
            // line, so changing the order or number of line() calls changes the page and with it
            // the stored digests.
            if (line() % 5 == 0) c = static_cast<uint8_t>(line() & 0xFF);
            band.Set(x, y, c, m, yl, k);
            band.SetObject(x, y, kObjects[line() % 8]);
        }
    }
}

// Tables under which trapping also moves lighter pixels, pattern
// optimisation finds a third of the patterns and every remap map is enabled.
void SetTrappingPatternAndRemapTables(ColourTables& tables) {
    tables.t1(48) = 2;
    // Marks entries 0, 3, 6 up to 65535.
    for (int i = 0; i < 65536; i += 3) tables.t3(i) = 1;
    tables.t4(5) = tables.t4(6) = tables.t4(7) = 220;
    tables.t4(1) = tables.t4(2) = tables.t4(3) = 20;
    tables.t4(17) = tables.t4(21) = tables.t4(19) = tables.t4(25) = tables.t4(23) = tables.t4(27) = 1;
}

// Band-split invariance: a band screened whole and as two bands with three
// context lines at the split gives the same output.
TEST(HalftoneColorBi, SplitBandsWithContextGiveTheWholeBand) {
    ColourTables tables;
    SetTrappingPatternAndRemapTables(tables);
    constexpr int kWidth = 23;
    constexpr int kLines = 12;
    constexpr int kSplit = 5;
    // Counts the comparisons made, so that a loop bound that drops cases makes the test fail
    // instead of passing with less work.
    int combinations = 0;
    for (Family family : {Family::kEx, Family::kNo}) {
        for (int scale = 1; scale <= 3; ++scale) {
            for (int method = 0; method <= (scale == 3 ? 3 : 2); ++method) {
                for (int trapping = 0; trapping <= 3; ++trapping) {
                    for (int pattern = 0; pattern <= 1; ++pattern) {
                        KernelRun run{family, scale, {}};
                        run.settings.iemMethod = method;
                        run.settings.trapping = trapping;
                        // Gives edge level 1 for trapping 0 and 2, and level 2 for trapping 1 and
                        // 3, so both levels are covered without another loop.
                        run.settings.edgeEnhance = 1 + (trapping & 1);
                        run.settings.patternOpt = pattern;
                        run.settings.remapEnable = 1;
                        run.settings.firstLine = 7;
                        CmykBand whole(kWidth, kLines);
                        PaintTestPage(whole, kWidth, kLines, 0, 0, 7, 3);
                        KcmyOutput wholeOut(OutWidth(scale, kWidth), OutLines(scale, kLines));
                        ScreenBank screens(OutWidth(scale, kWidth));
                        Screen(run, whole, wholeOut, screens, tables);

                        // The top band has no context above because the whole band has none there
                        // either; context at that end would give its first lines other neighbours.
                        // The three lines below the split are painted from the same page.
                        CmykBand top(kWidth, kSplit, 0, 3);
                        PaintTestPage(top, kWidth, kSplit, 0, 3, 7, 3);
                        KcmyOutput topOut(OutWidth(scale, kWidth), OutLines(scale, kSplit));
                        Screen(run, top, topOut, screens, tables);
                        CmykBand bottom(kWidth, kLines - kSplit, 3, 0);
                        PaintTestPage(bottom, kWidth, kLines - kSplit, 3, 0, 7 + kSplit, 3);
                        KcmyOutput bottomOut(OutWidth(scale, kWidth), OutLines(scale, kLines - kSplit));
                        KernelRun second = run;
                        second.settings.firstLine = 7 + kSplit;
                        Screen(second, bottom, bottomOut, screens, tables);

                        // The split in output lines: 5, or 10 when the lines are doubled.
                        const int splitLine = OutLines(scale, kSplit);
                        // Stops at the first differing bit, so a broken combination reports once
                        // and not for every pixel.
                        bool same = true;
                        for (int plane = 0; plane < 4 && same; ++plane) {
                            for (int y = 0; y < OutLines(scale, kLines) && same; ++y) {
                                for (int x = 0; x < OutWidth(scale, kWidth); ++x) {
                                    const int part = y < splitLine ? topOut.Bit(plane, x, y)
                                                                   : bottomOut.Bit(plane, x, y - splitLine);
                                    if (part != wholeOut.Bit(plane, x, y)) {
                                        same = false;
                                        break;
                                    }
                                }
                            }
                        }
                        EXPECT_TRUE(same) << (family == Family::kEx ? "Ex" : "No") << " scale " << scale
                                          << " method " << method << " trapping " << trapping
                                          << " pattern " << pattern;
                        ++combinations;
                    }
                }
            }
        }
    }
    EXPECT_EQ(combinations, 2 * (3 + 3 + 4) * 4 * 2);
}

// Runs a whole painted band and returns its output bytes.
std::vector<uint8_t> ScreenPage(Family family, int scale, const HalftoneSettings& settings,
                                int bandClass, const ColourTables& tables) {
    // Scale sizes the bands below, while the settings reach the kernel unchanged, with firstLine
    // as the caller left it.
    KernelRun run{family, scale, settings};
    CmykBand band(20, 10);
    PaintTestPage(band, 20, 10, 0, 0, 0, 11);
    KcmyOutput output(OutWidth(scale, 20), OutLines(scale, 10));
    // Has to come before Screen, which hands the kernel a descriptor that points to this record.
    output.side.bandClass = bandClass;
    ScreenBank screens(OutWidth(scale, 20));
    Screen(run, band, output, screens, tables);
    return output.Bytes();
}

TEST(HalftoneColorBi, SideRecordClassesGateTheMethods) {
    ColourTables tables;
    tables.t1(48) = 2;
    tables.t4(5) = tables.t4(6) = tables.t4(7) = 250;
    tables.t4(17) = tables.t4(21) = 1;
    // The painted page has C at 30 in a quarter of its blocks. Mapping that level to 255 removes
    // its dots, so a remap is plain to see in the output.
    tables.t4(29 + 30) = 255;
    for (Family family : {Family::kEx, Family::kNo}) {
        HalftoneSettings screening{};
        HalftoneSettings method2{};
        method2.iemMethod = 2;
        method2.edgeEnhance = 1;
        method2.trapping = 3;
        // Class 1: screening only.
        EXPECT_EQ(ScreenPage(family, 1, method2, 1, tables), ScreenPage(family, 1, screening, 0, tables));
        // Class 2: a method-1 kernel neither traps nor remaps.
        HalftoneSettings trapping1{};
        trapping1.iemMethod = 1;
        trapping1.edgeEnhance = 1;
        trapping1.trapping = 1;
        trapping1.remapEnable = 1;
        HalftoneSettings plain1 = trapping1;
        plain1.trapping = 0;
        plain1.remapEnable = 0;
        EXPECT_EQ(ScreenPage(family, 1, trapping1, 2, tables), ScreenPage(family, 1, plain1, 0, tables));
        // Guards the comparison above it: with class 0 these tables must make trapping and remap
        // change the page, or the equality for class 2 would prove nothing.
        EXPECT_NE(ScreenPage(family, 1, trapping1, 0, tables), ScreenPage(family, 1, plain1, 0, tables));
        // Method 2 at trapping level 1 corrects without trapping.
        HalftoneSettings minimum = method2;
        minimum.trapping = 1;
        HalftoneSettings off = method2;
        off.trapping = 0;
        // Both sides keep edge level 1 and class 0 and differ in the trapping level alone.
        EXPECT_EQ(ScreenPage(family, 1, minimum, 0, tables), ScreenPage(family, 1, off, 0, tables));
    }
}

// Every option the kernels fix at entry (trapping, edge level, pattern
// option, remap, side-record class) on one page with white pixels and
// untagged lines: digests of the output bytes and results of each kernel,
// fixed from the kernels that tested the options per pixel. The runs that
// trap read the plane-combination tables and have a digest of their own.
TEST(HalftoneColorBi, EveryOptionSetKeepsItsOutput) {
    ColourTables tables;
    SetTrappingPatternAndRemapTables(tables);
    // Fills the remap maps with varied values. It starts at entry 29, so the entries up to 27 set
    // by the helper above stay as they are.
    for (int i = 29; i < 1565; ++i) tables.t4(i) = static_cast<uint8_t>(i * 5);
    constexpr int kWidth = 21;
    constexpr int kLines = 11;
    struct Expect {
        Family family;
        int scale;
        int method;
        uint64_t untrapped;
        uint64_t trapped;
    };
    // Method 3 appears with scale 3 alone, which makes 10 rows for each family.
    const Expect expects[] = {
        {Family::kEx, 1, 0, 0x4eab00b2f6c31e05ull, 0x2987c23428566945ull},
        {Family::kEx, 1, 1, 0xce7df7487ab3db99ull, 0x17173c6e5c4540a5ull},
        {Family::kEx, 1, 2, 0xaef8596a23bad38full, 0x93ddc4fe5eff5b03ull},
        {Family::kEx, 2, 0, 0x6c2a0ecc702ed9a5ull, 0x43bf92a0eae7ea5ull},
        {Family::kEx, 2, 1, 0x77a1fd883fe537b1ull, 0xac4ef83358006801ull},
        {Family::kEx, 2, 2, 0x5c6b2ffa5360e481ull, 0x45189e61efbacf7bull},
        {Family::kEx, 3, 0, 0x216f4003a45ad7e5ull, 0xb00f937045eeba65ull},
        {Family::kEx, 3, 1, 0xad3b4dd9998af2d7ull, 0xd03311d4db1fd661ull},
        {Family::kEx, 3, 2, 0x873d3c8d6c6e237bull, 0x9898f985e0ac7b7ull},
        {Family::kEx, 3, 3, 0x834ad80521a618b1ull, 0x9552eb740370ad5bull},
        {Family::kNo, 1, 0, 0x13ea8fcd6f1f642dull, 0x42436c0079b69d3dull},
        {Family::kNo, 1, 1, 0xf273914bfbcac2f5ull, 0xbd112b0998796581ull},
        {Family::kNo, 1, 2, 0x61bbd5e8cc48b249ull, 0x7b07be5ae3fce609ull},
        {Family::kNo, 2, 0, 0xfc69bee5d241e38dull, 0x98419d6f220956fdull},
        {Family::kNo, 2, 1, 0xf37087aac614aec3ull, 0x86e8d39ff2f9a4c5ull},
        {Family::kNo, 2, 2, 0x3c28b97834d5eaf9ull, 0xab58d4bfc20a82b3ull},
        {Family::kNo, 3, 0, 0x4c9f9551b2d288b5ull, 0x9af520b3181496d5ull},
        {Family::kNo, 3, 1, 0x24b26eaf1146bd9dull, 0x8e92693326c7ef21ull},
        {Family::kNo, 3, 2, 0x48125c5e15a9748dull, 0x8c90e6f41f0d781bull},
        {Family::kNo, 3, 3, 0xe8f4fc3ef7273d05ull, 0xb33d366b888cf315ull},
    };
    for (const Expect& e : expects) {
        // Both digests start from the 64-bit FNV-1a offset basis, one for runs without trapping
        // and one for runs with it.
        uint64_t digests[2] = {14695981039346656037ull, 14695981039346656037ull};
        auto mix = [&digests](int which, uint8_t byte) {
            // One FNV-1a step, xor first and then multiply, with wrap-around at 64 bits. The
            // result depends on the order of the bytes, so the nesting of the loops below and the
            // order of their values are part of the expected digests.
            digests[which] = (digests[which] ^ byte) * 1099511628211ull;
        };
        // The loops make 4 * 4 * 3 * 2 * 2 = 192 runs for a row; 72 of them trap and go into the
        // second digest, 120 into the first.
        for (int trapping = 0; trapping <= 3; ++trapping) {
            for (int edge : {0, 1, 2, 127}) {
                for (int pattern = 0; pattern <= 2; ++pattern) {
                    for (int remap = 0; remap <= 1; ++remap) {
                        for (int bandClass : {0, 2}) {
                            KernelRun run{e.family, e.scale, {}};
                            run.settings.iemMethod = e.method;
                            run.settings.trapping = trapping;
                            run.settings.edgeEnhance = edge;
                            run.settings.patternOpt = pattern;
                            run.settings.remapEnable = remap;
                            run.settings.firstLine = 3;
                            CmykBand band(kWidth, kLines, 2, 2);
                            PaintTestPage(band, kWidth, kLines, 2, 2, 3, 5);
                            // Whitens one pixel in every 11 columns, three columns apart from line
                            // to line or so, context lines included: at y = 2 they are x = 3 and x
                            // = 14. Painting comes first, as it would overwrite them.
                            for (int y = -2; y < kLines + 2; ++y)
                                for (int x = 0; x < kWidth; ++x)
                                    if ((3 * x + y) % 11 == 0) band.Set(x, y, 255, 255, 255, 255);
                            band.Tag(4, 0);
                            band.Tag(7, 0);
                            KcmyOutput output(OutWidth(e.scale, kWidth), OutLines(e.scale, kLines));
                            output.side.bandClass = bandClass;
                            ScreenBank screens(OutWidth(e.scale, kWidth));
                            // Class 2 stops trapping whatever the setting says, so those runs
                            // belong to the digest without trapping.
                            const int traps = trapping != 0 && bandClass == 0 ? 1 : 0;
                            // The kernel's result goes in ahead of the bytes, so a call that
                            // starts or stops being refused changes the digest even if the output
                            // bytes stay the same.
                            mix(traps, static_cast<uint8_t>(Screen(run, band, output, screens, tables)));
                            // Takes whole bytes, so the padding bits at the end of a line count
                            // too: at scale 1 the 21 pixels leave 3 of them in each line.
                            for (uint8_t byte : output.Bytes()) mix(traps, byte);
                        }
                    }
                }
            }
        }
        // The failure message prints the digest that was computed, in the form the table uses.
        EXPECT_EQ(digests[0], e.untrapped) << (e.family == Family::kEx ? "Ex" : "No") << " scale "
                                           << e.scale << " method " << e.method << ": 0x" << std::hex
                                           << digests[0];
        EXPECT_EQ(digests[1], e.trapped) << (e.family == Family::kEx ? "Ex" : "No") << " scale " << e.scale
                                         << " method " << e.method << " trapping: 0x" << std::hex
                                         << digests[1];
    }
}

}  // namespace
}  // namespace tvra
