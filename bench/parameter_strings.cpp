// Handle creation with long creation strings: a driver that passes a long
// note (a quoted list of comma-separated words) before its options. The time
// per KB should not grow with the string's length.
#include <benchmark/benchmark.h>

#include <string>

#include "tvra.h"

namespace {

std::string LongCreationString(size_t bytes) {
    std::string text = "XA_NOTE=\"";
    while (text.size() < bytes) text += "word,";
    text += "\",ID_TRAPPING=OFF,ID_EMULID=140";
    return text;
}

void BM_CreateHandleWithLongString(benchmark::State& state) {
    const std::string text = LongCreationString(size_t(state.range(0)));
    for (auto _ : state) {
        HandleInfo info{};
        void* handle = TVRA_CreateHandle(text.c_str(), &info);
        benchmark::DoNotOptimize(handle);
        TVRA_ReleaseHandle(handle);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["s_per_KB"] = benchmark::Counter(
        double(state.iterations()) * double(text.size()) / 1024.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_CreateHandleWithLongString)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
