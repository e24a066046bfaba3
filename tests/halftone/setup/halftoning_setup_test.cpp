/*
 * Puts the halftoning service through its commands on a shared fixture and checks what a set-up
 * leaves behind: the stage's formats, extra lines and cell value, the settings, the loaded tables
 * and screens, and the kernel class. A test fills the options, the slot's option words and the
 * table source, creates the service with or without SSE2, and then initializes one or more
 * conversions on the same object, so later checks also show that earlier results do not stick. The
 * edge-method choosers are tested directly as free functions. Table fetches are recorded by the
 * source, which lets the tests check lookup keys as well as results.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "halftone/setup/iem_method_choice.h"
#include "halftone/screens/screen_loader.h"
#include "halftone/setup/halftone_service_fixture.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using test::HalftoneServiceTest;
using test::ParameterBlock;

// Negative, so the want > 0 test below treats a refused row like a disabled one for the result,
// and only stage.refused tells the two apart.
constexpr int32_t kRefused = -1;

// One conversion with its options, followed by the input format the stage must ask for from each
// kernel class. With kRgb24 to kKcmy1x4, for example, the scalar class asks for kCmyk32 and the
// SSE2 class for planar kKcmy8x4.
struct SetupCase {
    int32_t requested, input, lpi, blackOpt;
    int32_t scalarInput, sse2Input;  // 0: stage disabled; kRefused: no built kernel serves it
    bool sse2Kernels = false;        // the SSE2 class runs its own slot (chunky colour)
};

// The SSE2 class runs its own gray screening and, for colour, its own
// planar screening and its own slots for chunky KCMY1X4 (which run the
// scalar kernels); elsewhere it runs the scalar kernels and asks for their
// input; what no scalar kernel serves is refused.
TEST_F(HalftoneServiceTest, EachFormatPairRunsItsSetupAndAsksForItsInput) {
    // The kBgro32 rows show how the options steer the input: lpi 1 with blackOpt 0 asks for a PO8
    // format, while lpi 1 with blackOpt 3 stays with plain kCmyk32. The last five rows are pairs
    // that leave the stage disabled without a refusal.
    const SetupCase cases[] = {
        {kBlack1, kGray8Po8, 0, 0, kGray8, kGray8, true},
        {kBlack1, kGray8Inv, 0, 0, kGray8, kGray8, true},
        {kBlack2, kRgb24, 0, 0, kGray8, kGray8, true},
        {kBlack1, kBgro32, 0, 0, kGray8, kGray8, true},
        {kBlack1, kBgro32, 1, 0, kGray8Po8, kGray8Po8, true},  // GRAY8PO8 screening
        {kBlack4, kGray8Pe8, 0, 0, kGray8Pe8, kGray8Pe8, true},
        {kBlack4, kBgre32, 0, 0, kGray8Pe8, kGray8Pe8, true},
        {kKcmy1x4, kRgb24, 0, 0, kCmyk32, kKcmy8x4, true},
        {kKcmy1x4, kCmyk32, 0, 0, kCmyk32, kCmyk32, true},
        {kKcmy2x4, kCmyk32, 0, 0, kCmyk32, kCmyk32},
        {kKcmy4x4, kRgb24, 0, 0, kCmyk32, kKcmy8x4, true},
        {kKcmy1x4, kBgro32, 1, 3, kCmyk32, kCmyk32, true},
        {kKcmy1x4, kBgro32, 1, 0, kCmyk32Po8, kCmyk32Po8, true},  // CMYK32PO8 screening
        {kKcmy4x4, kCmyk32Po8, 0, 0, kCmyk32Po8, kCmyk32Po8},
        {kKcmy2x4, kBgro32, 1, 0, kCmyk32Po8, kCmyk32Po8},
        {kKcmy1x4, kRgbe32, 0, 0, kCmyk32Pe8, kKcmy8x4Pe8, true},
        {kKcmy1x4, kCmyk32Pe8, 0, 0, 0, 0},
        {kKcmy1x4, kKcmy8x4, 0, 0, 0, 0},
        {kKcmy1x4, kGray8, 0, 0, 0, 0},
        {kBlack1, kCmyk32, 0, 0, 0, 0},
        {kGray8, kGray8, 0, 0, 0, 0},
    };
    // One service object per class runs the whole list, so an enabled row followed by a disabled
    // one also proves that the set-up clears its former outcome. The release at the end of the
    // pass precedes the next Create.
    for (bool simd : {false, true}) {
        Create(simd);
        for (const SetupCase& c : cases) {
            options.halftoneLpi = c.lpi;
            options.blackOpt = c.blackOpt;
            const int32_t want = simd ? c.sse2Input : c.scalarInput;
            const int32_t result = Initialize(c.requested, c.input);
            // Disabled and refused set-ups both return 0; a positive format in the row is the only
            // case that returns 1.
            EXPECT_EQ(result, want > 0 ? 1 : 0) << c.requested << " from " << c.input;
            EXPECT_EQ(stage.enabled, result);
            EXPECT_EQ(stage.refused, want == kRefused ? 1 : 0) << c.requested << " from " << c.input;
            if (want > 0) {
                EXPECT_EQ(stage.inputFormat, want) << c.requested << " from " << c.input;
                EXPECT_EQ(stage.outputFormat, c.requested);
                // Without SSE2 the flag in the row has no effect and the scalar class is expected.
                // With SSE2, rows lacking the flag, such as kCmyk32 to kKcmy2x4, must still report
                // the scalar class.
                const bool own = simd && c.sse2Kernels;
                EXPECT_EQ(Service().Kernels(), own ? HalftoneKernelClass::kSse2 : HalftoneKernelClass::kScalar);
            }
        }
        Command(kCommandRelease);
    }
}

// The SSE2 gray kernels hold the edge methods too: a gray conversion that
// runs one keeps them. GRAY8PO8 to BLACK2, which they lack, gets the scalar
// kernels and their input.
TEST_F(HalftoneServiceTest, Sse2GrayWithAnEdgeMethodRunsItsOwnKernels) {
    Create(true);
    for (int32_t edge : {0, 1}) {
        // Written after Create, so the value has to be picked up by Initialize. Edge 0 gives
        // method 0 and edge 1 gives method 1, and neither changes the kernel class or the input.
        slot.options[1] = edge;
        ASSERT_EQ(Initialize(kBlack1, kGray8Pe8), 1);
        EXPECT_EQ(Service().Kernels(), HalftoneKernelClass::kSse2);
        EXPECT_EQ(Service().settings.iemMethod, edge != 0 ? 1 : 0);
        EXPECT_EQ(stage.inputFormat, kGray8Pe8);
    }
    // The edge option is still 1 from the last pass of the loop. The lpi value turns the kBgro32
    // source into GRAY8PO8 screening, the combination that falls back to the scalar class even
    // though SSE2 is on.
    options.halftoneLpi = 1;
    ASSERT_EQ(Initialize(kBlack2, kBgro32), 1);
    EXPECT_EQ(Service().Kernels(), HalftoneKernelClass::kScalar);
    EXPECT_EQ(stage.inputFormat, kGray8Po8);
}

// The first line holds the inputs of both choosers, the second the expected method and returned
// line count, first for mono and then for colour.
struct MethodCase {
    int32_t trapping, edge, pattern, resolutionClass, resolution;
    int32_t monoMethod, monoLines, colourMethod, colourLines;
};

// Both choosers write iemMethod into the settings they are given and return the extra lines. In
// these rows method 2 costs 3 lines for mono and colour alike, while methods 1 and 3 cost 3 for
// mono but 2 for colour.
TEST(IemMethodChoice, MethodAndExtraLinesByTheOptions) {
    // Trapping moves only the colour result: {1, 0, 0, 1, 0} leaves mono at method 0 with 0 lines
    // but gives colour method 2 with 3 lines. The pattern option outranks edge enhancement in
    // resolution class 1, yet in class 3 at resolution 20 it selects nothing by itself.
    const MethodCase cases[] = {
        {0, 0, 0, 1, 0, 0, 0, 0, 0},
        {0, 1, 0, 1, 0, 1, 3, 1, 2},
        {0, 0, 1, 1, 0, 2, 3, 2, 3},
        {0, 2, 1, 1, 0, 2, 3, 2, 3},
        {3, 1, 0, 1, 0, 1, 3, 2, 3},  // maximum trapping always takes method 2
        {1, 0, 0, 1, 0, 0, 0, 2, 3},
        {2, 1, 0, 1, 0, 1, 3, 1, 2},
        {2, 1, 1, 1, 0, 2, 3, 2, 3},
        {0, 1, 0, 3, 21, 3, 3, 3, 2},  // 300 dpi doubled
        {0, 0, 1, 3, 20, 0, 0, 0, 0},
        {1, 0, 0, 3, 20, 0, 0, 3, 2},
        {0, 1, 0, 3, 22, 1, 3, 1, 2},  // 6X6X4 is not doubled
    };
    for (const MethodCase& c : cases) {
        HalftoneSettings s;
        s.trapping = c.trapping;
        s.edgeEnhance = c.edge;
        s.patternOpt = c.pattern;
        s.resolutionClass = c.resolutionClass;
        // Two copies are needed because a chooser stores its method in the settings; sharing one
        // would mix the mono and colour outcomes.
        HalftoneSettings mono = s, colour = s;
        EXPECT_EQ(ChooseMonoIemMethod(&mono, c.resolution), c.monoLines);
        EXPECT_EQ(mono.iemMethod, c.monoMethod);
        EXPECT_EQ(ChooseColorIemMethod(&colour, c.resolution), c.colourLines);
        EXPECT_EQ(colour.iemMethod, c.colourMethod);
    }
    // With every other field at its default, the remap switch alone is enough to make the colour
    // chooser take method 2 and its 3 lines.
    HalftoneSettings remap;
    remap.remapEnable = 1;
    EXPECT_EQ(ChooseColorIemMethod(&remap, 0), 3);
    EXPECT_EQ(remap.iemMethod, 2);
}

TEST_F(HalftoneServiceTest, SettingsAndExtraLinesComeFromTheOptionGroup) {
    // Trapping 2 with edge 1 and no pattern is the row of the method table that yields method 1
    // for colour, hence the 2 extra lines expected below.
    slot.options[0] = 2;  // trapping
    slot.options[1] = 1;  // edge enhancement
    slot.options[2] = 0;
    Create(false);
    options.resolutionClass = 1;
    ASSERT_EQ(Initialize(kKcmy1x4, kRgb24), 1);
    const HalftoneSettings& s = Service().settings;
    EXPECT_EQ(s.firstLine, 0);
    EXPECT_EQ(s.resolutionClass, 1);
    EXPECT_EQ(s.trapping, 2);
    EXPECT_EQ(s.edgeEnhance, 1);
    EXPECT_EQ(s.iemMethod, 1);
    EXPECT_EQ(stage.extraLines, 2);
    // The job info reports the option values used, trapping in entry 0 and edge enhancement in
    // entry 1.
    EXPECT_EQ(options.jobInfo[0], 2);
    EXPECT_EQ(options.jobInfo[1], 1);
    // The same options now go through the mono chooser, where method 1 needs 3 lines instead of 2.
    ASSERT_EQ(Initialize(kBlack1, kGray8), 1);
    EXPECT_EQ(stage.extraLines, 3);
}

TEST_F(HalftoneServiceTest, EdgeEnhanceOutsideTheTablesIsClamped) {
    // The kept range is 0 to 2: 9 drops to 2 and -4 rises to 0. The value 127 is a case of its own
    // and becomes 1, not the upper limit.
    for (auto [given, kept] : {std::pair{127, 1}, {9, 2}, {-4, 0}, {2, 2}}) {
        slot.options[1] = given;
        Create(false);
        ASSERT_EQ(Initialize(kBlack1, kGray8), 1);
        EXPECT_EQ(Service().settings.edgeEnhance, kept) << given;
        // The job info receives the low byte of the value as given, not the clamped one, so -4 is
        // reported as 252.
        EXPECT_EQ(options.jobInfo[1], static_cast<uint8_t>(given));
        Command(kCommandRelease);
    }
}

TEST_F(HalftoneServiceTest, RemapWordsComeFromTheTablesOnlyForColourWithObjects) {
    std::vector<uint8_t> table4(1565, 0);
    // The first byte of this table is the remap switch; the remaining bytes stay 0.
    table4[0] = 1;
    source.Add(1009, ParameterBlock(table4));
    // Its first byte, 7, is the value that must turn up in iemParam0 when remapping is on.
    source.Add(1010, ParameterBlock({7, 1, 0xFF, 0xFF, 0xFF, 1, 1, 0, 1, 1, 0}));
    Create(false);
    ASSERT_EQ(Initialize(kKcmy1x4, kRgbe32), 1);
    EXPECT_EQ(Service().settings.remapEnable, 1);
    EXPECT_EQ(Service().settings.iemParam0, 7);
    EXPECT_EQ(Service().settings.iemMethod, 2);  // the remap asks for method 2
    // The tables are still in the source, but an input without objects must not use them.
    // Expecting 0 for all three values also shows that the words of the previous set-up are
    // cleared.
    ASSERT_EQ(Initialize(kKcmy1x4, kRgb24), 1);
    EXPECT_EQ(Service().settings.remapEnable, 0);
    EXPECT_EQ(Service().settings.iemParam0, 0);
    EXPECT_EQ(Service().settings.iemMethod, 0);
}

TEST_F(HalftoneServiceTest, IemTablesLoadWhenLongEnoughWithTheirOwnKey) {
    std::vector<uint8_t> table1(9340, 0x11);
    source.Add(1004, ParameterBlock(table1));
    // A table that is too short is read but not taken over, so none of its 0x22 bytes may appear
    // in table2.
    source.Add(1005, ParameterBlock(std::vector<uint8_t>(3119, 0x22)));  // one byte short
    slot.options = {1, 2, 1};
    Create(false);
    options.resolutionClass = 2;
    options.resolution = 35;
    options.halftoneLpi = 3;
    ASSERT_EQ(Initialize(kBlack1, kGray8), 1);
    // Index 9339 is the last byte of the 9340 supplied, so this shows that the copy reaches the
    // end.
    EXPECT_EQ(Service().iemTables.table1[9339], 0x11);
    EXPECT_EQ(Service().iemTables.table2[0], 16);  // the built-in default stays
    EXPECT_EQ(Service().iemTables.params[1], 1);
    // The key comparison sits inside a loop that would pass silently if table 1004 were never
    // fetched; the flag closes that gap.
    bool seen = false;
    for (const auto& fetch : source.fetches) {
        if (fetch.id != 1004) continue;
        seen = true;
        // Bytes 2 and 3 carry the resolution class 2 and the resolution 35, and bytes 4 to 6 the
        // three option words 1, 2, 1 set above.
        EXPECT_EQ(fetch.key, (HalftoneKey{3, 0, 2, 35, 1, 2, 1, 3, 0, 0, 0, 0}));
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(options.tableUsage.count, 2);  // the short table was read too
}

TEST_F(HalftoneServiceTest, CellValuesOfTheScreens) {
    // Threshold tables: gray 5 wide, KCMY 6 wide for default and alternate
    // screens alike (a stored key byte 0 matches both), except the black
    // alternate screen, 3 wide (found first).
    source.Add(kPrintScreenTable, HalftoneKey{0, 0, 0, kScreenBlack, 1},
               ParameterBlock(test::ScreenTableData(3, 1, 1, std::vector<uint8_t>(3, 9))));
    source.Add(kPrintScreenTable, HalftoneKey{0, 0, 0, kScreenGray, 0},
               ParameterBlock(test::ScreenTableData(5, 1, 1, std::vector<uint8_t>(5, 9))));
    for (uint8_t channel : {kScreenCyan, kScreenMagenta, kScreenYellow, kScreenBlack}) {
        source.Add(kPrintScreenTable, HalftoneKey{0, 0, 0, channel, 0},
                   ParameterBlock(test::ScreenTableData(6, 1, 1, std::vector<uint8_t>(6, 9))));
    }
    Create(false);
    ASSERT_EQ(Initialize(kBlack1, kGray8), 1);
    EXPECT_EQ(stage.stageParam, 5);
    ASSERT_EQ(Initialize(kKcmy1x4, kRgb24), 1);
    // One byte per colour plane, each holding that plane's cell width of 6. Without objects the
    // alternate black screen plays no part, so black reports 6 too.
    EXPECT_EQ(stage.stageParam, 0x06060606);
    // With objects, black's default and alternate screens differ: its byte
    // is left 0.
    ASSERT_EQ(Initialize(kKcmy1x4, kRgbe32), 1);
    // Black is the lowest byte: its default screen is 6 wide and its alternate 3, so no single
    // width describes it. The other planes have equal widths on both screens and keep their 6.
    EXPECT_EQ(stage.stageParam, 0x06060600);
    // Gray has one stored table that matches default and alternate, so the two widths agree and
    // the value survives even with objects.
    ASSERT_EQ(Initialize(kBlack1, kGray8Pe8), 1);
    EXPECT_EQ(stage.stageParam, 5);
}

TEST_F(HalftoneServiceTest, DocTypeRecordOverridesScreenChoiceForOneColourSetup) {
    // The layout is a 4-byte count followed by 32-byte records, here three of them, or 100 bytes.
    // docType 1 selects record 1, which starts at 4 + 32 = 36.
    std::vector<uint8_t> records(4 + 32 * 3, 0);
    test::PutU32(records, 0, 3);
    test::PutU16(records, 4 + 32 * 1 + 6, 2);  // record 1: screen choice 2
    test::PutU16(records, 4 + 32 * 1 + 8, 2);  // edge enhancement MAXIMUM
    source.Add(31, ParameterBlock(records));
    Create(false);
    options.docType = 1;
    options.halftoneLpi = 1;
    ASSERT_EQ(Initialize(kKcmy1x4, kRgb24), 1);
    // The record acts on this set-up only: the caller's lpi and the slot's edge option keep their
    // own values, while the settings and job info show the override.
    EXPECT_EQ(options.halftoneLpi, 1);
    EXPECT_EQ(options.jobInfo[1], 2);
    EXPECT_EQ(Service().settings.edgeEnhance, 2);
    EXPECT_EQ(slot.options[1], 0);
    int screenLookups = 0;
    for (const auto& fetch : source.fetches) {
        if (fetch.id == kPrintScreenTable) {
            ++screenLookups;
            // Key byte 8 carries the screen choice. It is 2 from the record here, although
            // halftoneLpi is 1.
            EXPECT_EQ(fetch.key[8], 2);
        }
        if (fetch.id == kByteTable) {
            EXPECT_EQ(fetch.key[8], 1);  // the fallback key keeps the option
        }
    }
    // One lookup for each of the four colour planes; the input has no objects, so no alternate
    // screens are fetched. The count also proves that the key check in the loop really ran.
    EXPECT_EQ(screenLookups, 4);

    // Emulation modes and gray set-ups read no record.
    for (auto [mode, requested, input] : {std::tuple{2, kKcmy1x4, kRgb24}, {0, kBlack1, kGray8}}) {
        // Clearing the log limits the check to the set-up that follows; otherwise the record fetch
        // of the first conversion would still be found.
        source.fetches.clear();
        options.conversionMode = mode;
        ASSERT_EQ(Initialize(requested, input), 1);
        for (const auto& fetch : source.fetches) EXPECT_NE(fetch.id, 31);
        // docType still names record 1, so a value of 2 here would mean that the record had been
        // applied after all.
        EXPECT_EQ(options.jobInfo[1], 0);
    }
}

TEST_F(HalftoneServiceTest, DocTypeTableOfTheWrongSizeIsIgnored) {
    // Three records need exactly 4 + 3 * 32 = 100 bytes and this block has 101. Record 1 asks for
    // edge enhancement 2, so a job info value of 0 proves that the whole table was dropped.
    std::vector<uint8_t> records(4 + 32 * 3 + 1, 0);  // one byte too many
    test::PutU32(records, 0, 3);
    test::PutU16(records, 4 + 32 + 8, 2);
    source.Add(31, ParameterBlock(records));
    Create(false);
    options.docType = 1;
    ASSERT_EQ(Initialize(kKcmy1x4, kRgb24), 1);
    EXPECT_EQ(options.jobInfo[1], 0);
}

TEST_F(HalftoneServiceTest, TwoBitOutputAt12x6x2LUsesOneBitScreens) {
    Create(true);
    options.resolution = 37;
    ASSERT_EQ(Initialize(kBlack2, kGray8), 1);
    EXPECT_EQ(stage.outputFormat, kBlack2);
    // The output format stays 2-bit while the screen holds a single level; the two are independent
    // at this resolution.
    EXPECT_EQ(Service().screens[0].levels, 1);
    // Colour 2-bit output is served by the SSE2 class, with 1-bit screens too.
    ASSERT_EQ(Initialize(kKcmy2x4, kRgb24), 1);
    EXPECT_EQ(Service().Kernels(), HalftoneKernelClass::kSse2);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Service().screens[DefaultScreenIndex(c)].levels, 1) << c;
}

// The band geometries the set-up's screens serve: 1-bit screens for 2-bit
// output halve the lines and serve nothing else; 2-bit screens serve the
// same size too. A named source resolution whose geometry is not served
// refuses the conversion.
TEST_F(HalftoneServiceTest, TwoBitOutputServesTheGeometriesOfItsScreens) {
    // Builds a band one inch square at x by y dots per inch, so width and line count can be read
    // directly as resolutions.
    const auto inch = [](int32_t format, int32_t x, int32_t y) {
        BandDescriptor band{};
        band.format = format;
        band.width = x;
        band.lines = y;
        return band;
    };
    for (const bool simd : {false, true}) {
        Create(simd);
        // The last member tells whether equal input and output geometry is served: false at
        // resolution 37 with its 1-bit screens, true at 35.
        for (const auto& [resolution, requested, input, sameSize] :
             {std::tuple{37, kBlack2, kGray8, false}, std::tuple{35, kBlack2, kGray8, true},
              std::tuple{37, kKcmy2x4, kCmyk32, false}, std::tuple{35, kKcmy2x4, kRgb24, true}}) {
            options.resolution = resolution;
            // Zero names no source resolution, so the set-up has no geometry to refuse. The reset
            // is needed because the previous row ends with 1200 by 600 set, which would refuse the
            // next row at resolution 37.
            options.srcXRes = options.srcYRes = 0;
            ASSERT_EQ(Initialize(requested, input), 1);
            // Taken from the stage because it depends on the kernel class: kRgb24 to kKcmy2x4 asks
            // for different inputs with and without SSE2.
            const int32_t format = stage.inputFormat;
            EXPECT_TRUE(Service().ServesBand(inch(format, 1200, 1200), inch(requested, 1200, 600))) << resolution;
            EXPECT_EQ(Service().ServesBand(inch(format, 1200, 600), inch(requested, 1200, 600)), sameSize)
                << resolution;
            // Twice the width with the same number of lines is served by neither kind of screen.
            EXPECT_FALSE(Service().ServesBand(inch(format, 600, 600), inch(requested, 1200, 600))) << resolution;

            // The same geometries are now named in the options, which moves the decision from
            // ServesBand to Initialize: 1200 to 600 lines always passes, and 600 to 600 only where
            // sameSize holds.
            options.xDpi = 1200;
            options.yDpi = 600;
            options.srcXRes = 1200;
            options.srcYRes = 1200;
            EXPECT_EQ(Initialize(requested, input), 1) << resolution;
            options.srcYRes = 600;
            EXPECT_EQ(Initialize(requested, input), sameSize ? 1 : 0) << resolution;
            EXPECT_EQ(stage.refused, sameSize ? 0 : 1) << resolution;
            EXPECT_EQ(stage.enabled, sameSize ? 1 : 0) << resolution;
        }
        Command(kCommandRelease);
    }
}

TEST_F(HalftoneServiceTest, CommandsOutsideTheStageAndThePageNotice) {
    EXPECT_EQ(HalftoningService(kCommandCreate, nullptr, nullptr, nullptr), 0);
    // Filled in by hand because the next two commands are sent before Create.
    context.slot = &slot;
    context.stage = &stage;
    EXPECT_EQ(Command(kCommandRelease), 1);     // nothing to release
    EXPECT_EQ(Command(kCommandStartPage), 0);   // no object
    Create(false);
    for (int32_t command : {5, 7, 8, 9, 42}) EXPECT_EQ(Command(command), 0);
    // Starting a page needs a finished Initialize; with only the object created it returns 0.
    EXPECT_EQ(Command(kCommandStartPage), 0);   // no screens yet
    ASSERT_EQ(Initialize(kBlack2, kGray8), 1);
    stage.width = 100;
    EXPECT_EQ(Command(kCommandStartPage), 1);
    // The capacity exceeds the stage width of 100, so the table extends past the last pixel.
    EXPECT_EQ(Service().columnCaches[0].capacity, 108);
    // The two entries fit steps of 4 that wrap at 96: 24 * 4 = 96 gives 0 and 25 * 4 = 100 gives
    // 4.
    EXPECT_EQ(Service().columnCaches[0].table[24], 0);
    EXPECT_EQ(Service().columnCaches[0].table[25], 4);
}

}  // namespace
}  // namespace tvra

namespace tvra {
namespace {

using test::HalftoneServiceTest;
using test::ParameterBlock;

// The SSE2 planar colour kernels screen, with or without an edge method
// (from the options, or from the remap switch of the edge tables), on
// planar bands with the layout of their screens.
TEST_F(HalftoneServiceTest, PlanarColourScreeningIsSse2WithEveryEdgeMethod) {
    // Three option words and the remap switch form the input; kernel class and input format are
    // the expected outcome, the same for all three output depths tried below.
    struct Case {
        int32_t trapping, edge, pattern;
        bool remap;
        int32_t input;
        bool sse2;
        int32_t want;
    };
    const Case cases[] = {
        {0, 0, 0, false, kRgbe32, true, kKcmy8x4Pe8}, {0, 0, 0, true, kRgbe32, true, kKcmy8x4Pe8},
        {0, 0, 0, true, kRgb24, true, kKcmy8x4},      {2, 0, 0, false, kRgb24, true, kKcmy8x4},
        {0, 1, 0, false, kRgbe32, true, kKcmy8x4Pe8}, {0, 0, 1, false, kRgb24, true, kKcmy8x4},
        {0, 127, 0, false, kRgb24, true, kKcmy8x4},   {3, 2, 1, false, kRgbe32, true, kKcmy8x4Pe8},
    };
    for (const Case& c : cases) {
        // Starts each row with an empty source, so the remap table of one row cannot switch
        // remapping on in the next.
        source = test::MemoryTableSource{};
        if (c.remap) {
            std::vector<uint8_t> table4(kIemTable4Bytes, 0);
            table4[0] = 1;
            source.Add(kIemTable4Id, ParameterBlock(table4));
        }
        Create(true);
        slot.options[kTrappingOption] = c.trapping;
        slot.options[kEdgeEnhanceOption] = c.edge;
        slot.options[kPatternOption] = c.pattern;
        for (int32_t format : {kKcmy1x4, kKcmy2x4, kKcmy4x4}) {
            ASSERT_EQ(Initialize(format, c.input), 1) << format;
            EXPECT_EQ(stage.inputFormat, c.want) << format << " " << c.trapping << c.edge << c.pattern << c.remap;
            EXPECT_EQ(Service().Kernels(), c.sse2 ? HalftoneKernelClass::kSse2 : HalftoneKernelClass::kScalar);
            // Kernels and screen layout have to change together: the SSE2 class reads level rows
            // and the scalar class interleaved screens.
            EXPECT_EQ(Service().Layout(), c.sse2 ? ScreenLayout::kLevelRows : ScreenLayout::kInterleaved);
        }
        Command(kCommandRelease);
    }
}

}  // namespace
}  // namespace tvra
