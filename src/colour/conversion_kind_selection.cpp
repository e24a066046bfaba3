/*
 * Chooses how the colour stage converts a pair of input and output formats.
 * InitializeColorConversion picks one of three selectors, each of which matches the pair and
 * passes a loader, a base kind and a row of image-processing replacements to Accept, or ends in
 * Refuse. Accept runs the loader first, then settles the kind and looks up its kernel; without a
 * kernel the stage is switched off. The selectors communicate through the shared ColourSetup, and
 * some option words are changed for the run and put back afterwards.
 */
#include "colour/conversion_kind_selection.h"

#include "colour/colour_kernel_dispatch.h"
#include "colour/colour_table_loaders.h"
#include "interface/conversion_options.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int32_t kDocStandard = 0;
constexpr int32_t kDocPhoto = 1;
constexpr int32_t kRgbColorDotCode = 126;
constexpr int32_t kResolutionClass600 = 1;
constexpr int32_t kResolutionClass300 = 3;

bool In(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
bool IsRgb(int32_t f) { return In(f, 20, 29); }
bool IsExtraRgb(int32_t f) { return In(f, 85, 88); }
bool IsObjectRgb(int32_t f) { return f == 22 || f == 24 || f == 26 || f == 28; }
// Together with IsObjectRgb this splits the formats 20 to 29 into two sets without overlap, so the
// order in which the selectors test the two does not matter.
bool IsPlainRgb(int32_t f) { return f == 20 || f == 21 || f == 23 || f == 25 || f == 27 || f == 29; }
bool IsCmykOutput(int32_t f) { return f == 30 || f == 34 || f == 60 || f == 71 || f == 89; }

// The image-processing kind of a row for ID_RGBIP 1, 2 and 3, with its
// extra lines at 600 and at 300 dpi; kind 0 where the mode keeps the base.
struct RgbipRow {
    struct Entry {
        int32_t kind, lines600, lines300;
    } modes[3];
};
// All kinds are zero, so Accept keeps the base kind and no extra lines whatever the mode.
constexpr RgbipRow kNoRgbip{};

enum class Loader { kNone, kGrayCurve, kObjectGrayCurves, kRgbPreview, kCmykDirect, kRgbToCmyk, kObjectCmyk };

int32_t RunLoader(Loader loader, ColourSetup& s) {
    switch (loader) {
        case Loader::kNone: return 1;
        case Loader::kGrayCurve: return LoadGrayCurve(s.state, s.stage, s.options, s.ctsPath, s.ucsPath);
        case Loader::kObjectGrayCurves:
            return LoadObjectGrayCurves(s.state, s.stage, s.options, s.ctsPath, s.ucsPath);
        case Loader::kRgbPreview: return LoadRgbPreviewLut(s.state, s.options, s.ucsPath);
        case Loader::kCmykDirect: return LoadCmykDirectCurves(s.state, s.options, s.ctsPath, s.ucsPath);
        case Loader::kRgbToCmyk: return LoadRgbToCmykTables(s.state, s.options, s.group, s.ctsPath, s.ucsPath);
        case Loader::kObjectCmyk: return LoadObjectCmykTables(s.state, s.options, s.group, s.ctsPath, s.ucsPath);
    }
    return 0;
}

// Leaves conversionKind as it was, possibly from an earlier set-up, so readers must look at
// `enabled` before trusting the kind.
int32_t Refuse(ColourSetup& s) {
    s.stage.enabled = 0;
    s.state.kernel = ChosenColourKernel{};
    return 0;
}

// An accepted pair: formats, loader, kind (with its image-processing
// replacement), and the stage left out when this build has no kernel for
// the kind and pair.
int32_t Accept(ColourSetup& s, int32_t input, int32_t requested, Loader loader, int32_t kind,
               const RgbipRow& rgbip) {
    StageDescriptor& stage = s.stage;
    stage.inputFormat = input;
    stage.outputFormat = requested;
    stage.extraLines = 0;
    // The gray loaders receive the stage descriptor, so `enabled` is left to them; for the other
    // loaders it is set before the loader runs.
    const bool decidesItself = loader == Loader::kGrayCurve || loader == Loader::kObjectGrayCurves;
    if (!decidesItself) stage.enabled = 1;
    const int32_t result = RunLoader(loader, s);
    // This must follow the loader, which fills the preview table: with data the kind is 1, without
    // it 2, whatever base kind was passed in.
    if (loader == Loader::kRgbPreview) kind = s.state.luts[kLutRgbPreview].HasData() ? 1 : 2;

    const int32_t mode = s.state.rgbipMode;
    const int32_t resolutionClass = s.options.resolutionClass;
    if (mode >= 1 && mode <= 3 && (resolutionClass == kResolutionClass600 || resolutionClass == kResolutionClass300)) {
        // Modes count from 1, the row from 0. For kRgbRgbip, mode 2 picks kind 18 with 6 extra
        // lines at 600 dpi or 3 at 300 dpi; other resolution classes never get here and keep the
        // base kind.
        const RgbipRow::Entry& e = rgbip.modes[mode - 1];
        if (e.kind != 0 && ConversionKindAvailable(e.kind)) {
            kind = e.kind;
            stage.extraLines = resolutionClass == kResolutionClass600 ? e.lines600 : e.lines300;
        }
    }
    s.state.conversionKind = kind;
    s.state.kernel = ConversionKindAvailable(kind) ? ChooseColourKernel(kind, input, requested) : ChosenColourKernel{};
    // An available kind may still have no kernel for this pair of formats. The extra lines set
    // above are then withdrawn, and the 0 from Refuse replaces the loader's result.
    if (!s.state.kernel.Present()) {
        stage.extraLines = 0;
        return Refuse(s);
    }
    // A loader's failure is passed on as the result, but the kind and kernel chosen above stay in
    // place.
    return result;
}

}  // namespace

bool ConversionKindAvailable(int32_t kind) {
    switch (kind) {
        case 1: case 2: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 16: case 17:
        case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 27: case 28: case 29: case 30:
            return true;
        default:
            return false;
    }
}

// The outer chain tests the requested format and the inner tests the pipeline input. An input that
// matches nothing in its branch falls out of the chain to the Refuse at the end.
int32_t SelectConversionKind(ColourSetup& s) {
    s.state.rgbipMode = s.group[1];
    const int32_t r = s.stage.requestedFormat;
    const int32_t i = s.stage.pipelineInput;
    // Gray has no smoothing: with SMOOTHING the gray conversion serves.
    static constexpr RgbipRow kGrayRgbip{{{27, 2, 1}, {0, 0, 0}, {30, 2, 1}}};
    static constexpr RgbipRow kRgbRgbip{{{28, 2, 1}, {18, 6, 3}, {22, 6, 3}}};
    static constexpr RgbipRow kCmykRgbip{{{20, 6, 3}, {20, 6, 3}, {24, 6, 3}}};
    // Mode 1 has kind 0 here, so it keeps the base kind 17.
    static constexpr RgbipRow kExtraCmykRgbip{{{0, 0, 0}, {21, 6, 3}, {25, 6, 3}}};
    static constexpr RgbipRow kExtraRgbip{{{29, 2, 1}, {19, 6, 3}, {23, 6, 3}}};

    if (r == kGray8) {
        if (i == kGray8 || i == kGrayE16) return Accept(s, i, r, Loader::kGrayCurve, 7, kGrayRgbip);
        if (i == kGray8Inv || i == kGray8Po8 || IsRgb(i) || IsExtraRgb(i) || i == kGray8Direct) {
            return Accept(s, i, r, Loader::kGrayCurve, 7, kNoRgbip);
        }
    } else if (r == kGray8Po8) {
        if (i == kGray8Po8 || IsObjectRgb(i)) return Accept(s, i, r, Loader::kObjectGrayCurves, 9, kNoRgbip);
    } else if (r == kGray8Pe8) {
        if (i == kGray8Pe8 || i == kGrayE16) return Accept(s, i, r, Loader::kObjectGrayCurves, 10, kNoRgbip);
    } else if (r == kGrayE16) {
        if (i == kGrayE16) return Accept(s, i, r, Loader::kNone, 11, kNoRgbip);
    } else if (IsPlainRgb(r)) {
        if (IsRgb(i) || IsExtraRgb(i)) return Accept(s, i, r, Loader::kRgbPreview, 1, kRgbRgbip);
    } else if (In(r, 94, 97)) {
        if (IsRgb(i)) return Accept(s, i, r, Loader::kNone, 2, kRgbRgbip);
    } else if (r == kCmyk32 || r == kKcmy8x4) {
        if (i == kCmyk32Direct) return Accept(s, i, r, Loader::kCmykDirect, 12, kNoRgbip);
        if (IsPlainRgb(i)) return Accept(s, i, r, Loader::kRgbToCmyk, 12, kCmykRgbip);
        // Object and extra RGB inputs use the per-object loader and get no image-processing kind
        // in this branch, unlike the plain RGB inputs above.
        if (IsObjectRgb(i) || IsExtraRgb(i)) return Accept(s, i, r, Loader::kObjectCmyk, 16, kNoRgbip);
    } else if (r == kCmyk32Po8) {
        if (IsObjectRgb(i)) return Accept(s, i, r, Loader::kObjectCmyk, 16, kNoRgbip);
    } else if (r == kKcmy8x4Pe8 || r == kCmyk32Pe8) {
        if (IsExtraRgb(i)) return Accept(s, i, r, Loader::kObjectCmyk, 17, kExtraCmykRgbip);
    } else if (IsExtraRgb(r) || r == 98) {
        if (IsExtraRgb(i)) return Accept(s, i, r, Loader::kNone, 6, kExtraRgbip);
    } else if (r == 93) {
        if (i == kGray8 || i == kGray8Inv || i == kGray8Po8 || IsRgb(i) || i == kGray8Direct) {
            return Accept(s, i, r, Loader::kNone, 8, kNoRgbip);
        }
    }
    return Refuse(s);
}

// Serves CMYK outputs when a black option is set for the standard document type. Pairs outside the
// three tests below are refused rather than handed to SelectConversionKind.
int32_t SelectBlackOptionKind(ColourSetup& s) {
    s.state.rgbipMode = s.group[1];
    const int32_t r = s.stage.requestedFormat;
    const int32_t i = s.stage.pipelineInput;
    // All three modes lead to kind 21, so the mode does not alter the kernel choice, only whether
    // the page analysis is announced later.
    static constexpr RgbipRow kExtraRgbip{{{21, 6, 3}, {21, 6, 3}, {21, 6, 3}}};
    // IsRgb covers the object formats too, so inputs 20 to 29 share one loader and kind 12 here,
    // where SelectConversionKind would split them.
    if ((r == kCmyk32 || r == kCmyk32Po8 || r == kKcmy8x4) && IsRgb(i)) {
        return Accept(s, i, r, Loader::kRgbToCmyk, 12, kNoRgbip);
    }
    if (IsCmykOutput(r) && i == kCmyk32Direct) return Accept(s, i, r, Loader::kCmykDirect, 12, kNoRgbip);
    if ((r == kKcmy8x4Pe8 || r == kCmyk32Pe8) && IsExtraRgb(i)) {
        return Accept(s, i, r, Loader::kObjectCmyk, 17, kExtraRgbip);
    }
    return Refuse(s);
}

// Selects kind 13 for the accepted pairs. The state's rgbipMode is not refreshed here, which has
// no effect on the kind because each call passes the empty row.
int32_t SelectDotCodeKind(ColourSetup& s) {
    const int32_t savedBlackOpt = s.options.blackOpt;
    const int32_t savedDocType = s.options.docType;
    // The loaders read these options while Accept runs, so both are cleared before it and restored
    // after it. Every branch sets `result` instead of returning, so that the restore is always
    // reached.
    s.options.blackOpt = 0;
    s.options.docType = kDocStandard;
    const int32_t r = s.stage.requestedFormat;
    const int32_t i = s.stage.pipelineInput;
    int32_t result;
    if ((r == kCmyk32 || r == kKcmy8x4) && IsPlainRgb(i)) {
        result = Accept(s, i, r, Loader::kRgbToCmyk, 13, kNoRgbip);
    } else if ((r == kCmyk32 || r == kKcmy8x4 || r == kCmyk32Po8) && IsObjectRgb(i)) {
        result = Accept(s, i, r, Loader::kObjectCmyk, 13, kNoRgbip);
    } else if ((r == kKcmy8x4Pe8 || r == kCmyk32Pe8) && IsExtraRgb(i)) {
        result = Accept(s, i, r, Loader::kObjectCmyk, 13, kNoRgbip);
    } else {
        result = Refuse(s);
    }
    s.options.blackOpt = savedBlackOpt;
    s.options.docType = savedDocType;
    return result;
}

int32_t InitializeColorConversion(ColourSetup& s) {
    const int32_t savedRgbip = s.group[1];
    // Smoothing applies to the photo document type alone. The group word is changed before the
    // selectors copy it into rgbipMode and hand the group to the loaders.
    if (savedRgbip == kRgbipSmoothing && s.options.docType != kDocPhoto) s.group[1] = kRgbipOff;
    const int32_t r = s.stage.requestedFormat;
    int32_t result;
    // The dot-code test comes first and so wins over a black option that is also set.
    if (IsCmykOutput(r) && s.options.rgbColor == kRgbColorDotCode) {
        result = SelectDotCodeKind(s);
    } else if (IsCmykOutput(r) && s.options.blackOpt != 0 && s.options.docType == kDocStandard) {
        result = SelectBlackOptionKind(s);
    } else {
        result = SelectConversionKind(s);
    }
    // The page-image step of contrast enhancement, told to the driver when
    // the bands' kind reads the page analysis: every image-processing kind
    // chosen under contrast enhancement (the black-option kind 21 among them).
    const int32_t kind = s.state.conversionKind;
    // Base kinds all lie below 18, so this range holds just the image-processing replacements.
    // Testing `enabled` as well keeps out a kind left over from an earlier set-up. Kind 21 under
    // contrast enhancement thus gives 16 at 600 dpi and 8 at 300 dpi.
    const bool readsPage = s.stage.enabled != 0 && s.state.rgbipMode == kRgbipIbce && In(kind, 18, 30);
    s.stage.stageParam = readsPage ? (s.options.resolutionClass == kResolutionClass300 ? 8 : 16) : 0;
    // The caller's option word is put back, while rgbipMode in the state keeps the mode actually
    // used.
    s.group[1] = savedRgbip;
    return result;
}

}  // namespace tvra
