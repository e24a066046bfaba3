// SSE2 colour screening against the scalar kernel of the same family in the
// same run: megapixels per second (input pixels) of screening alone on
// 4960 x 128 bands of text, photo and noise, for every family (bi-level
// Same, Wide, Double; 2-bit half height, 1:1, double; 4-bit), with object
// plane (Ex) and without (No), the built-in screens of each layout. The SSE2
// kernels read planar bands, the scalar ones chunky CMYK32 made from the
// same levels before the timing. The output is filled with 0xFF once: the
// kernels do the same work over any output, and the band engine's refill
// is no kernel's work. The same for the edge methods, against the scalar
// kernel of the same family and method.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "halftone/screens/prepared_screen.h"
#include "halftone/screens/screen_column_index.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/bordered_view.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/tables/iem_tables.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "tvra.h"

namespace tvra {
namespace {

constexpr int32_t kWidth = 4960;
constexpr int32_t kLines = 128;

enum class Content { kText, kPhoto, kNoise };

struct Family {
    const char* name;
    int32_t format;
    int32_t screenFormat;  // the depth its screens are prepared for
    int widthFactor, linesFactor;
    bool halfHeight;
};

constexpr Family kFamilies[] = {
    {"KCMY1X4 same", kKcmy1x4, kKcmy1x4, 1, 1, false},   {"KCMY1X4 wide", kKcmy1x4, kKcmy1x4, 2, 1, false},
    {"KCMY1X4 double", kKcmy1x4, kKcmy1x4, 2, 2, false}, {"KCMY2X4 half height", kKcmy2x4, kKcmy1x4, 1, 1, true},
    {"KCMY2X4 same", kKcmy2x4, kKcmy2x4, 1, 1, false},   {"KCMY2X4 double", kKcmy2x4, kKcmy2x4, 2, 2, false},
    {"KCMY4X4", kKcmy4x4, kKcmy4x4, 1, 1, false},
};

// Levels K, C, M, Y per pixel and object bytes: text strokes of black and
// colour on white (some on the alternate screens), smooth photo ramps, or
// noise.
struct Page {
    std::vector<uint8_t> levels[4];
    std::vector<uint8_t> objects;
    explicit Page(Content content) {
        const size_t n = static_cast<size_t>(kWidth) * kLines;
        for (auto& plane : levels) plane.assign(n, 255);
        objects.assign(n, 0xFF);
        std::mt19937 random(7);
        for (int32_t y = 0; y < kLines; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>(y) * kWidth + x;
                if (content == Content::kText) {
                    const bool stroke = (x % 23 < 3 && y % 29 < 20) || (y % 29 == 10 && x % 23 < 14);
                    if (!stroke) continue;
                    const int kind = (x / 23) % 3;
                    levels[0][i] = kind == 0 ? 0 : 255;
                    levels[1][i] = kind == 1 ? 20 : 255;
                    levels[2][i] = kind == 2 ? 30 : 255;
                    objects[i] = kind == 1 ? 0x37 : 0x3E;
                } else if (content == Content::kPhoto) {
                    levels[0][i] = static_cast<uint8_t>(200 + ((x + 3 * y) / 16) % 56);
                    levels[1][i] = static_cast<uint8_t>((x / 9 + y) & 0xFF);
                    levels[2][i] = static_cast<uint8_t>((x / 7 + 2 * y) & 0xFF);
                    levels[3][i] = static_cast<uint8_t>(((x + y) / 11) & 0xFF);
                    objects[i] = 0x3E;
                } else {
                    for (auto& plane : levels) plane[i] = static_cast<uint8_t>(random());
                    objects[i] = 0x3E;
                }
            }
        }
    }
};

// One run's bands, screens and records, in the layout of one kernel class.
struct Run {
    std::vector<uint8_t> input, output;
    std::vector<uint8_t> tags = std::vector<uint8_t>(kLines, 4);
    PreparedScreen screens[kScreenCount];
    ScreenColumnCache caches[kScreenCount];
    ScreenSet set;
    IemTables tables;
    CMultiLevelColorDitherExObj dither;
    EdgeWindowStorage windows;  // kept across bands, as the service keeps it
    BandSideRecord side{};
    BandDescriptor in{}, out{};

    Run(const Page& page, const Family& family, bool planar, bool objects) {
        const size_t n = static_cast<size_t>(kWidth) * kLines;
        input.assign(5 * n, 0xFF);
        for (size_t i = 0; i < n; ++i) {
            for (int p = 0; p < 4; ++p) {
                // Planar K, C, M, Y; chunky C, M, Y, K.
                input[planar ? p * n + i : 4 * i + (p + 3) % 4] = page.levels[p][i];
            }
        }
        std::memcpy(input.data() + 4 * n, page.objects.data(), n);
        in.format = planar ? (objects ? kKcmy8x4Pe8 : kKcmy8x4) : (objects ? kCmyk32Pe8 : kCmyk32);
        in.width = kWidth;
        in.lines = kLines;
        in.bytesPerLine = planar ? kWidth : 4 * kWidth;
        in.bufferSize = static_cast<int32_t>(input.size());
        in.data = input.data();
        in.lineTags = tags.data();
        out.format = family.format;
        out.width = kWidth * family.widthFactor;
        out.lines = family.halfHeight ? kLines / 2 : kLines * family.linesFactor;
        out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(out.width, family.format));
        out.bufferSize = 4 * out.bytesPerLine * out.lines;
        output.assign(static_cast<size_t>(out.bufferSize), 0xFF);
        out.data = output.data();
        out.side = &side;
        const ScreenLayout layout = planar ? ScreenLayout::kLevelRows : ScreenLayout::kInterleaved;
        for (int i = 0; i < kScreenCount; ++i) {
            BuildDefaultScreen(&screens[i], family.screenFormat, layout);
            const int32_t bytes = planar ? 1 : InterleavedBytesPerPixel(screens[i].levels);
            set.screens[i] = &screens[i];
            set.columns[i] = FillScreenColumnIndex(&screens[i], out.width + 16, &caches[i], bytes);
        }
        set.objectPlane = objects ? input.data() + 4 * n : nullptr;
        SetDefaultIemTables(&tables);
        dither.PointTo(tables);
        dither.windowStorage = &windows;
    }
};

HalftoneKernelEntry EntryOf(const Family& family, bool sse2, bool objects) {
    if (family.format == kKcmy1x4) {
        if (sse2) return objects ? &SSE2HalftoneColorBiEx : &SSE2HalftoneColorBiNo;
        return objects ? &HalftoneColorBiEx : &HalftoneColorBiNo;
    }
    if (sse2) return objects ? &SSE2HalftoneColorMultiEx : &SSE2HalftoneColorMultiNo;
    return objects ? &HalftoneColorMultiEx : &HalftoneColorMultiNo;
}

constexpr const char* kContentNames[3] = {"text", "photo", "noise"};

// Times the kernel on the run's band; megapixels of the band's own lines.
void TimeKernel(benchmark::State& state, Run& run, HalftoneKernelEntry entry, const HalftoneSettings& settings,
                const std::string& label) {
    int32_t result = 0;
    for (auto _ : state) {
        result = entry(&run.out, &run.in, &run.dither, &settings, &run.set);
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    if (result == 0) state.SkipWithError("the kernel refused the band");
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * run.in.lines);
    state.SetLabel(label);
}

// Arguments: content (0 text, 1 photo, 2 noise), family index, objects
// (0 No, 1 Ex), kernels (0 scalar, 1 SSE2).
void BM_ColourScreening(benchmark::State& state) {
    const auto content = static_cast<Content>(state.range(0));
    const Family& family = kFamilies[state.range(1)];
    const bool objects = state.range(2) != 0;
    const bool sse2 = state.range(3) != 0;
    const Page page(content);
    Run run(page, family, sse2, objects);
    HalftoneSettings settings{};
    TimeKernel(state, run, EntryOf(family, sse2, objects), settings,
               std::string(kContentNames[state.range(0)]) + " " + family.name + (objects ? " Ex" : " No") +
                   (sse2 ? " SSE2" : " scalar"));
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int content = 0; content < 3; ++content) {
        for (int family = 0; family < static_cast<int>(std::size(kFamilies)); ++family) {
            for (int objects = 0; objects < 2; ++objects) {
                for (int sse2 = 0; sse2 < 2; ++sse2) b->Args({content, family, objects, sse2});
            }
        }
    }
}
BENCHMARK(BM_ColourScreening)->Apply(Arguments)->Unit(benchmark::kMicrosecond);

// The edge methods as the set-up chooses them: method 1 with trapping 0
// and 2, method 2 with trapping 3 and the pattern option, method 3 (double
// size only).
struct EdgeCase {
    const char* name;
    int32_t method, trapping, patternOpt;
};
constexpr EdgeCase kEdgeCases[] = {
    {"method 1 trapping 0", 1, 0, 0},
    {"method 1 trapping 2", 1, 2, 0},
    {"method 2 trapping 3 pattern", 2, 3, 1},
    {"method 3", 3, 0, 0},
};

bool Doubles(const Family& family) { return family.linesFactor == 2; }

// The same, with edge enhancement (level 1): the bands carry the three
// context lines each side that the set-up asks for, and the scalar kernels
// read the same levels as chunky CMYK32. Arguments: content, family,
// objects, kernels, edge case.
void BM_ColourEdgeMethods(benchmark::State& state) {
    const auto content = static_cast<Content>(state.range(0));
    const Family& family = kFamilies[state.range(1)];
    const bool objects = state.range(2) != 0;
    const bool sse2 = state.range(3) != 0;
    const EdgeCase& edge = kEdgeCases[state.range(4)];
    const Page page(content);
    Run run(page, family, sse2, objects);
    constexpr int32_t kContext = 3;
    run.in.lines = kLines - 2 * kContext;
    run.in.contextAbove = run.in.contextBelow = kContext;
    run.in.data += kContext * run.in.bytesPerLine;
    if (objects) run.set.objectPlane += kContext * kWidth;
    run.out.lines = family.halfHeight ? run.in.lines / 2 : run.in.lines * family.linesFactor;
    HalftoneSettings settings{};
    settings.iemMethod = edge.method;
    settings.trapping = edge.trapping;
    settings.edgeEnhance = 1;
    settings.patternOpt = edge.patternOpt;
    TimeKernel(state, run, EntryOf(family, sse2, objects), settings,
               std::string(kContentNames[state.range(0)]) + " " + family.name + (objects ? " Ex " : " No ") +
                   edge.name + (sse2 ? " SSE2" : " scalar"));
}

void EdgeArguments(benchmark::internal::Benchmark* b) {
    for (int content = 0; content < 3; ++content) {
        for (int family = 0; family < static_cast<int>(std::size(kFamilies)); ++family) {
            for (int edge = 0; edge < static_cast<int>(std::size(kEdgeCases)); ++edge) {
                // Method 3 at double size only; the 2-bit double family has no other.
                const bool doubles = Doubles(kFamilies[family]);
                if (kEdgeCases[edge].method == 3 ? !doubles : doubles && kFamilies[family].format == kKcmy2x4) continue;
                for (int objects = 0; objects < 2; ++objects) {
                    for (int sse2 = 0; sse2 < 2; ++sse2) b->Args({content, family, objects, sse2, edge});
                }
            }
        }
    }
}
BENCHMARK(BM_ColourEdgeMethods)->Apply(EdgeArguments)->Unit(benchmark::kMicrosecond);

// Arguments: output (0 KCMY1X4, 1 KCMY2X4, 2 KCMY4X4), SIMD (0 off, 1 on).
void BM_ColourPage(benchmark::State& state) {
    static const char* const kOutputs[3] = {"KCMY1X4", "KCMY2X4", "KCMY4X4"};
    static constexpr int32_t kFormats[3] = {kKcmy1x4, kKcmy2x4, kKcmy4x4};
    constexpr int32_t kPageLines = 7016, kBandLines = 128;
    const int32_t format = kFormats[state.range(0)];
    const bool simd = state.range(1) != 0;
    // Photo ramps with text strokes, as RGB.
    std::vector<uint8_t> band(static_cast<size_t>(kWidth) * kBandLines * 3);
    std::vector<uint8_t> tags(kBandLines, 4);
    HandleInfo handleInfo{};
    void* handle = TVRA_CreateHandle(simd ? "ID_SIMD=ON" : "", &handleInfo);
    ConversionInfo info{};
    const std::string conversion = std::string("ID_INPUTFORMAT=RGB24,ID_OUTPUTFORMAT=") + kOutputs[state.range(0)] +
                                   ",N_SOURCEHEIGHT=" + std::to_string(kPageLines);
    if (handle == nullptr || TVRA_InitializeConversion(handle, conversion.c_str(), &info) != 1) {
        state.SkipWithError("no conversion");
        return;
    }
    for (auto _ : state) {
        for (int32_t first = 0; first < kPageLines; first += kBandLines) {
            state.PauseTiming();
            for (int32_t y = 0; y < kBandLines; ++y) {
                for (int32_t x = 0; x < kWidth; ++x) {
                    uint8_t* px = &band[(static_cast<size_t>(y) * kWidth + x) * 3];
                    const bool stroke = x % 97 < 3 && (first + y) % 61 < 40;
                    px[0] = stroke ? 0 : static_cast<uint8_t>(x / 20 + y);
                    px[1] = stroke ? 0 : static_cast<uint8_t>(first / 28 + x / 40);
                    px[2] = stroke ? 0 : static_cast<uint8_t>(255 - x / 20);
                }
            }
            state.ResumeTiming();
            BandDescriptor in{};
            in.format = kRgb24;
            in.width = kWidth;
            in.lines = kBandLines;
            in.bytesPerLine = 3 * kWidth;
            in.bufferSize = static_cast<int32_t>(band.size());
            in.data = band.data();
            in.lineTags = tags.data();
            BandDescriptor out{};
            out.format = format;
            out.width = kWidth;
            out.lines = kBandLines;
            out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(kWidth, format));
            out.bufferSize = 4 * out.bytesPerLine * kBandLines;
            benchmark::DoNotOptimize(TVRA_Process(handle, TVRA_MODE_RASTER_BAND, &in, &out));
        }
    }
    TVRA_ReleaseHandle(handle);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kPageLines);
    state.SetLabel(std::string("page to ") + kOutputs[state.range(0)] + (simd ? " SIMD" : " scalar"));
}
BENCHMARK(BM_ColourPage)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tvra
