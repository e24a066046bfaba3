// One A4 page at 600 dpi (4960 x 7016, photo-like tones with lines of text)
// through the JPEG schemes: 200 (one image, quality 9, 4:2:0), 22 per
// 128-line band at qualities 10 and 9, and gray; the plain forms against
// SSE2 (argument 0 or 1). Beside them libjpeg-turbo in process with the same
// tables, sampling and restart interval. Counters: the coded bytes.
//
// `bench_jpeg --write-ppm FILE` writes the page as PPM instead, for timing
// cjpeg on it as a whole command.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "output/compress/band_fixtures.h"
#include "output/compress/buffered_compressor.h"
#include "output/compress/compression_scheme.h"
#include "output/compress/jpeg/jpeg_judge.h"
#include "platform/cpu_features.h"

namespace {

using tvra::BufferedCompressor;

constexpr int32_t kWidth = 4960;
constexpr int32_t kHeight = 7016;
constexpr int32_t kBandLines = 128;

struct Page {
    std::vector<uint8_t> rgb;
    std::vector<uint8_t> gray;
};

// Three photo-like planes of one seed each, darkened by text-like strokes.
const Page& ThePage() {
    static const Page page = [] {
        Page p;
        p.rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        p.gray.resize(static_cast<size_t>(kWidth) * kHeight);
        for (int32_t top = 0; top < kHeight; top += kBandLines) {
            const int32_t lines = std::min(kBandLines, kHeight - top);
            const uint32_t seed = static_cast<uint32_t>(top);
            const auto r = tvra::testing::PhotoLikeBand(kWidth, lines, seed);
            const auto g = tvra::testing::PhotoLikeBand(kWidth, lines, seed + 1);
            const auto b = tvra::testing::PhotoLikeBand(kWidth, lines, seed + 2);
            const auto text = tvra::testing::TextLikeBand(kWidth, lines, seed + 3);
            for (size_t i = 0; i < r.size(); ++i) {
                const size_t at = static_cast<size_t>(top) * kWidth + i;
                const uint8_t ink = text[i];
                p.rgb[3 * at] = std::min(r[i], ink);
                p.rgb[3 * at + 1] = std::min(g[i], ink);
                p.rgb[3 * at + 2] = std::min(b[i], ink);
                p.gray[at] = static_cast<uint8_t>((r[i] * 77 + g[i] * 150 + b[i] * 29) >> 8 & 0xFF);
                p.gray[at] = std::min(p.gray[at], ink);
            }
        }
        return p;
    }();
    return page;
}

// Forces the plain forms for argument 0 while the compressor is set up and
// runs; SSE2 (the processor's choice) for 1.
struct FormChoice {
    explicit FormChoice(int64_t sse2) {
        tvra::platform::ForceSse2ProbeResult(sse2 != 0);
    }
    ~FormChoice() { tvra::platform::ResetSse2Probe(); }
};

void Report(benchmark::State& state, size_t inputBytes, size_t coded) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
    state.counters["bytes"] = static_cast<double>(coded);
}

void SchemeJpegDocument(benchmark::State& state) {
    const Page& page = ThePage();
    const FormChoice choice(state.range(0));
    auto compressor = BufferedCompressor::Create(tvra::kSchemeJPEGDocument, 24);
    compressor->SetParam(tvra::kParamBandHeight, kBandLines);
    size_t coded = 0;
    for (auto _ : state) {
        compressor->Init(kWidth, kHeight, 0);
        coded = static_cast<size_t>(compressor->GetSize());
        for (int32_t top = 0, band = 0; top < kHeight; top += kBandLines, ++band) {
            compressor->SetParam(tvra::kParamBandNumber, band);
            compressor->Compress(page.rgb.data() + static_cast<size_t>(top) * kWidth * 3, kWidth,
                                 std::min(kBandLines, kHeight - top), kWidth * 3);
            coded += static_cast<size_t>(compressor->GetSize());
        }
        compressor->Finish();
        coded += static_cast<size_t>(compressor->GetSize());
    }
    Report(state, page.rgb.size(), coded);
}

template <bool Gray>
void SchemeJpegBands(benchmark::State& state) {
    const Page& page = ThePage();
    const FormChoice choice(state.range(0));
    const std::vector<uint8_t>& pixels = Gray ? page.gray : page.rgb;
    const int32_t pixelBytes = Gray ? 1 : 3;
    auto compressor = BufferedCompressor::Create(tvra::kSchemeJPEG, 1);
    compressor->SetParam(tvra::kParamJpegQuality, static_cast<int32_t>(state.range(1)));
    compressor->SetParam(tvra::kParamBandHeight, kBandLines);
    size_t coded = 0;
    for (auto _ : state) {
        coded = 0;
        for (int32_t top = 0; top < kHeight; top += kBandLines) {
            compressor->Compress(pixels.data() + static_cast<size_t>(top) * kWidth * pixelBytes, kWidth,
                                 std::min(kBandLines, kHeight - top), kWidth * pixelBytes);
            coded += static_cast<size_t>(compressor->GetSize());
        }
    }
    Report(state, pixels.size(), coded);
}

// libjpeg-turbo on the whole page with our table set 4, the given sampling
// and a restart interval of one 128-line band.
template <bool Gray>
void LibjpegTurbo(benchmark::State& state) {
    const Page& page = ThePage();
    const bool subsampled = state.range(0) != 0;
    const std::vector<uint8_t>& pixels = Gray ? page.gray : page.rgb;
    const int components = Gray ? 1 : 3;
    size_t coded = 0;
    for (auto _ : state) {
        coded = tvra::testing::EncodeWithLibjpeg(pixels, kWidth, kHeight, components, 4, subsampled,
                                                 kBandLines / (subsampled && !Gray ? 16 : 8))
                    .size();
    }
    Report(state, pixels.size(), coded);
}

BENCHMARK(SchemeJpegDocument)->ArgName("sse2")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SchemeJpegBands<false>)->ArgNames({"sse2", "param8"})->ArgsProduct({{0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SchemeJpegBands<true>)->ArgNames({"sse2", "param8"})->ArgsProduct({{0, 1}, {1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegTurbo<false>)->ArgName("subsampled")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegTurbo<true>)->Arg(0)->Unit(benchmark::kMillisecond);

bool WritePpm(const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
    const Page& page = ThePage();
    const bool ok = std::fwrite(page.rgb.data(), 1, page.rgb.size(), file) == page.rgb.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-ppm") == 0) {
        return WritePpm(argv[2]) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
