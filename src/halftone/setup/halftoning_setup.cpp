// The set-up of the halftoning stage for one conversion: which of the four
// set-ups serves the formats of the chain, the screens it loads, the
// document-type override of colour set-ups, the edge-enhancement tables and
// the method choice.
#include <array>
#include <cstdint>
#include <memory>

#include "platform/byte_order.h"
#include "halftone/tables/halftone_table_key.h"
#include "halftone/tables/iem_tables.h"
#include "halftone/setup/halftone_kernel_coverage.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/iem_method_choice.h"
#include "halftone/screens/screen_loader.h"
#include "interface/conversion_options.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int32_t kResolution12x6x2L = 37;
constexpr int32_t kEdgeEnhanceCountsAsNormal = 127;

enum class Setup { kNone, kMonoNoObj, kMonoExObj, kColorNoObj, kColorExObj };

bool IsGrayHalftone(int32_t f) { return f == kBlack1 || f == kBlack2 || f == kBlack4; }
bool IsColourHalftone(int32_t f) { return f == kKcmy1x4 || f == kKcmy2x4 || f == kKcmy4x4; }

bool IsObjectRgb(int32_t f) {
    return f == kBgro32 || f == kRgbo32 || f == kOrgb32 || f == kObgr32;
}
bool IsEdgeRgb(int32_t f) {
    return f == kBgre32 || f == kRgbe32 || f == kErgb32 || f == kEbgr32;
}
bool IsPlainRgb(int32_t f) {
    return f == kRgb24 || f == kBgr24 || f == kBgra32 || f == kRgba32 || f == kArgb32 ||
           f == kAbgr32;
}

Setup ChooseSetup(int32_t requested, int32_t input, const ConversionOptions& options) {
    const bool screenChosen = options.halftoneLpi != 0;
    if (IsGrayHalftone(requested)) {
        if (input == kGray8 || input == kGray8Inv || input == kGray8Po8 || IsPlainRgb(input) ||
            input == kGray8Direct) {
            return Setup::kMonoNoObj;
        }
        if (IsObjectRgb(input)) return screenChosen ? Setup::kMonoExObj : Setup::kMonoNoObj;
        if (input == kGray8Pe8 || input == kGrayE16 || IsEdgeRgb(input)) return Setup::kMonoExObj;
        return Setup::kNone;
    }
    if (IsColourHalftone(requested)) {
        if (IsPlainRgb(input) || input == kCmyk32 || input == kCmyk32Direct) {
            return Setup::kColorNoObj;
        }
        if (IsObjectRgb(input)) {
            return screenChosen && options.blackOpt == 0 ? Setup::kColorExObj : Setup::kColorNoObj;
        }
        if (input == kCmyk32Po8 || IsEdgeRgb(input)) return Setup::kColorExObj;
    }
    return Setup::kNone;
}

// (channel code, alternate flag, screen index) in load order.
struct ScreenLoad {
    uint8_t channel;
    uint8_t alternate;
    int index;
};

constexpr ScreenLoad kMonoNoLoads[] = {{kScreenGray, 0, 0}};
constexpr ScreenLoad kMonoExLoads[] = {{kScreenGray, 0, 0}, {kScreenGray, 1, 1}};
constexpr ScreenLoad kColorNoLoads[] = {
    {kScreenCyan, 0, 2}, {kScreenMagenta, 0, 4}, {kScreenYellow, 0, 6}, {kScreenBlack, 0, 0}};
constexpr ScreenLoad kColorExLoads[] = {
    {kScreenCyan, 0, 2},   {kScreenCyan, 1, 3},   {kScreenMagenta, 0, 4}, {kScreenMagenta, 1, 5},
    {kScreenYellow, 0, 6}, {kScreenYellow, 1, 7}, {kScreenBlack, 0, 0},   {kScreenBlack, 1, 1}};

std::span<const ScreenLoad> LoadsOf(Setup setup) {
    switch (setup) {
        case Setup::kMonoNoObj: return kMonoNoLoads;
        case Setup::kMonoExObj: return kMonoExLoads;
        case Setup::kColorNoObj: return kColorNoLoads;
        case Setup::kColorExObj: return kColorExLoads;
        case Setup::kNone: break;
    }
    return {};
}

// The format the screens are prepared for: at 12X6X2L the 2-bit outputs are
// made from 1-bit screens, two input lines to one output line.
int32_t ScreenFormat(int32_t requested, int32_t resolution) {
    if (resolution != kResolution12x6x2L) return requested;
    if (requested == kBlack2) return kBlack1;
    if (requested == kKcmy2x4) return kKcmy1x4;
    return requested;
}

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(value); }

// HalftoneCellValues: byte c = the cell value of colorant c's default
// screen, where the set-up gives one; 0 elsewhere.
int32_t CellValues(const CHalftoningService& service, Setup setup, bool loaded) {
    std::array<uint8_t, 4> bytes{};
    const auto& s = service.screens;
    switch (setup) {
        case Setup::kMonoNoObj:
            bytes[0] = LowByte(s[0].cellValue);
            break;
        case Setup::kMonoExObj:
            if (loaded && s[0].cellValue == s[1].cellValue) bytes[0] = LowByte(s[0].cellValue);
            break;
        case Setup::kColorNoObj:
            if (loaded) {
                for (int c = 0; c < 4; ++c) bytes[c] = LowByte(s[DefaultScreenIndex(c)].cellValue);
            }
            break;
        case Setup::kColorExObj:
            if (loaded) {
                for (int c = 0; c < 4; ++c) {
                    const int32_t value = s[DefaultScreenIndex(c)].cellValue;
                    if (value == s[AlternateScreenIndex(c)].cellValue) bytes[c] = LowByte(value);
                }
            }
            break;
        case Setup::kNone:
            break;
    }
    return static_cast<int32_t>(LoadLe32(bytes.data()));
}

// The edge level the kernels receive: the SSE2 colour kernels give 127 a
// meaning of their own; every other kernel reads it as normal.
int32_t KernelEdgeEnhance(int32_t value, bool colour, HalftoneKernelClass kernels) {
    if (colour && kernels == HalftoneKernelClass::kSse2 && value == kEdgeEnhanceCountsAsNormal) return value;
    return IemTableEdgeLevel(value);
}

// Whether the conversion will run an edge method, as the settings below
// choose it. A colour set-up with object plane takes its remap switch from
// the edge tables, which are loaded after the kernels are chosen: where the
// options alone choose no method, the switch is read ahead from a scratch
// copy, so that nothing of the conversion's record changes.
bool RunsEdgeMethod(bool colour, bool objects, const OptionGroup& group, const ConversionOptions& options,
                    HalftoneTableSource* source) {
    HalftoneSettings probe;
    probe.resolutionClass = options.resolutionClass;
    probe.edgeEnhance = IemTableEdgeLevel(group[kEdgeEnhanceOption]);
    probe.patternOpt = group[kPatternOption];
    if (!colour) {
        ChooseMonoIemMethod(&probe, options.resolution);
        return probe.iemMethod != 0;
    }
    probe.trapping = group[kTrappingOption];
    ChooseColorIemMethod(&probe, options.resolution);
    if (probe.iemMethod != 0 || !objects) return probe.iemMethod != 0;
    const auto tables = std::make_unique<IemTables>();
    ConversionOptions scratch = options;
    LoadIemTables(&group, tables.get(), source, &scratch);
    probe.remapEnable = tables->table4[0];
    ChooseColorIemMethod(&probe, options.resolution);
    return probe.iemMethod != 0;
}

// A conversion that names its source resolution (N_SRCXR and N_SRCYR) says
// how its bands relate to the device raster: an inch of source pixels
// becomes an inch of device dots at the resolution. Bands in a ratio the
// kernels do not screen, or do not screen with the screens of the set-up
// (2-bit output from 1-bit screens halves the lines), would all come back
// blank, so such a conversion is refused. Without a source resolution the
// driver's bands or pages say it, and each is asked about then.
bool ServesNamedSource(const CHalftoningService& service, const ConversionOptions& options,
                       int32_t inputFormat, int32_t outputFormat) {
    if (options.srcXRes <= 0 || options.srcYRes <= 0) return true;
    BandDescriptor source{};
    source.format = inputFormat;
    source.width = options.srcXRes;
    source.lines = options.srcYRes;
    BandDescriptor device{};
    device.format = outputFormat;
    device.width = options.xDpi;
    device.lines = options.yDpi;
    return service.ServesBand(source, device);
}

int32_t RunSetup(CHalftoningService& service, ServiceContext& context, Setup setup) {
    StageDescriptor& stage = *context.stage;
    ConversionOptions& options = *context.options;
    const bool colour = setup == Setup::kColorNoObj || setup == Setup::kColorExObj;

    ScreenRequest request;
    request.tableId = ScreenTableIdOfMode(options.conversionMode);
    request.key = BuildHalftoneTableKey(options);
    request.fallbackKey = BuildHalftoneFallbackKey(options);
    request.usage = &options.tableUsage;
    const std::unique_ptr<HalftoneTableSource> source = OpenHalftoneTableSource(context);
    request.source = source.get();

    // The document-type record may choose another screen and edge level for
    // this set-up only; the options get their screen choice back at the end.
    OptionGroup group = context.slot->options;
    const int32_t savedLpi = options.halftoneLpi;
    if (colour && options.docType != 0 && request.tableId == kPrintScreenTable) {
        const auto record =
            ReadDocTypeRecord(request.source, request.key, options.docType, &options.tableUsage);
        if (record) {
            const std::span<const uint8_t> bytes(*record);
            options.halftoneLpi = ReadLe16(bytes, 6);
            request.key[8] = LowByte(options.halftoneLpi);
            group[kEdgeEnhanceOption] = ReadLe16(bytes, 8);
        }
    }

    // The kernels are chosen before the screens, which are prepared for them.
    const bool objects = setup == Setup::kMonoExObj || setup == Setup::kColorExObj;
    const HalftoneKernelChoice kernels =
        ChooseHalftoneKernels(service.NativeKernels(), colour, objects, stage.pipelineInput, stage.requestedFormat,
                              RunsEdgeMethod(colour, objects, group, options, request.source));
    if (!kernels.served) {
        options.halftoneLpi = savedLpi;
        stage.refused = 1;
        return 0;
    }
    service.RunKernels(kernels.kernels);
    stage.outputFormat = stage.requestedFormat;
    const int32_t screenFormat = ScreenFormat(stage.requestedFormat, options.resolution);

    bool loaded = true;
    for (const ScreenLoad& load : LoadsOf(setup)) {
        request.key[3] = request.fallbackKey[3] = load.channel;
        request.key[4] = request.fallbackKey[4] = load.alternate;
        if (LoadScreen(request, screenFormat, &service.screens[load.index], service.Layout()) == 0) {
            loaded = false;
        }
    }
    stage.stageParam = CellValues(service, setup, loaded);
    LoadIemTables(&group, &service.iemTables, request.source, &options);
    options.halftoneLpi = savedLpi;

    // No set-up inherits the remap words of an earlier one.
    service.settings.remapEnable = 0;
    service.settings.iemParam0 = 0;
    if (!loaded) return 0;
    if (!ServesNamedSource(service, options, kernels.inputFormat, stage.outputFormat)) {
        stage.refused = 1;
        return 0;
    }

    stage.enabled = 1;
    HalftoneSettings& settings = service.settings;
    settings.firstLine = 0;
    settings.resolutionClass = options.resolutionClass;
    settings.trapping = group[kTrappingOption];
    settings.edgeEnhance = KernelEdgeEnhance(group[kEdgeEnhanceOption], colour, kernels.kernels);
    settings.patternOpt = group[kPatternOption];
    if (setup == Setup::kColorExObj) {
        settings.remapEnable = service.iemTables.table4[0];
        settings.iemParam0 = service.iemTables.params[0];
    }
    stage.extraLines = colour ? ChooseColorIemMethod(&settings, options.resolution)
                              : ChooseMonoIemMethod(&settings, options.resolution);
    stage.inputFormat = kernels.inputFormat;
    return 1;
}

}  // namespace

int32_t InitializeHalftoning(CHalftoningService* service, ServiceContext* context) {
    if (context == nullptr || context->stage == nullptr) return 0;
    StageDescriptor& stage = *context->stage;
    stage.enabled = 0;
    stage.refused = 0;
    if (service == nullptr || context->options == nullptr || context->slot == nullptr) return 0;
    const Setup setup = ChooseSetup(stage.requestedFormat, stage.pipelineInput, *context->options);
    if (setup == Setup::kNone) return 0;
    return RunSetup(*service, *context, setup);
}

}  // namespace tvra
