// Colour stage set-up with and without the tone and colour adjustments and
// black optimisation (RGB24 to CMYK32 from the built-in separation, and
// gray to gray), and the adjustments alone on one 17x17x17x4 table.
#include <benchmark/benchmark.h>

#include <vector>

#include "colour/adjustment_service.h"
#include "colour/builtin_colour_tables.h"
#include "interface/conversion_options.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"

namespace {

using namespace tvra;

ConversionOptions Tones(bool adjusted) {
    ConversionOptions o;
    o.brightness = o.contrast = o.saturation = o.rcBalance = o.gmBalance = o.byBalance = 50;
    if (adjusted) {
        o.brightness = 70, o.contrast = 35, o.saturation = 80;
        o.rcBalance = 60, o.gmBalance = 45, o.byBalance = 30;
        o.blackOpt = 1;
    }
    return o;
}

// Create, set up for the pair and release the colour service.
void BM_StageSetup(benchmark::State& st, int32_t inFormat, int32_t outFormat, bool adjusted) {
    for (auto _ : st) {
        ConversionOptions options = Tones(adjusted);
        options.inputFormat = inFormat;
        options.outputFormat = outFormat;
        StageDescriptor stage;
        stage.pipelineInput = inFormat;
        stage.requestedFormat = outFormat;
        ServiceSlot slot;
        ServiceContext context;
        context.slot = &slot;
        context.options = &options;
        context.stage = &stage;
        if (ColorConversionService(kCommandCreate, nullptr, nullptr, &context) != 1 ||
            ColorConversionService(kCommandInitializeConversion, nullptr, nullptr, &context) == 0 || !stage.enabled) {
            st.SkipWithError("the colour stage did not set up");
            break;
        }
        ColorConversionService(kCommandRelease, nullptr, nullptr, &context);
    }
}

// Every colour adjustment, then black optimisation, on one table.
void BM_AdjustTable(benchmark::State& st) {
    std::vector<uint8_t> table(DefaultCmykTable().begin(), DefaultCmykTable().end());
    const ConversionOptions options = Tones(true);
    for (auto _ : st) {
        CAdjustmentService service;
        service.SetupColor(options);
        service.AdjustColorTable(table.data());
        CAdjustmentService::OptimizeBlack({}, table.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_StageSetup, Rgb24ToCmyk32/plain, kRgb24, kCmyk32, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StageSetup, Rgb24ToCmyk32/adjusted, kRgb24, kCmyk32, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StageSetup, Gray8ToGray8/plain, kGray8, kGray8, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StageSetup, Gray8ToGray8/adjusted, kGray8, kGray8, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdjustTable)->Unit(benchmark::kMicrosecond);

}  // namespace
