// Speed (input bytes per second) and ratio (input / output, the "ratio"
// counter) of scheme 23 (EncCore) on a page's worth of 8-bit gray and RGB
// bands, photo-like and text-like, with zlib levels 1 and 6 and CharLS
// (lossless JPEG-LS) on the same bands.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "band_set_bench.h"
#include "output/compress/band_fixtures.h"
#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"

#if TVRA_BENCH_ZLIB
#include <zlib.h>
#endif
#if TVRA_BENCH_CHARLS
#include <charls/charls.h>
#endif

namespace {

constexpr int32_t kWidth = 4960;  // A4 at 600 dpi
constexpr int32_t kLines = 128;
constexpr int32_t kBands = 8;

using tvra::bench::BandSet;

// A page's bands of one kind; RGB interleaves three bands of the kind.
template <int32_t Components, std::vector<uint8_t> (*Make)(int32_t, int32_t, uint32_t)>
const BandSet& Bands() {
    static const BandSet set = [] {
        BandSet s{kWidth * Components, {}};
        for (uint32_t i = 0; i < kBands; ++i) {
            std::vector<std::vector<uint8_t>> planes;
            for (int32_t c = 0; c < Components; ++c) planes.push_back(Make(kWidth, kLines, i * 3 + c));
            std::vector<uint8_t> band(planes[0].size() * Components);
            for (size_t k = 0; k < planes[0].size(); ++k) {
                for (int32_t c = 0; c < Components; ++c) band[k * Components + c] = planes[c][k];
            }
            s.bands.push_back(std::move(band));
        }
        return s;
    }();
    return set;
}

template <typename CodeBand>
void Run(benchmark::State& state, const BandSet& set, CodeBand code) {
    tvra::bench::RunBandSet(state, set, [&](const std::vector<uint8_t>& band, int32_t) { return code(band); });
}

void EncCore(benchmark::State& state, const BandSet& set) {
    auto compressor = tvra::BufferedCompressor::Create(tvra::kSchemeEncCore, 1);
    Run(state, set, [&](const std::vector<uint8_t>& band) {
        if (compressor->Compress(band.data(), kWidth, kLines, kWidth * (set.bytesPerLine / kWidth)) != tvra::kSchemeEncCore) {
            state.SkipWithError("EncCore failed");
        }
        size_t size = 0;
        for (int32_t p = 0; p < (set.bytesPerLine / kWidth); ++p) size += static_cast<size_t>(compressor->GetPlaneSize(p));
        return size;
    });
}

#if TVRA_BENCH_ZLIB
void Zlib(benchmark::State& state, const BandSet& set, int level) {
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(set.bands.front().size())));
    Run(state, set, [&](const std::vector<uint8_t>& band) {
        uLongf size = static_cast<uLongf>(out.size());
        compress2(out.data(), &size, band.data(), static_cast<uLong>(band.size()), level);
        return static_cast<size_t>(size);
    });
}
#endif

#if TVRA_BENCH_CHARLS
void CharLs(benchmark::State& state, const BandSet& set) {
    std::vector<uint8_t> out(set.bands.front().size() * 2 + 4096);
    Run(state, set, [&](const std::vector<uint8_t>& band) {
        try {
            charls::jpegls_encoder encoder;
            encoder.frame_info({kWidth, kLines, 8, (set.bytesPerLine / kWidth)})
                .interleave_mode((set.bytesPerLine / kWidth) > 1 ? charls::interleave_mode::sample : charls::interleave_mode::none);
            encoder.destination(out);
            return encoder.encode(band);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            return size_t{1};
        }
    });
}
#endif

void RegisterAll() {
    const std::pair<const char*, const BandSet& (*)()> sets[] = {
        {"photo8bit", Bands<1, tvra::testing::PhotoLikeBand>},
        {"text8bit", Bands<1, tvra::testing::TextLikeBand>},
        {"photoRGB", Bands<3, tvra::testing::PhotoLikeBand>},
        {"textRGB", Bands<3, tvra::testing::TextLikeBand>}};
    for (const auto& [name, set] : sets) {
        const std::string n = name;
        benchmark::RegisterBenchmark((n + "/enccore23").c_str(), [set](benchmark::State& s) { EncCore(s, set()); });
#if TVRA_BENCH_ZLIB
        benchmark::RegisterBenchmark((n + "/zlib1").c_str(), [set](benchmark::State& s) { Zlib(s, set(), 1); });
        benchmark::RegisterBenchmark((n + "/zlib6").c_str(), [set](benchmark::State& s) { Zlib(s, set(), 6); });
#endif
#if TVRA_BENCH_CHARLS
        benchmark::RegisterBenchmark((n + "/charls").c_str(), [set](benchmark::State& s) { CharLs(s, set()); });
#endif
    }
}

const bool registered = (RegisterAll(), true);

}  // namespace
