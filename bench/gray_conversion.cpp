// Gray conversion speed on A4-600 bands (4960 x 128) of RGB24 and BGRA32:
// random colours, photo-like gradients with noise, and neutral pixels (which
// take the R = G = B shortcut), in megapixels per second; LittleCMS 2 runs
// the same 27-node table (RGB_8 to GRAY_8) through its optimised 8-bit path
// in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "interface/pixel_format.h"
#include "tvra.h"
#include "usercolour/graphic_colour2gray.h"

#ifdef TVRA_BENCH_WITH_LCMS
#include "lcms_reference.h"
#endif

namespace {

using namespace tvra;

constexpr int32_t kWidth = 4960;
constexpr int32_t kLines = 128;
// The braces widen to size_t before the multiplication. The value is 634,880 pixels, and the
// buffers are sized from it with no padding between lines.
constexpr size_t kPixels = size_t{kWidth} * kLines;

enum Content { kRandom, kPhoto, kNeutral };

// The seed is fixed and the generator is new on each call, so every format and converter gets the
// same pixels for a given content.
std::vector<uint8_t> MakeRgb(Content content) {
    std::vector<uint8_t> rgb(3 * kPixels);
    std::mt19937 rng(42);
    for (size_t p = 0; p < kPixels; ++p) {
        uint8_t* px = &rgb[3 * p];
        // t runs from 0 to just under 1 along a line, and y is the line number: p = 4961 gives t =
        // 1/4960 and y = 1.
        const double t = double(p % kWidth) / kWidth;
        const double y = double(p / kWidth);
        switch (content) {
            // The comma operator fixes the order of the three draws, so the band is reproducible.
            // Each cast keeps the low eight bits.
            case kRandom: px[0] = uint8_t(rng()), px[1] = uint8_t(rng()), px[2] = uint8_t(rng()); break;
            case kPhoto:
                // The noise is -4 to 4, so red lies between 24 and 232. The clamp guards the cast,
                // because converting a double outside the range of the byte is undefined.
                px[0] = uint8_t(std::clamp(128 + 100 * std::sin(6.0 * t + y * 0.05) + int(rng() % 9) - 4.0, 0.0, 255.0));
                px[1] = uint8_t(std::clamp(128 + 90 * std::cos(4.0 * t) + int(rng() % 9) - 4.0, 0.0, 255.0));
                px[2] = uint8_t(std::clamp(80 + 150 * t + int(rng() % 9) - 4.0, 0.0, 255.0));
                break;
            // The ramp ends at 254, since 255 * 4959 / 4960 is cut to an integer.
            case kNeutral: px[0] = px[1] = px[2] = uint8_t(255 * t); break;
        }
    }
    return rgb;
}

// The band in the format: BGRA32 pixels get B, G, R and a fourth byte.
std::vector<uint8_t> InFormat(const std::vector<uint8_t>& rgb, int32_t format) {
    if (format == kRgb24) return rgb;
    std::vector<uint8_t> bgra(4 * kPixels);
    for (size_t p = 0; p < kPixels; ++p) {
        // The outer channels change places: R, G, B of 10, 20, 30 become 30, 20, 10, followed by
        // 255.
        bgra[4 * p] = rgb[3 * p + 2], bgra[4 * p + 1] = rgb[3 * p + 1], bgra[4 * p + 2] = rgb[3 * p];
        bgra[4 * p + 3] = 255;
    }
    return bgra;
}

// Generating the band, changing its format and loading the table all happen before the loop, so
// only ProcessBand is timed.
void GrayConversion(benchmark::State& state, Content content, int32_t format) {
    const int32_t bytes = format == kRgb24 ? 3 : 4;
    std::vector<uint8_t> input = InFormat(MakeRgb(content), format);
    std::vector<uint8_t> output(input.size());
    BandDescriptor in{};
    in.format = format, in.width = kWidth, in.lines = kLines, in.bytesPerLine = kWidth * bytes;
    in.bufferSize = static_cast<int32_t>(input.size()), in.data = input.data();
    // The copy has to follow the input's set-up, as it takes over format, size and stride. Only
    // the data pointer differs, so the output is declared in the input's format and needs a buffer
    // as large.
    BandDescriptor out = in;
    out.data = output.data();
    CGraphicColor2Gray converter;
    converter.LoadTable(nullptr, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter.ProcessBand(&in, &out));
        benchmark::ClobberMemory();
    }
    // The rate counts pixels and not bytes, so that RGB24 and BGRA32 results can be compared
    // directly.
    state.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

#ifdef TVRA_BENCH_WITH_LCMS
// The input is RGB for each content and the output has one byte per pixel, so its natural
// counterparts are the rgb24 cases below.
void LittleCmsGray(benchmark::State& state, Content content) {
    const std::vector<uint8_t> rgb = MakeRgb(content);
    std::vector<uint8_t> gray(kPixels);
    // Built once before the loop, which keeps the set-up of the transform out of the timing.
    const tvra::test::LcmsTableTransform transform(GrayConversionTable, 1, true, 3);
    for (auto _ : state) {
        transform.Run(rgb.data(), gray.data(), kPixels);
        benchmark::ClobberMemory();
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(LittleCmsGray, random, kRandom)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LittleCmsGray, photo, kPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LittleCmsGray, neutral, kNeutral)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(GrayConversion, rgb24_random, kRandom, kRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrayConversion, rgb24_photo, kPhoto, kRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrayConversion, rgb24_neutral, kNeutral, kRgb24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrayConversion, bgra32_random, kRandom, kBgra32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrayConversion, bgra32_photo, kPhoto, kBgra32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GrayConversion, bgra32_neutral, kNeutral, kBgra32)->Unit(benchmark::kMillisecond);

}  // namespace
