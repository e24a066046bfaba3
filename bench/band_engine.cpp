// What the band engine itself costs per band: the stages do nothing, so the
// figures are the prefill of the stage buffers and, in the windowed engine,
// the line copies into and between the windows.
#include <benchmark/benchmark.h>

#include <vector>

#include "interface/interface_manager.h"
#include "interface/pixel_format.h"
#include "interface/service_manager.h"

namespace tvra {
namespace {

int32_t g_extraLines = 0;

// Takes part for any format it is asked for and returns 1 for every band.
int32_t IdleStage(int32_t command, void*, void*, ServiceContext* context) {
    if (command == kCommandInitializeConversion && context->stage != nullptr) {
        StageDescriptor& stage = *context->stage;
        stage.enabled = 1;
        stage.inputFormat = stage.requestedFormat;
        stage.outputFormat = stage.requestedFormat;
        stage.extraLines = g_extraLines;
    }
    return 1;
}

int32_t Declines(int32_t, void*, void*, ServiceContext*) { return 0; }

// Colour and halftoning stages over CMYK32 bands of a 600 dpi A4 width.
void RunBands(benchmark::State& state, int32_t extraLines) {
    ServiceEntryTable table;
    table.subServices.fill(nullptr);
    table.stageEntries = {nullptr, &Declines, &IdleStage, &Declines, &IdleStage, &Declines};
    CIPServiceManager::SetEntryTableForTesting(&table);
    g_extraLines = extraLines;
    HandleInfo info{};
    CInterfaceManager* manager = CInterfaceManager::Create("", &info);
    ConversionInfo conversion{};
    manager->InitializeConversion(
        "ID_INPUTFORMAT=CMYK32,ID_OUTPUTFORMAT=CMYK32,N_SOURCEHEIGHT=1000000000", &conversion);

    constexpr int32_t kWidth = 4960;
    const auto lines = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * 4 * lines, 0x80);
    for (auto _ : state) {
        BandDescriptor a{};
        a.format = kCmyk32;
        a.width = kWidth;
        a.lines = lines;
        a.bytesPerLine = kWidth * 4;
        a.bufferSize = static_cast<int32_t>(pixels.size());
        a.data = pixels.data();
        BandDescriptor b = a;
        b.data = nullptr;
        benchmark::DoNotOptimize(manager->Process(TVRA_MODE_RASTER_BAND, &a, &b));
        benchmark::DoNotOptimize(b.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pixels.size()));
    delete manager;
    CIPServiceManager::SetEntryTableForTesting(nullptr);
}

void BM_StraightChain(benchmark::State& state) { RunBands(state, 0); }
void BM_WindowedChain(benchmark::State& state) { RunBands(state, 1); }

BENCHMARK(BM_StraightChain)->Arg(64)->Arg(128);
BENCHMARK(BM_WindowedChain)->Arg(64)->Arg(128);

}  // namespace
}  // namespace tvra
