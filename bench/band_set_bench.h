// What the band coder benchmarks share: a page's bands of one kind, and the
// loop that codes them all once per iteration and reports input bytes per
// second and the ratio of input to coded bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace tvra::bench {

struct BandSet {
    int32_t bytesPerLine;
    std::vector<std::vector<uint8_t>> bands;
    size_t bytes() const { return bands.size() * bands.front().size(); }
};

// `code(band, index)` returns the band's coded bytes.
template <typename CodeBand>
void RunBandSet(benchmark::State& state, const BandSet& set, CodeBand code) {
    size_t coded = 0;
    for (auto _ : state) {
        coded = 0;
        for (size_t i = 0; i < set.bands.size(); ++i) {
            coded += code(set.bands[i], static_cast<int32_t>(i));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.bytes()));
    state.counters["ratio"] = static_cast<double>(set.bytes()) / static_cast<double>(coded);
}

}  // namespace tvra::bench
