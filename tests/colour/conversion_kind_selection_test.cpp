/*
 * Checks how the colour set-up turns formats and options into a conversion kind, a kernel and a
 * request for extra lines. Most tests walk a table of cases: each row fills a fresh set of stage,
 * options and option group, the set-up runs on them, and the results are read back from the same
 * objects. The others reuse one set-up for a second run, give it a real table file to read, or
 * call the key functions directly. The set-up has to run before a band is converted, because it
 * stores the kernel that the band call uses.
 */
#include "colour/conversion_kind_selection.h"

#include <gtest/gtest.h>

#include "colour/colour_kernel_dispatch.h"
#include "colour/table_key.h"
#include "interface/conversion_options.h"
#include "interface/pixel_format.h"
#include "adjustment_fixtures.h"
#include "colour_fixtures.h"
#include "colour_table_fixtures.h"
#include "support/temp_dir.h"

namespace tvra {
namespace {

// One row of a selection table: the settings first, the expected results last. The rows use
// designated initializers, which must follow the order of declaration, so a new field has to be
// placed with the existing rows in mind. The defaults let a row name only what differs from a
// plain, enabled conversion.
struct SelectionCase {
    const char* what;
    // requested is what this stage should deliver, while pipelineOutput is the final format set in
    // the options. They differ when a later step halftones the result: kGray8 is requested and
    // kBlack1 is the output.
    int32_t input, requested, pipelineOutput;
    // In these tables rgbip 1 sharpens, 2 smooths and 3 enhances contrast. resolutionClass 1
    // stands for 600 dpi, 2 for 1200 dpi and 3 for 300 dpi.
    int32_t rgbip = 0, docType = 0, blackOpt = 0, rgbColor = 0, conversionMode = 0, resolutionClass = 1;
    // Expected:
    int32_t enabled = 1, kind = 0, extraLines = 0;
};

// Holds the objects a set-up works on, so that they outlive the call and can be inspected
// afterwards. They are public because tests change them between runs, and a second Run() starts
// from what the first one left behind.
class Selection {
public:
    explicit Selection(const SelectionCase& c) {
        // Has to come first: it replaces the whole options object and would wipe any field
        // assigned before it.
        options = test::ToneOptions({});  // the tone settings at no change
        options.inputFormat = c.input;
        options.outputFormat = c.pipelineOutput;
        options.docType = c.docType;
        options.blackOpt = c.blackOpt;
        options.rgbColor = c.rgbColor;
        options.conversionMode = c.conversionMode;
        options.resolutionClass = c.resolutionClass;
        // The image-processing mode travels in entry 1 of the option group, not in the options;
        // the other entries stay zero.
        group[1] = c.rgbip;
        // The input format is given twice, here and in the options above, and both must agree with
        // the row.
        stage.pipelineInput = c.input;
        stage.requestedFormat = c.requested;
    }
    int32_t Run() {
        // The first null is the path of the colour-table file, so these runs have no file to read.
        // A test that needs one builds its own ColourSetup.
        ColourSetup setup{state, stage, options, group, nullptr, nullptr};
        return InitializeColorConversion(setup);
    }
    ColorConversionState state;
    StageDescriptor stage;
    ConversionOptions options;
    OptionGroup group{};
};

TEST(ConversionKindSelection, FormatPairsGiveKindsOrLeaveTheStageOut) {
    // A kind can be chosen and the stage still left out. The first row gets kind 7 but is
    // disabled, because an identity curve changes nothing before halftoning; the same pair with a
    // kGray8 output stays enabled, and so does an RGB source with the halftoned output.
    const SelectionCase cases[] = {
        {.what = "gray to halftoned gray, identity curve", .input = kGray8, .requested = kGray8, .pipelineOutput = kBlack1, .enabled = 0, .kind = 7},
        {.what = "rgb to halftoned gray", .input = kRgb24, .requested = kGray8, .pipelineOutput = kBlack1, .kind = 7},
        {.what = "gray to gray output", .input = kGray8, .requested = kGray8, .pipelineOutput = kGray8, .kind = 7},
        {.what = "gray with E byte to gray", .input = kGrayE16, .requested = kGray8, .pipelineOutput = kGray8, .kind = 7},
        {.what = "object gray", .input = kGray8Po8, .requested = kGray8Po8, .pipelineOutput = kGray8Po8, .kind = 9},
        {.what = "E gray", .input = kGrayE16, .requested = kGray8Pe8, .pipelineOutput = kGray8Pe8, .kind = 10},
        {.what = "E gray copy", .input = kGrayE16, .requested = kGrayE16, .pipelineOutput = kGrayE16, .kind = 11},
        {.what = "rgb reorder", .input = kRgb24, .requested = kBgr24, .pipelineOutput = kBgr24, .kind = 2},
        {.what = "preview vivid", .input = kRgb24, .requested = kRgb24, .pipelineOutput = kRgb24, .rgbColor = 1, .conversionMode = 1, .kind = 1},
        {.what = "preview corp has no table", .input = kRgb24, .requested = kRgb24, .pipelineOutput = kRgb24, .rgbColor = 3, .conversionMode = 1, .kind = 2},
        {.what = "rgb to cmyk", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .kind = 12},
        {.what = "rgb to kcmy planes", .input = 25, .requested = kKcmy8x4, .pipelineOutput = kKcmy8x4, .kind = 12},
        {.what = "objects to cmyk", .input = 22, .requested = kCmyk32, .pipelineOutput = kCmyk32, .kind = 16},
        {.what = "objects to cmyk with plane", .input = 24, .requested = kCmyk32Po8, .pipelineOutput = kCmyk32Po8, .kind = 16},
        {.what = "E rgb to cmyk with E plane", .input = 86, .requested = kCmyk32Pe8, .pipelineOutput = kCmyk32Pe8, .kind = 17},
        {.what = "E rgb to internal rgb", .input = 85, .requested = 98, .pipelineOutput = 98, .kind = 6},
        {.what = "rgb to internal gray", .input = kRgb24, .requested = 93, .pipelineOutput = 93, .kind = 8},
        // Accepted by the table, but no kernel converts the pair: left out.
        {.what = "objects to kcmy planes", .input = 22, .requested = kKcmy8x4, .pipelineOutput = kKcmy8x4, .enabled = 0, .kind = 16},
        {.what = "E rgb to cmyk", .input = 85, .requested = kCmyk32, .pipelineOutput = kCmyk32, .enabled = 0, .kind = 16},
        {.what = "object gray to internal gray", .input = kGray8Po8, .requested = 93, .pipelineOutput = 93, .enabled = 0, .kind = 8},
        {.what = "raw gray to internal gray", .input = kGray8Direct, .requested = 93, .pipelineOutput = 93, .enabled = 0, .kind = 8},
        // The raw sources, with kernels that read the page lines.
        {.what = "raw cmyk source", .input = kCmyk32Direct, .requested = kCmyk32, .pipelineOutput = kCmyk32, .kind = 12},
        {.what = "raw cmyk source to planes", .input = kCmyk32Direct, .requested = kKcmy8x4, .pipelineOutput = kKcmy8x4, .kind = 12},
        {.what = "raw gray source", .input = kGray8Direct, .requested = kGray8, .pipelineOutput = kGray8, .kind = 7},
        {.what = "black option, raw cmyk source", .input = kCmyk32Direct, .requested = kCmyk32, .pipelineOutput = kCmyk32, .blackOpt = 2, .kind = 12},
        {.what = "black option, raw cmyk to object plane: no kernel", .input = kCmyk32Direct, .requested = kCmyk32Po8, .pipelineOutput = kCmyk32Po8,
         .blackOpt = 2, .enabled = 0, .kind = 12},
        // The black-option and DOTCODE set-ups of CMYK outputs.
        {.what = "black option, rgb to cmyk", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .blackOpt = 2, .kind = 12},
        {.what = "black option, objects to cmyk", .input = 22, .requested = kCmyk32, .pipelineOutput = kCmyk32, .blackOpt = 2, .kind = 12},
        {.what = "black option, rgb to object plane: no kernel", .input = kRgb24, .requested = kCmyk32Po8, .pipelineOutput = kCmyk32Po8, .blackOpt = 2,
         .enabled = 0, .kind = 12},
        {.what = "black option, E rgb", .input = 85, .requested = kCmyk32Pe8, .pipelineOutput = kCmyk32Pe8, .blackOpt = 2, .kind = 17},
        {.what = "black option, E rgb to cmyk refused", .input = 85, .requested = kCmyk32, .pipelineOutput = kCmyk32, .blackOpt = 2, .enabled = 0},
        {.what = "black option on photo goes the general way", .input = 85, .requested = kCmyk32, .pipelineOutput = kCmyk32, .docType = 1, .blackOpt = 2,
         .enabled = 0, .kind = 16},
        {.what = "black option, gray output goes the general way", .input = kRgb24, .requested = kGray8, .pipelineOutput = kGray8, .blackOpt = 2, .kind = 7},
        {.what = "dotcode rgb to object plane refused", .input = kRgb24, .requested = kCmyk32Po8, .pipelineOutput = kCmyk32Po8, .docType = 2, .blackOpt = 2,
         .rgbColor = 126, .enabled = 0},
        {.what = "dotcode rgb to cmyk", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .rgbColor = 126, .kind = 13},
        {.what = "dotcode object rgb to kcmy: no kernel", .input = 22, .requested = kKcmy8x4, .pipelineOutput = kKcmy8x4, .rgbColor = 126, .enabled = 0, .kind = 13},
        {.what = "pair not in the table", .input = kGray8, .requested = kCmyk32, .pipelineOutput = kCmyk32, .enabled = 0},
    };
    for (const SelectionCase& c : cases) {
        // A fresh object for each row, so that no kernel, kind or option carries over from the row
        // before.
        Selection s(c);
        s.Run();
        EXPECT_EQ(s.stage.enabled, c.enabled) << c.what;
        // Kind 0 in a row means that the kind is not checked. The rows that use it are refused
        // ones, where only the disabled stage matters.
        if (c.kind != 0) {
            EXPECT_EQ(s.state.conversionKind, c.kind) << c.what;
        }
        if (c.enabled) {
            // The stage reports the requested format and not the final one: RGB to halftoned gray
            // gives kGray8 here although the pipeline ends in kBlack1.
            EXPECT_EQ(s.stage.inputFormat, c.input) << c.what;
            EXPECT_EQ(s.stage.outputFormat, c.requested) << c.what;
            // The band kernel is chosen here, once.
            const ChosenColourKernel expected = ChooseColourKernel(c.kind, c.input, c.requested);
            // Needed beside the two comparisons below: if neither side had a kernel, the null
            // pointers would compare equal and the row would pass.
            EXPECT_TRUE(s.state.kernel.Present()) << c.what;
            EXPECT_EQ(s.state.kernel.kernel, expected.kernel) << c.what;
            EXPECT_EQ(s.state.kernel.contextKernel, expected.contextKernel) << c.what;
        }
        // No row of this table sets an image-processing mode, so each one expects 0 extra lines.
        EXPECT_EQ(s.stage.extraLines, c.extraLines) << c.what;
        // Checked for disabled rows too, so a set-up that gives up early must also leave both
        // options as it found them.
        EXPECT_EQ(s.options.blackOpt, c.blackOpt) << c.what << ": restored";
        EXPECT_EQ(s.options.docType, c.docType) << c.what << ": restored";
    }
}

// A set-up that is refused drops the kernel of the one before; a band of
// formats other than those the kernel was chosen for is not converted.
TEST(ConversionKindSelection, ChosenKernelServesItsFormatsOnly) {
    Selection s({.what = "rgb to cmyk", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32});
    s.Run();
    ASSERT_NE(s.state.kernel.kernel, nullptr);
    test::TestBand in(kRgb24, 1, 1), out(kCmyk32, 1, 1);
    in.buffer = {0, 0, 0};
    EXPECT_EQ(ConvertColourBand(s.state.kernel, in.band, out.band, s.state), 1);
    // Only the format label changes; the kernel and the buffers are those of the successful call
    // above. The result 0 therefore comes from the format check.
    out.band.format = kKcmy8x4;
    EXPECT_EQ(ConvertColourBand(s.state.kernel, in.band, out.band, s.state), 0);

    // Runs again on the same object, whose state still holds the RGB to CMYK kernel. That is what
    // gives the null check below its meaning: a fresh state would not show that the old kernel was
    // dropped.
    s.stage.requestedFormat = kKcmy1x4;
    s.Run();
    EXPECT_EQ(s.stage.enabled, 0);
    EXPECT_EQ(s.state.kernel.kernel, nullptr);
}

// Sharpening, smoothing and contrast enhancement replace the base kind at
// 600 and 300 dpi and ask for their lines; at 1200 dpi and on business
// documents the base kind serves and no lines are asked.
TEST(ConversionKindSelection, ImageProcessingModesReplaceTheBaseKind) {
    // The lines asked depend on kind and resolution. Kinds 27 to 30 ask for 2 lines at 600 dpi and
    // 1 at 300 dpi; the other image-processing kinds here ask for 6 and 3. Rows that fall back to
    // kind 7 or 12 ask for none.
    const SelectionCase cases[] = {
        {.what = "sharpen to cmyk at 600 dpi", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .rgbip = 1, .kind = 20, .extraLines = 6},
        {.what = "sharpen to cmyk at 300 dpi", .input = kRgb24, .requested = kKcmy8x4, .pipelineOutput = kKcmy8x4, .rgbip = 1, .resolutionClass = 3, .kind = 20,
         .extraLines = 3},
        {.what = "sharpen rgb", .input = kRgb24, .requested = kBgr24, .pipelineOutput = kBgr24, .rgbip = 1, .kind = 28, .extraLines = 2},
        {.what = "sharpen rgb to internal rgb", .input = kRgb24, .requested = 94, .pipelineOutput = 94, .rgbip = 1, .resolutionClass = 3, .kind = 28,
         .extraLines = 1},
        {.what = "smooth rgb on photo", .input = kBgro32, .requested = kRgb24, .pipelineOutput = kRgb24, .rgbip = 2, .docType = 1, .kind = 18, .extraLines = 6},
        {.what = "sharpen E", .input = kBgre32, .requested = kBgre32, .pipelineOutput = kBgre32, .rgbip = 1, .kind = 29, .extraLines = 2},
        {.what = "smooth E on photo", .input = 86, .requested = kBgre32, .pipelineOutput = kBgre32, .rgbip = 2, .docType = 1, .resolutionClass = 3, .kind = 19,
         .extraLines = 3},
        {.what = "smooth E to cmyk on photo", .input = kBgre32, .requested = kCmyk32Pe8, .pipelineOutput = kCmyk32Pe8, .rgbip = 2, .docType = 1, .kind = 21,
         .extraLines = 6},
        {.what = "black option, sharpen E to cmyk", .input = 87, .requested = kCmyk32Pe8, .pipelineOutput = kCmyk32Pe8, .rgbip = 1, .blackOpt = 1, .kind = 21,
         .extraLines = 6},
        {.what = "black option, contrast enhancement of E to cmyk", .input = kBgre32, .requested = kCmyk32Pe8, .pipelineOutput = kCmyk32Pe8, .rgbip = 3,
         .blackOpt = 1, .kind = 21, .extraLines = 6},
        {.what = "black option, contrast enhancement of E to planes at 300 dpi", .input = 88, .requested = kKcmy8x4Pe8, .pipelineOutput = kKcmy8x4Pe8,
         .rgbip = 3, .blackOpt = 1, .resolutionClass = 3, .kind = 21, .extraLines = 3},
        {.what = "sharpen gray", .input = kGray8, .requested = kGray8, .pipelineOutput = kGray8, .rgbip = 1, .kind = 27, .extraLines = 2},
        {.what = "sharpen E gray", .input = kGrayE16, .requested = kGray8, .pipelineOutput = kGray8, .rgbip = 1, .resolutionClass = 3, .kind = 27,
         .extraLines = 1},
        {.what = "contrast enhancement of gray", .input = kGray8, .requested = kGray8, .pipelineOutput = kGray8, .rgbip = 3, .kind = 30, .extraLines = 2},
        {.what = "contrast enhancement of E gray at 300 dpi", .input = kGrayE16, .requested = kGray8, .pipelineOutput = kBlack1, .rgbip = 3,
         .resolutionClass = 3, .kind = 30, .extraLines = 1},
        // Gray has no smoothing: the gray conversion serves, without lines.
        {.what = "smooth gray on photo", .input = kGray8, .requested = kGray8, .pipelineOutput = kGray8, .rgbip = 2, .docType = 1, .kind = 7},
        {.what = "sharpen at 1200 dpi", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .rgbip = 1, .resolutionClass = 2, .kind = 12},
        {.what = "contrast enhancement to cmyk", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .rgbip = 3, .resolutionClass = 3,
         .kind = 24, .extraLines = 3},
        {.what = "contrast enhancement of rgb", .input = kRgb24, .requested = kRgb24, .pipelineOutput = kRgb24, .rgbip = 3, .kind = 22, .extraLines = 6},
        {.what = "contrast enhancement of E", .input = 86, .requested = 86, .pipelineOutput = 86, .rgbip = 3, .kind = 23, .extraLines = 6},
        {.what = "contrast enhancement of E to cmyk", .input = 86, .requested = kKcmy8x4Pe8, .pipelineOutput = kKcmy8x4Pe8, .rgbip = 3, .kind = 25,
         .extraLines = 6},
        {.what = "smoothing on business", .input = kRgb24, .requested = kCmyk32, .pipelineOutput = kCmyk32, .rgbip = 2, .docType = 2, .kind = 12},
    };
    for (const SelectionCase& c : cases) {
        Selection s(c);
        // A nonzero start value shows that the set-up clears the parameter for rows that do not
        // read the page, where 0 is expected.
        s.stage.stageParam = 16;  // left by an earlier set-up
        s.Run();
        EXPECT_EQ(s.stage.enabled, 1) << c.what;
        EXPECT_EQ(s.state.conversionKind, c.kind) << c.what;
        EXPECT_EQ(s.stage.extraLines, c.extraLines) << c.what;
        // The page-image step wherever the kind reads the page analysis: an
        // image-processing kind under contrast enhancement.
        const bool readsPage = c.rgbip == 3 && c.kind >= 18;
        // Contrast enhancement to CMYK at 300 dpi has kind 24 and expects 8; contrast enhancement
        // of RGB at 600 dpi expects 16. Sharpening to CMYK has kind 20, but its mode is 1, so it
        // expects 0.
        EXPECT_EQ(s.stage.stageParam, readsPage ? (c.resolutionClass == 3 ? 8 : 16) : 0) << c.what;
        // Both sides are booleans that must differ: a context kernel is present exactly when the
        // kind is 18 or higher, and the base kinds 7 and 12 have none.
        EXPECT_NE(s.state.kernel.contextKernel == nullptr, c.kind >= 18) << c.what;
        EXPECT_EQ(s.group[1], c.rgbip) << c.what << ": the option group keeps its mode";
    }
}

// With a halftoned gray output the gray curve of the colour-table file
// decides: a shaped curve keeps the stage, the identity leaves it out.
TEST(ConversionKindSelection, GrayCurveOfTheFileDecidesTheHalftonedGrayChain) {
    // Scale 1 with offset 0 gives curve[i] = i, the identity. Scale 255 with offset 255 gives 255
    // - i after the cut to 8 bits: entry 0 is 255, and entry 1 is 510 & 0xFF = 254.
    for (int scale : {1, 255}) {
        testing::TempDir dir;
        CCTSWriter writer;
        test::Key grayKey{};
        // All key bytes but the channel stay zero. The entry-0 check further down shows that the
        // set-up reached this curve, since the inverted one starts at 255.
        grayKey[kKeyChannel] = 5;
        writer.AddTable(6, grayKey, test::CurveRecord(scale, scale == 1 ? 0 : 255));
        const std::string path = dir.File("tv.cts");
        // Stops here if the file cannot be written, because the set-up would then run without the
        // curve under test.
        ASSERT_TRUE(writer.WriteFile(path, CtsByteOrder::Native));
        Selection s({.what = "", .input = kGray8, .requested = kGray8, .pipelineOutput = kBlack1});
        // Built by hand because Run() passes no file path. It works on the same objects, so the
        // results are still read from s.
        ColourSetup setup{s.state, s.stage, s.options, s.group, path.c_str(), nullptr};
        InitializeColorConversion(setup);
        EXPECT_EQ(s.stage.enabled, scale == 1 ? 0 : 1) << scale;
        // Must hold before the next line dereferences the curve.
        ASSERT_TRUE(s.state.curves[kCurveGray]);
        EXPECT_EQ((*s.state.curves[kCurveGray])[0], scale == 1 ? 0 : 255);
        EXPECT_GT(s.options.tableUsage.count, 0) << "the curve read is recorded";
    }
}

TEST(TableKeys, KeysFromTheConversionOptions) {
    ConversionOptions o;
    o.rgbColor = 17;
    o.resolution = 21;
    o.paperType = 48;  // PHOTO160: no key of its own
    o.quality = -1;    // DRAFT
    o.epEnv = 2;
    o.duplex = 1;
    o.curlMode = 1;
    o.halftoneLpi = 3;
    o.darkenText = 2;
    o.saveMode = 1;
    // The main key holds mapped values: rgbColor 17 becomes 4, and paper type 48 becomes 0 in byte
    // 2. Resolution 21 goes in unchanged.
    EXPECT_EQ(BuildTableKey(o), (TableKey{4, 21, 0, 0, 0, 2, 1, 1, 3, 2, 0, 1}));
    // The fallback key differs in its first three bytes only. It carries rgbColor 17 and paper
    // type 48 unmapped, and 255 in the byte where the main key has the resolution.
    EXPECT_EQ(BuildFallbackTableKey(o), (TableKey{17, 255, 48, 0, 0, 2, 1, 1, 3, 2, 0, 1}));

    // Each value goes through both maps, which are independent: 3 gives colour key 7 and paper key
    // 8, while 52 has a paper key only. Values without an entry give 0. 257 and -255 both have the
    // low byte 1, so they show that a value is not cut to 8 bits before the lookup.
    const struct {
        int32_t value;
        uint8_t colourKey, paperKey;
    } maps[] = {
        {0, 1, 0}, {3, 7, 8}, {10, 0, 2}, {16, 0, 0}, {18, 5, 16}, {19, 6, 0}, {52, 0, 100}, {57, 0, 2},
        {70, 0, 118}, {126, 126, 0}, {127, 127, 0}, {256 + 1, 0, 0}, {-255, 0, 0}, {0x101, 0, 0},
    };
    for (const auto& m : maps) {
        EXPECT_EQ(RgbColorKeyMap(m.value), m.colourKey) << m.value;
        EXPECT_EQ(PaperTypeKeyMap(m.value), m.paperKey) << m.value;
    }
}

}  // namespace
}  // namespace tvra
