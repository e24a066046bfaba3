// Speed (input bytes per second) and ratio (input / output, the "ratio"
// counter) of the LZ, LZW and automatic LZ band schemes on a page's worth of
// halftoned 1-, 2- and 4-bit planes and 8-bit photo-like and text-like
// planes, with zlib levels 1 and 6 and LZ4 on the same bands.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "band_set_bench.h"
#include "output/compress/band_fixtures.h"
#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"

#if TVRA_BENCH_ZLIB
#include <zlib.h>
#endif
#if TVRA_BENCH_LZ4
#include <lz4.h>
#endif

namespace {

using tvra::BufferedCompressor;

constexpr int32_t kLines = 128;
constexpr int32_t kBands = 8;

using tvra::bench::BandSet;

// A page's bands of one kind: A4 at 600 dpi, 4960 pixels a line, 128-line
// bands, each band built from its own seed.
// Halftoned planes of 2 and 4 bits a pixel, in bands of the same width.
template <int Bits>
std::vector<uint8_t> MultiLevelBand(int32_t bytesPerLine, int32_t lines, uint32_t seed) {
    return tvra::testing::MultiLevelHalftonedBand(bytesPerLine, lines, Bits, seed);
}

template <int32_t BytesPerLine, std::vector<uint8_t> (*Make)(int32_t, int32_t, uint32_t)>
const BandSet& Bands() {
    static const BandSet set = [] {
        BandSet s{BytesPerLine, {}};
        for (uint32_t i = 0; i < kBands; ++i) s.bands.push_back(Make(BytesPerLine, kLines, i));
        return s;
    }();
    return set;
}

template <typename CodeBand>
void Run(benchmark::State& state, const BandSet& set, CodeBand code) {
    tvra::bench::RunBandSet(state, set, code);
}

// The band scheme as the ORBX filter drives it over a page: one compressor,
// the band number and count set before each band.
void Scheme(benchmark::State& state, const BandSet& set, int32_t scheme, int32_t preferLzw,
            int32_t resolution) {
    auto compressor = BufferedCompressor::Create(scheme, 1);
    compressor->Init(set.bytesPerLine * 8, kLines * kBands, 0);
    compressor->SetParam(tvra::kParamBandCount, kBands);
    compressor->SetParam(tvra::kParamResolution, resolution);
    compressor->SetParam(tvra::kParamPreferLzw, preferLzw);
    Run(state, set, [&](const std::vector<uint8_t>& band, int32_t number) {
        compressor->SetParam(tvra::kParamBandNumber, number);
        compressor->Compress(band.data(), set.bytesPerLine * 8, kLines, set.bytesPerLine);
        return static_cast<size_t>(compressor->GetSize());
    });
}

#if TVRA_BENCH_ZLIB
void Zlib(benchmark::State& state, const BandSet& set, int level) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(set.bands.front().size())));
    Run(state, set, [&](const std::vector<uint8_t>& band, int32_t) {
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, band.data(), static_cast<uLong>(band.size()), level);
        return static_cast<size_t>(size);
    });
}
#endif

#if TVRA_BENCH_LZ4
void Lz4(benchmark::State& state, const BandSet& set) {
    const int bound = LZ4_compressBound(static_cast<int>(set.bands.front().size()));
    std::vector<char> out(static_cast<size_t>(bound));
    Run(state, set, [&](const std::vector<uint8_t>& band, int32_t) {
        return static_cast<size_t>(LZ4_compress_default(reinterpret_cast<const char*>(band.data()),
                                                        out.data(), static_cast<int>(band.size()),
                                                        bound));
    });
}
#endif

void RegisterAll() {
    const std::pair<const char*, const BandSet& (*)()> sets[] = {
        {"halftoned1bit", Bands<620, tvra::testing::HalftonedBand>},
        {"halftoned2bit", Bands<1240, MultiLevelBand<2>>},
        {"halftoned4bit", Bands<2480, MultiLevelBand<4>>},
        {"photo8bit", Bands<4960, tvra::testing::PhotoLikeBand>},
        {"text8bit", Bands<4960, tvra::testing::TextLikeBand>}};
    for (const auto& [name, set] : sets) {
        const std::string n = name;
        benchmark::RegisterBenchmark((n + "/lz17").c_str(), [set](benchmark::State& s) {
            Scheme(s, set(), tvra::kSchemeLZOffsets, 0, 600);
        });
        benchmark::RegisterBenchmark((n + "/lzw18").c_str(), [set](benchmark::State& s) {
            Scheme(s, set(), tvra::kSchemeLZW12, 0, 600);
        });
        // Scheme 100 as a one-plane page at 600 dpi (LZW) and at 1200 dpi (LZ
        // with a fresh analysis of every band).
        benchmark::RegisterBenchmark((n + "/auto100_600dpi_mono").c_str(), [set](benchmark::State& s) {
            Scheme(s, set(), tvra::kSchemeAutoLZ, 1, 600);
        });
        benchmark::RegisterBenchmark((n + "/auto100_1200dpi").c_str(), [set](benchmark::State& s) {
            Scheme(s, set(), tvra::kSchemeAutoLZ, 1, 1200);
        });
#if TVRA_BENCH_ZLIB
        benchmark::RegisterBenchmark((n + "/zlib1").c_str(), [set](benchmark::State& s) { Zlib(s, set(), 1); });
        benchmark::RegisterBenchmark((n + "/zlib6").c_str(), [set](benchmark::State& s) { Zlib(s, set(), 6); });
#endif
#if TVRA_BENCH_LZ4
        benchmark::RegisterBenchmark((n + "/lz4").c_str(), [set](benchmark::State& s) { Lz4(s, set()); });
#endif
    }
}

const bool registered = (RegisterAll(), true);

}  // namespace
