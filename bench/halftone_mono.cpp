// Gray screening: input pixels per second of each size ratio, and of each
// edge-enhancement method, on text-like and photo-like bands of an A4 page at
// 600 dpi (4960 pixels wide, bands of 64 lines with 3 context lines above and
// below). Screening only is run for every family (no object plane, object
// plane with edge types, object plane for screening), and every edge method
// for the two families that have them, with the scalar and the SSE2 kernels
// side by side, also on blank bands.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/setup/kernel_entries.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// The width is that of the output line; Bands derives the input width from it.
constexpr int32_t kWidth = 4960;
constexpr int32_t kLines = 64;
// The context lines lie both above and below the band, so each input buffer holds 64 + 2 * 3 = 70
// lines. They are readable input but are not counted in the rates.
constexpr int32_t kContext = 3;

enum Content { kText, kPhoto, kBlank };

// Levels run from 0 for full ink to 255 for white, row by row without padding. The noise starts
// from a constant, so the scalar and SSE2 runs of a case get identical bytes.
std::vector<uint8_t> MakeLevels(Content content, int32_t width, int32_t lines) {
    std::vector<uint8_t> levels(static_cast<size_t>(width) * lines);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t v;
            if (content == kBlank) {
                v = 255;
            } else if (content == kText) {
                // Glyph-like strokes on white: 10-pixel cells, 3-pixel stems.
                const bool stem = (x % 10) < 3 && (y % 24) < 18;
                // The bar is one line in 24 and joins the stem to its right: at y = 8, x = 5 is
                // ink through the bar alone, while x = 9 stays white.
                const bool bar = (y % 24) == 8 && (x % 10) < 8;
                v = stem || bar ? 0 : 255;
            } else {
                // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere.
                // The noise is taken from bits 16 to 21 because the low bits of such a generator
                // repeat after short periods.
                noise = noise * 1103515245u + 12345u;
                // The ramp gives 0 to 127 and the noise 0 to 63, so a photo level is at most 190
                // and never white. At x = 400, y = 10 the ramp part is (20 + 10) / 2 = 15. Bands
                // relies on 255 meaning no ink when it marks objects.
                v = static_cast<uint8_t>((x / 20 + y) % 256 / 2 + ((noise >> 16) & 63));
            }
            levels[static_cast<size_t>(y) * width + x] = v;
        }
    }
    return levels;
}

// The output and screen formats are separate because they may differ, as in kHalfHeight2.
struct Case {
    int32_t outFormat;
    int32_t screenFormat;
    int32_t widthFactor, lineFactor;  // output per input pixel
    int32_t lineDivisor;               // 2 for half height
};

// The family decides three things that must agree: the input format, whether an object plane is
// supplied, and the kernel entry.
enum class Family { kNo, kEx, kScreen };

// An input band of the content with its context lines (and, for the object
// families, an object plane marking the ink: text as graphics, photo as
// images) and the output band of the case.
struct Bands {
    Bands(Case c, Content content, Family family) {
        // Dividing here keeps the output line at 4960 pixels in every case: a doubled case reads
        // 2480 input pixels per line. The line count is not reduced, so such a case has half the
        // input pixels.
        inWidth = kWidth / c.widthFactor;
        const int32_t total = kLines + 2 * kContext;
        input = MakeLevels(content, inWidth, total);
        const size_t plane = input.size();
        if (family != Family::kNo) {
            // The object plane is appended to the levels, context lines included. Growing the
            // vector may move its storage, so every pointer into it is taken only afterwards, and
            // the plane size is read before.
            input.resize(2 * plane);
            for (size_t i = 0; i < plane; ++i) {
                // White pixels get 0xFF whatever the content. A blank band is therefore 0xFF
                // throughout, and a photo band, which has no white, is 0x3B throughout.
                input[plane + i] = input[i] == 255 ? 0xFF : content == kText ? 0x3E : 0x3B;
            }
            // The pointer skips the context lines just as in.data does, so the same offset reaches
            // a pixel and its object byte, also at negative lines.
            objectPlane = input.data() + plane + kContext * inWidth;
        }
        tags.assign(total, 4);
        in.format = family == Family::kNo ? kGray8 : family == Family::kEx ? kGray8Pe8 : kGray8Po8;
        in.width = inWidth;
        in.lines = kLines;
        in.bytesPerLine = inWidth;
        // The size is that of the whole buffer, with the context lines and any object plane,
        // although data starts three lines into it.
        in.bufferSize = static_cast<int32_t>(input.size());
        in.data = input.data() + kContext * inWidth;
        in.contextAbove = in.contextBelow = kContext;
        // The tags also cover the context lines, so index 0 belongs to the first band line and -3
        // to the first context line.
        in.lineTags = tags.data() + kContext;

        out.format = c.outFormat;
        out.width = inWidth * c.widthFactor;
        // Multiplying comes before dividing: half height gives 64 * 1 / 2 = 32 lines, doubling 64
        // * 2 / 1 = 128.
        out.lines = kLines * c.lineFactor / c.lineDivisor;
        out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(out.width, c.outFormat));
        out.bufferSize = out.bytesPerLine * out.lines;
        output.resize(static_cast<size_t>(out.bufferSize));
        out.data = output.data();
    }
    int32_t inWidth = 0;
    std::vector<uint8_t> input, tags, output;
    const uint8_t* objectPlane = nullptr;
    // The descriptors hold raw pointers into the vectors of the same object. A copied Bands would
    // still point into the buffers of its source, so it is built in place and passed by reference.
    BandDescriptor in{}, out{};
};

// Called after the timed loop, when the iteration count is final. A kDouble1 iteration adds 2480 *
// 64 = 158720 input pixels, 0.15872 to the counter, which the library divides by the elapsed time.
void CountPixels(benchmark::State& state, int32_t inWidth) {
    state.SetItemsProcessed(state.iterations() * int64_t{inWidth} * kLines);
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * inWidth * kLines / 1e6,
                                                  benchmark::Counter::kIsRate);
}

// The values are output format, screen format, width factor, line factor and line divisor.
const Case kSame1{kBlack1, kBlack1, 1, 1, 1};
const Case kWide1{kBlack1, kBlack1, 2, 1, 1};
const Case kDouble1{kBlack1, kBlack1, 2, 2, 1};
// The one case whose screens have another format than its output: two input lines make one output
// line.
const Case kHalfHeight2{kBlack2, kBlack1, 1, 1, 2};
const Case kSame2{kBlack2, kBlack2, 1, 1, 1};
const Case kDouble2{kBlack2, kBlack2, 2, 2, 1};
const Case kSame4{kBlack4, kBlack4, 1, 1, 1};

enum class Kernels { kScalar, kSse2 };

// The service, the dither object and the kernel entry must come from the same kernel set, since
// the screens are built in the layout this service reports.
std::unique_ptr<CHalftoningService> ServiceOf(Kernels kernels, Case c) {
    std::unique_ptr<CHalftoningService> service;
    if (kernels == Kernels::kSse2) {
        service = std::make_unique<CSSE2HalftoningService>();
    } else {
        service = std::make_unique<CHalftoningService>();
    }
    // Both screens are built for every family, so ScreensOf can take the second whenever there are
    // objects.
    for (int i = 0; i < 2; ++i) BuildDefaultScreen(&service->screens[i], c.screenFormat, service->Layout());
    return service;
}

// The screens a family reads, and its object plane.
ScreenSet ScreensOf(CHalftoningService& service, const Bands& bands, bool objects) {
    ScreenSet screens;
    // Without objects only entry 0 is filled. The set borrows its screens from the service, which
    // must outlive it.
    for (int i = 0; i < (objects ? 2 : 1); ++i) {
        screens.screens[i] = &service.screens[i];
        // Column indexes are requested for the output width, as a widened case screens more pixels
        // than it reads.
        screens.columns[i] = service.GetColumnIndex(i, bands.out.width);
    }
    screens.objectPlane = bands.objectPlane;
    return screens;
}

// All six entries share one signature, so the timed loops call them through a pointer chosen once,
// before timing starts.
HalftoneKernelEntry EntryOf(Family family, Kernels kernels) {
    const bool sse2 = kernels == Kernels::kSse2;
    return family == Family::kNo   ? (sse2 ? &SSE2HalftoneMonoNo : &HalftoneMonoNo)
           : family == Family::kEx ? (sse2 ? &SSE2HalftoneMonoEx : &HalftoneMonoEx)
                                   : (sse2 ? &SSE2HalftoneMonoScreen : &HalftoneMonoScreen);
}

// One edge method (0: screening) through the family's entry of one kernel
// set, at the normal edge level; method 2 with the pattern step.
void RunEdge(benchmark::State& state, Case c, Family family, Kernels kernels, int32_t method, Content content) {
    // The service owns the screens, edge tables and window storage that the later objects refer
    // to. Being declared first, it is destroyed last.
    const std::unique_ptr<CHalftoningService> service = ServiceOf(kernels, c);
    const bool objects = family != Family::kNo;
    std::unique_ptr<CIEMService> dither;
    if (kernels == Kernels::kSse2) {
        // One branch is converted to the base pointer explicitly because the two make_unique
        // results are unrelated types; the other then converts to match.
        dither = objects ? std::unique_ptr<CIEMService>(std::make_unique<CSSE2MonoDitherExObj>())
                         : std::make_unique<CSSE2MonoDitherNoObj>();
    } else {
        dither = objects ? std::unique_ptr<CIEMService>(std::make_unique<CMonoDitherExObj>())
                         : std::make_unique<CMonoDitherNoObj>();
    }
    dither->PointTo(service->iemTables);
    dither->windowStorage = &service->windowStorage;
    Bands bands(c, content, family);
    const ScreenSet screens = ScreensOf(*service, bands, objects);
    HalftoneSettings settings;
    settings.iemMethod = method;
    // Method 0 has to switch the edge level off as well, so that the same function can time plain
    // screening.
    settings.edgeEnhance = method == 0 ? 0 : 1;
    settings.patternOpt = method == 2 ? 1 : 0;
    const HalftoneKernelEntry entry = EntryOf(family, kernels);
    for (auto _ : state) {
        // Each iteration starts from the same output bytes. The refill is inside the timed loop
        // and adds the same work to the scalar and the SSE2 figure of a case.
        std::fill(bands.output.begin(), bands.output.end(), 0xFF);
        benchmark::DoNotOptimize(entry(&bands.out, &bands.in, dither.get(), &settings, &screens));
        benchmark::ClobberMemory();
    }
    CountPixels(state, bands.inWidth);
}

// Fixes the family and kernel set, leaving the scalar path without objects for the MONO_CASE list.
void RunMono(benchmark::State& state, Case c, int32_t method, Content content) {
    RunEdge(state, c, Family::kNo, Kernels::kScalar, method, content);
}

// Screening only through the family's entry of one kernel set; no family
// reads a dither object.
void RunScreening(benchmark::State& state, Case c, Family family, Kernels kernels, Content content) {
    const std::unique_ptr<CHalftoningService> service = ServiceOf(kernels, c);
    Bands bands(c, content, family);
    const ScreenSet screens = ScreensOf(*service, bands, family != Family::kNo);
    // The settings keep their defaults; unlike RunEdge, nothing here selects a method or an edge
    // level.
    HalftoneSettings settings;
    const HalftoneKernelEntry entry = EntryOf(family, kernels);
    for (auto _ : state) {
        std::fill(bands.output.begin(), bands.output.end(), 0xFF);
        benchmark::DoNotOptimize(entry(&bands.out, &bands.in, nullptr, &settings, &screens));
        benchmark::ClobberMemory();
    }
    CountPixels(state, bands.inWidth);
}

// The family argument is pasted into the benchmark name and also used as an enumerator, so it must
// be the bare word, such as kNo. With ScreenBlack1Same this yields
// ScreenBlack1Same_kNo_scalar_text and five more. The last registration has no semicolon because
// the place of use supplies it.
#define SCREENING_FAMILY(name, c, family)                                                              \
    BENCHMARK_CAPTURE(RunScreening, name##_##family##_scalar_text, c, Family::family, Kernels::kScalar, kText)   \
        ->Unit(benchmark::kMicrosecond);                                                               \
    BENCHMARK_CAPTURE(RunScreening, name##_##family##_sse2_text, c, Family::family, Kernels::kSse2, kText)       \
        ->Unit(benchmark::kMicrosecond);                                                               \
    BENCHMARK_CAPTURE(RunScreening, name##_##family##_scalar_photo, c, Family::family, Kernels::kScalar, kPhoto) \
        ->Unit(benchmark::kMicrosecond);                                                               \
    BENCHMARK_CAPTURE(RunScreening, name##_##family##_sse2_photo, c, Family::family, Kernels::kSse2, kPhoto)     \
        ->Unit(benchmark::kMicrosecond);                                                               \
    BENCHMARK_CAPTURE(RunScreening, name##_##family##_scalar_blank, c, Family::family, Kernels::kScalar, kBlank) \
        ->Unit(benchmark::kMicrosecond);                                                               \
    BENCHMARK_CAPTURE(RunScreening, name##_##family##_sse2_blank, c, Family::family, Kernels::kSse2, kBlank)     \
        ->Unit(benchmark::kMicrosecond)

// Three families with six registrations each make 18 benchmarks per case.
#define SCREENING_CASE(name, c)          \
    SCREENING_FAMILY(name, c, kNo);      \
    SCREENING_FAMILY(name, c, kEx);      \
    SCREENING_FAMILY(name, c, kScreen)

// The method is both pasted into the name and passed as a value, so it has to be a literal digit:
// 1 gives the suffix _m1_text.
#define MONO_CASE(name, c, method)                                                          \
    BENCHMARK_CAPTURE(RunMono, name##_m##method##_text, c, method, kText)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(RunMono, name##_m##method##_photo, c, method, kPhoto)->Unit(benchmark::kMillisecond)

// The 18 lines of this list register two contents each, 36 benchmarks. Method 3 appears only with
// the cases doubled in both directions.
MONO_CASE(Black1Same, kSame1, 0);
MONO_CASE(Black1Same, kSame1, 1);
MONO_CASE(Black1Same, kSame1, 2);
MONO_CASE(Black1Wide, kWide1, 0);
MONO_CASE(Black1Wide, kWide1, 1);
MONO_CASE(Black1Double, kDouble1, 0);
MONO_CASE(Black1Double, kDouble1, 1);
MONO_CASE(Black1Double, kDouble1, 3);
MONO_CASE(Black2HalfHeight, kHalfHeight2, 0);
MONO_CASE(Black2HalfHeight, kHalfHeight2, 1);
MONO_CASE(Black2Same, kSame2, 0);
MONO_CASE(Black2Same, kSame2, 1);
MONO_CASE(Black2Same, kSame2, 2);
MONO_CASE(Black2Double, kDouble2, 0);
MONO_CASE(Black2Double, kDouble2, 3);
MONO_CASE(Black4, kSame4, 0);
MONO_CASE(Black4, kSame4, 1);
MONO_CASE(Black4, kSame4, 2);

// Each edge method of a case and family, scalar beside SSE2.
#define EDGE_FAMILY(name, c, family, method)                                                                      \
    BENCHMARK_CAPTURE(RunEdge, name##_m##method##_##family##_scalar_text, c, Family::family, Kernels::kScalar,   \
                      method, kText)                                                                              \
        ->Unit(benchmark::kMicrosecond);                                                                          \
    BENCHMARK_CAPTURE(RunEdge, name##_m##method##_##family##_sse2_text, c, Family::family, Kernels::kSse2, method, \
                      kText)                                                                                      \
        ->Unit(benchmark::kMicrosecond);                                                                          \
    BENCHMARK_CAPTURE(RunEdge, name##_m##method##_##family##_scalar_photo, c, Family::family, Kernels::kScalar,  \
                      method, kPhoto)                                                                             \
        ->Unit(benchmark::kMicrosecond);                                                                          \
    BENCHMARK_CAPTURE(RunEdge, name##_m##method##_##family##_sse2_photo, c, Family::family, Kernels::kSse2,      \
                      method, kPhoto)                                                                             \
        ->Unit(benchmark::kMicrosecond);                                                                          \
    BENCHMARK_CAPTURE(RunEdge, name##_m##method##_##family##_scalar_blank, c, Family::family, Kernels::kScalar,  \
                      method, kBlank)                                                                             \
        ->Unit(benchmark::kMicrosecond);                                                                          \
    BENCHMARK_CAPTURE(RunEdge, name##_m##method##_##family##_sse2_blank, c, Family::family, Kernels::kSse2,      \
                      method, kBlank)                                                                             \
        ->Unit(benchmark::kMicrosecond)

// The screening family is left out here, since only these two have edge methods. Each use
// registers 12 benchmarks, and the 14 uses below make 168.
#define EDGE_CASE(name, c, method)          \
    EDGE_FAMILY(name, c, kNo, method);      \
    EDGE_FAMILY(name, c, kEx, method)

EDGE_CASE(EdgeBlack1Same, kSame1, 1);
EDGE_CASE(EdgeBlack1Same, kSame1, 2);
EDGE_CASE(EdgeBlack1Wide, kWide1, 1);
EDGE_CASE(EdgeBlack1Wide, kWide1, 2);
EDGE_CASE(EdgeBlack1Double, kDouble1, 1);
EDGE_CASE(EdgeBlack1Double, kDouble1, 2);
// As in the list above, method 3 is paired only with kDouble1 and kDouble2.
EDGE_CASE(EdgeBlack1Double, kDouble1, 3);
EDGE_CASE(EdgeBlack2HalfHeight, kHalfHeight2, 1);
EDGE_CASE(EdgeBlack2HalfHeight, kHalfHeight2, 2);
EDGE_CASE(EdgeBlack2Same, kSame2, 1);
EDGE_CASE(EdgeBlack2Same, kSame2, 2);
EDGE_CASE(EdgeBlack2Double, kDouble2, 3);
EDGE_CASE(EdgeBlack4, kSame4, 1);
EDGE_CASE(EdgeBlack4, kSame4, 2);

SCREENING_CASE(ScreenBlack1Same, kSame1);
SCREENING_CASE(ScreenBlack1Wide, kWide1);
SCREENING_CASE(ScreenBlack1Double, kDouble1);
SCREENING_CASE(ScreenBlack2HalfHeight, kHalfHeight2);
SCREENING_CASE(ScreenBlack2Same, kSame2);
// This case is registered family by family, without kScreen. With the six full cases around it,
// the list comes to 6 * 18 + 2 * 6 = 120 benchmarks.
SCREENING_FAMILY(ScreenBlack2Double, kDouble2, kNo);
SCREENING_FAMILY(ScreenBlack2Double, kDouble2, kEx);
SCREENING_CASE(ScreenBlack4, kSame4);

}  // namespace
}  // namespace tvra
