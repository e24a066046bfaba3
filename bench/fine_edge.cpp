// Fine-edge smoothing: megapixels per second of the four kernels on A4 bands
// at 600 dpi (4960 pixels, 128 lines with 3 context lines above and below)
// of white, text-on-white and photo content, beside the screening of the
// same band (BLACK1 Same for gray, KCMY1X4 Same for CMYK) that follows the
// stage in the chain. The automatic kernels run on a table that enables
// them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fineedge/edge_tables.h"
#include "fineedge/fine_edge_band.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// The band sizes are shared by both generators and each timing function, so input, output and
// pixel count change together.
constexpr int32_t kWidth = 4960;
constexpr int32_t kLines = 128;
constexpr int32_t kContext = 3;
// 3 + 128 + 3 = 134 lines. The generators fill all of them, so the lines around the band hold real
// content and not padding.
constexpr int32_t kTotal = kLines + 2 * kContext;

enum Content { kWhite, kText, kPhoto };

// Glyph-like strokes on white: 10-pixel cells, 3-pixel stems and bars, in
// black and (for CMYK) in colour.
bool Stroke(int32_t x, int32_t y) {
    // The first term draws stems in the top 18 of every 24 lines, the second a one-line bar at row
    // 8. Pixel (5, 8) is outside the stem but on the bar, while (5, 9) stays white.
    return ((x % 10) < 3 && (y % 24) < 18) || ((y % 24) == 8 && (x % 10) < 8);
}

std::vector<uint8_t> GrayBand(Content content) {
    std::vector<uint8_t> levels(static_cast<size_t>(kWidth) * kTotal, 255);
    // The fixed seed gives the same noise in every run, so timings of different kernels refer to
    // identical bands.
    std::mt19937 random(7);
    for (int32_t y = 0; y < kTotal; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t& v = levels[static_cast<size_t>(y) * kWidth + x];
            // The level changes every 40 pixels, which is four cells: columns 0 to 39 are black,
            // 40 to 119 have level 90, and then the cycle repeats.
            if (content == kText && Stroke(x, y)) v = (x / 40) % 3 == 0 ? 0 : 90;
            // The operators bind left to right, so the ramp gives 0 to 127 and the noise adds 0 to
            // 63. The highest level is 190, so the cast never wraps and no photo pixel is white.
            if (content == kPhoto) v = static_cast<uint8_t>((x / 20 + y) % 256 / 2 + random() % 64);
        }
    }
    return levels;
}

std::vector<uint8_t> CmykBand(Content content) {
    // Everything starts at 255. The text case leaves the third byte at that value and writes the
    // other three only inside strokes.
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kTotal * 4, 255);
    std::mt19937 random(7);
    for (int32_t y = 0; y < kTotal; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
            if (content == kText && Stroke(x, y)) {
                // Each run of 40 pixels inks one channel only: kind 0 the fourth byte, kind 1 the
                // first, kind 2 the second.
                const int32_t kind = (x / 40) % 3;
                p[0] = kind == 1 ? 20 : 255;
                p[1] = kind == 2 ? 30 : 255;
                p[3] = kind == 0 ? 0 : 255;
            }
            if (content == kPhoto) {
                p[0] = static_cast<uint8_t>((x / 9 + y) & 0xFF);
                p[1] = static_cast<uint8_t>((x / 7 + 2 * y) & 0xFF);
                p[2] = static_cast<uint8_t>(((x + y) / 11) & 0xFF);
                // The range is 200 to 255, so this channel stays light and the sum fits the byte.
                p[3] = static_cast<uint8_t>(200 + random() % 56);
            }
        }
    }
    return pixels;
}

// Works on a copy because the built-in table is read-only, and changes just the byte at the given
// index. The index must be below size, as it is not checked.
std::vector<uint8_t> EnablingTable(const uint8_t* builtin, size_t size, size_t enable) {
    std::vector<uint8_t> table(builtin, builtin + size);
    table[enable] = 1;
    return table;
}

// One iteration counts 4960 * 128 = 634,880 pixels, or 0.635 megapixels, without the context
// lines. Call it after the timing loop, when the iteration count is final; kIsRate then divides by
// the measured time.
void Report(benchmark::State& state) {
    state.counters["Mpix/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kWidth * kLines / 1e6, benchmark::Counter::kIsRate);
}

// All buffers and tables are built before the loop. The colour flag picks the pixel size, the
// generator and the table together, so it must agree with the kernel passed in.
void RunKernel(benchmark::State& state, FineEdgeKernel kernel, bool colour, bool automatic,
               Content content) {
    const int32_t bytesPerPixel = colour ? 4 : 1;
    const std::vector<uint8_t> input = colour ? CmykBand(content) : GrayBand(content);
    const std::vector<uint8_t> table =
        colour ? EnablingTable(BuiltinColourEdgeTable(), colour_edge::kSize, colour_edge::kEnable)
               : EnablingTable(BuiltinGrayEdgeTable(), gray_edge::kSize, gray_edge::kEnable);
    const std::vector<uint8_t> white(static_cast<size_t>(kWidth) * bytesPerPixel, 255);
    FineEdgeInput in;
    in.stride = int64_t{kWidth} * bytesPerPixel;
    // The band starts after the upper context, so the kernel may step back three lines and stay in
    // the buffer. For gray the offset is 3 * 4960 = 14,880 bytes, for CMYK four times that.
    in.data = input.data() + kContext * in.stride;
    in.width = kWidth;
    in.lines = kLines;
    // These counts must not exceed the lines that really surround the band, which are kContext on
    // each side.
    in.readableAbove = in.readableBelow = kContext;
    in.whiteLine = white.data();
    // The output has no context lines: it holds the 128 band lines at the input's stride.
    std::vector<uint8_t> output(static_cast<size_t>(in.stride) * kLines);
    BandDescriptor out{};
    out.width = kWidth;
    out.lines = kLines;
    out.bytesPerLine = static_cast<int32_t>(in.stride);
    out.data = output.data();
    // Points into the local table or at the built-in one, so the table must live until the loop
    // ends.
    const uint8_t* t = automatic ? table.data() : (colour ? BuiltinColourEdgeTable() : BuiltinGrayEdgeTable());
    for (auto _ : state) {
        // The fill lies inside the timed loop, so its cost is part of the reported rate.
        std::fill(output.begin(), output.end(), 0xFF);  // as the band engine fills stage buffers
        benchmark::DoNotOptimize(kernel(in, out, t));
        benchmark::ClobberMemory();
    }
    Report(state);
}

void RunGrayScreening(benchmark::State& state, Content content) {
    CHalftoningService service;
    for (int i = 0; i < 2; ++i) BuildDefaultScreen(&service.screens[i], kBlack1, service.Layout());
    CMonoDitherNoObj dither;
    dither.PointTo(service.iemTables);
    std::vector<uint8_t> input = GrayBand(content);
    std::vector<uint8_t> tags(kTotal, 4);
    BandDescriptor in{};
    in.format = kGray8;
    in.width = kWidth;
    in.lines = kLines;
    in.bytesPerLine = kWidth;
    in.bufferSize = static_cast<int32_t>(input.size());
    in.data = input.data() + kContext * kWidth;
    in.contextAbove = in.contextBelow = kContext;
    // The tags are shifted by the same number of lines as the data pointer, so that tag 0 belongs
    // to the band's first line and not to the first context line.
    in.lineTags = tags.data() + kContext;
    BandDescriptor out{};
    out.format = kBlack1;
    out.width = kWidth;
    out.lines = kLines;
    out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(kWidth, kBlack1));
    out.bufferSize = out.bytesPerLine * kLines;
    std::vector<uint8_t> output(static_cast<size_t>(out.bufferSize));
    out.data = output.data();
    ScreenSet screens;
    screens.screens[0] = &service.screens[0];
    screens.columns[0] = service.GetColumnIndex(0, kWidth);
    HalftoneSettings settings;
    // The loop has the same shape as in RunKernel, with a fill and one kernel call, so that both
    // rates are measured in the same way.
    for (auto _ : state) {
        std::fill(output.begin(), output.end(), 0xFF);
        benchmark::DoNotOptimize(HalftoneMonoNo(&out, &in, &dither, &settings, &screens));
        benchmark::ClobberMemory();
    }
    Report(state);
}

void RunColourScreening(benchmark::State& state, Content content) {
    CHalftoningService service;
    for (int i = 0; i < kScreenCount; ++i) {
        BuildDefaultScreen(&service.screens[i], kKcmy1x4, service.Layout());
    }
    CBiLevelColorDitherNoObj dither;
    dither.PointTo(service.iemTables);
    std::vector<uint8_t> input = CmykBand(content);
    std::vector<uint8_t> tags(kTotal, 4);
    BandSideRecord side{};
    BandDescriptor in{};
    in.format = kCmyk32;
    in.width = kWidth;
    in.lines = kLines;
    in.bytesPerLine = 4 * kWidth;
    in.bufferSize = static_cast<int32_t>(input.size());
    in.data = input.data() + kContext * 4 * kWidth;
    in.contextAbove = in.contextBelow = kContext;
    in.lineTags = tags.data() + kContext;
    BandDescriptor out{};
    out.format = kKcmy1x4;
    out.width = kWidth;
    out.lines = kLines;
    out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(kWidth, kKcmy1x4));
    // bytesPerLine covers one plane, hence the factor 4 for the K, C, M and Y planes.
    out.bufferSize = out.bytesPerLine * kLines * 4;
    // The descriptor holds the address of the record, which therefore has to outlive the loop.
    out.side = &side;
    std::vector<uint8_t> output(static_cast<size_t>(out.bufferSize));
    out.data = output.data();
    ScreenSet screens;
    for (int i = 0; i < kScreenCount; ++i) {
        screens.screens[i] = &service.screens[i];
        screens.columns[i] = service.GetColumnIndex(i, kWidth);
    }
    HalftoneSettings settings;
    for (auto _ : state) {
        std::fill(output.begin(), output.end(), 0xFF);
        benchmark::DoNotOptimize(HalftoneColorBiNo(&out, &in, &dither, &settings, &screens));
        benchmark::ClobberMemory();
    }
    Report(state);
}

// Content is appended as the last argument, so the called function must take it last. __VA_OPT__
// adds the comma only when other arguments exist, which lets the screening functions be registered
// with none. The last line has no semicolon; the use supplies it.
#define CONTENT_CASES(name, call, ...)                                                       \
    BENCHMARK_CAPTURE(call, name##_white, __VA_ARGS__ __VA_OPT__(, ) kWhite)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(call, name##_text, __VA_ARGS__ __VA_OPT__(, ) kText)->Unit(benchmark::kMillisecond);   \
    BENCHMARK_CAPTURE(call, name##_photo, __VA_ARGS__ __VA_OPT__(, ) kPhoto)->Unit(benchmark::kMillisecond)

// The two flags are colour and automatic, in the order of RunKernel's parameters.
CONTENT_CASES(FineEdgeGray, RunKernel, &FineEdgeGray, false, false);
CONTENT_CASES(FineEdgeGrayAuto, RunKernel, &FineEdgeGrayAuto, false, true);
CONTENT_CASES(ScreenBlack1Same, RunGrayScreening);
CONTENT_CASES(FineEdgeColor, RunKernel, &FineEdgeColor, true, false);
CONTENT_CASES(FineEdgeColorAuto, RunKernel, &FineEdgeColorAuto, true, true);
CONTENT_CASES(ScreenKcmy1x4Same, RunColourScreening);

}  // namespace
}  // namespace tvra
