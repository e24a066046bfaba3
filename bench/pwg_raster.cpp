// The PWG raster line encoders and the filter's band path on A4 bands at
// 600 dpi: a photo-like band (every pixel differs from its neighbour), a
// text-like band (long white runs with short marks) and a blank band.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "output/filter_abstract.h"
#include "output/filters/filter_pwg.h"
#include "output/filters/pwg_line_encoder.h"
#include "output/page_record.h"

namespace tvra {
namespace {

constexpr int32_t kWidth = 4960;
constexpr int32_t kLines = 128;

enum Content { kPhoto, kText, kBlank };

std::vector<uint8_t> MakeBand(Content content, int32_t pixelBytes) {
    std::vector<uint8_t> band(size_t(kWidth) * pixelBytes * kLines, 0xFF);
    std::mt19937 random(7);
    for (size_t i = 0; i < band.size(); ++i) {
        if (content == kPhoto) band[i] = static_cast<uint8_t>(random());
        if (content == kText && (i / pixelBytes) % 97 < 6 && (i / (size_t(kWidth) * pixelBytes)) % 9 < 5) {
            band[i] = 0;
        }
    }
    return band;
}

void EncodeBand(benchmark::State& state, bool rgb) {
    const int32_t pixelBytes = rgb ? 3 : 1;
    const std::vector<uint8_t> band = MakeBand(static_cast<Content>(state.range(0)), pixelBytes);
    std::vector<uint8_t> out(PwgEncodedBound(kWidth, pixelBytes, kLines));
    for (auto _ : state) {
        size_t length = 0;
        (rgb ? EncodePwgRgb : EncodePwgGray)(out.data(), out.size(), band.data(), kWidth,
                                             size_t(kWidth) * pixelBytes, kLines, &length);
        benchmark::DoNotOptimize(length);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.size()));
}

void BM_EncodePwgGray(benchmark::State& state) { EncodeBand(state, false); }
void BM_EncodePwgRgb(benchmark::State& state) { EncodeBand(state, true); }
BENCHMARK(BM_EncodePwgGray)->Arg(kPhoto)->Arg(kText)->Arg(kBlank);
BENCHMARK(BM_EncodePwgRgb)->Arg(kPhoto)->Arg(kText)->Arg(kBlank);

// The whole band path: placing the band inside the margins, encoding and
// appending to the job buffer.
void BM_FilterPwgWriteBand(benchmark::State& state) {
    const bool rgb = state.range(1) != 0;
    const int32_t pixelBytes = rgb ? 3 : 1;
    std::vector<uint8_t> band = MakeBand(static_cast<Content>(state.range(0)), pixelBytes);
    PageRecord page;
    page.pageWidth = kWidth + 200;
    page.pageHeight = 7014;
    page.printableHeight = 6814;
    page.outputBitsPerPixel = 8 * pixelBytes;
    page.colour = rgb ? 1 : 0;
    FilterPWG filter(kPwgEncoderSelector);
    std::vector<uint8_t> output(size_t(64) << 20);
    filter.SetOutput(&FilterAbstract::AppendToOutput, &filter);
    filter.GetBandGeometry(&page);
    BandBlock block;
    block.data = band.data();
    block.dataSize = band.size();
    block.width = kWidth;
    block.lines = kLines;
    block.rowBytes = kWidth * pixelBytes;
    block.bitsPerPixel = 8 * pixelBytes;
    block.planes = 1;
    block.bandNumber = 1;
    for (auto _ : state) {
        // A page start per band keeps the page from filling up (its header
        // is a few hundred nanoseconds of the band's time).
        filter.BeginCommand(output.data(), int32_t(output.size()));
        filter.StartPage(&page);
        filter.WriteBand(&page, &block);
        benchmark::DoNotOptimize(filter.BytesWritten());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.size()));
}
BENCHMARK(BM_FilterPwgWriteBand)->Args({kPhoto, 0})->Args({kText, 0})->Args({kPhoto, 1})->Args({kText, 1});

}  // namespace
}  // namespace tvra
