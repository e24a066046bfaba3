// Colour-table reading as a stage's set-up does it: open the file, fetch a
// 17x17x17x4 lookup table with 16-bit samples, five curves and the colour
// edge table by id and key among 200 entries, close. From a file and from a
// memory image, in both byte orders.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "colour/cts_decoder.h"
#include "colour/cts_writer.h"

namespace {

using namespace tvra;

std::vector<uint8_t> ParameterPayload(uint32_t count16, uint32_t count8) {
    CtsParameterBlock head;
    head.count16A = count16;
    head.count8B = count8;
    std::vector<uint8_t> payload(kCtsParameterHeadSize + head.DataSize());
    head.Write(payload.data());
    for (size_t i = kCtsParameterHeadSize; i < payload.size(); ++i) payload[i] = uint8_t(i * 13);
    return payload;
}

std::vector<uint8_t> SetUpFile(CtsByteOrder order) {
    CCTSWriter writer;
    writer.SetVersion("0006");
    writer.SetEntrySize(32);
    for (uint8_t paper = 1; paper <= 32; ++paper) {
        for (uint8_t channel = 1; channel <= 5; ++channel) {
            const uint8_t key[] = {1, 2, paper, channel, 0};
            writer.AddTable(CTS_PRINT_CURVE, key, ParameterPayload(0, 256));
        }
    }
    for (uint8_t paper = 1; paper <= 39; ++paper) {
        const uint8_t key[] = {1, 2, paper, 0, 0};
        // Lut3dBlock {17, 4, 2}: 3 head words and 17^3 x 4 samples of 16 bits.
        writer.AddTable(CTS_PRINT_LUT, key, ParameterPayload(3 + 17 * 17 * 17 * 4, 0));
    }
    const uint8_t edgeKey[] = {1};
    writer.AddTable(CTS_FINEEDGE_KCMY, edgeKey, std::vector<uint8_t>(201482, 7));
    return writer.Write(order);
}

size_t FetchSetUpTables(CCTSDecoder& decoder) {
    size_t bytes = 0;
    CtsUsageRecord usage;
    auto fetch = [&](CtsTableId id, std::vector<uint8_t> key) {
        size_t length = 0;
        uint8_t* table = decoder.GetTable(id, key.data(), int32_t(key.size()), &usage, &length);
        benchmark::DoNotOptimize(table);
        bytes += length;
        ReleaseCtsTable(table);
    };
    fetch(CTS_PRINT_LUT, {1, 2, 30, 0, 0});
    for (uint8_t channel = 1; channel <= 5; ++channel) fetch(CTS_PRINT_CURVE, {1, 2, 30, channel, 0});
    fetch(CTS_FINEEDGE_KCMY, {1});
    return bytes;
}

void BM_SetUpFromFile(benchmark::State& state) {
    const auto order = state.range(0) ? CtsByteOrder::Swapped : CtsByteOrder::Native;
    const std::string path = "/tmp/tvra_bench_cts_" + std::to_string(getpid()) + ".cts";
    const auto bytes = SetUpFile(order);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    size_t fetched = 0;
    for (auto _ : state) {
        CCTSDecoder decoder;
        decoder.Open(path.c_str(), nullptr, 0, nullptr, nullptr);
        fetched += FetchSetUpTables(decoder);
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(fetched));
    state.SetLabel(order == CtsByteOrder::Swapped ? "swapped" : "native");
}
BENCHMARK(BM_SetUpFromFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SetUpFromImage(benchmark::State& state) {
    const auto order = state.range(0) ? CtsByteOrder::Swapped : CtsByteOrder::Native;
    const auto image = SetUpFile(order);
    size_t fetched = 0;
    for (auto _ : state) {
        CCTSDecoder decoder;
        decoder.Open(nullptr, image.data(), image.size(), nullptr, nullptr);
        fetched += FetchSetUpTables(decoder);
    }
    state.SetBytesProcessed(int64_t(fetched));
    state.SetLabel(order == CtsByteOrder::Swapped ? "swapped" : "native");
}
BENCHMARK(BM_SetUpFromImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
