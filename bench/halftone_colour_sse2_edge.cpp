// SSE2 colour edge enhancement: megapixels per second of the per-line fill
// and the block sequence (every step up to screening, and the method-3 cell
// rework) on planar KCMY bands with and without object plane, 64 lines of
// A4 width at 600 dpi; beside it the scalar bi-level colour kernel on the
// same content as chunky CMYK32, with the same method and trapping, and its
// screening alone. The SSE2 figure is the edge work alone, without
// screening (bench_halftone_colour_simd times the whole kernels).
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bi_level_screen_fixture.h"
#include "halftone/screens/prepared_screen.h"
#include "halftone/setup/bordered_view.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_step_set.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// Both benchmarks share this band size, so their figures cover the same 4960 * 64 = 317440 input
// pixels per iteration.
constexpr int kWidth = 4960;
constexpr int kLines = 64;
constexpr const char* kContentNames[3] = {"text", "photo", "noise"};

// One pixel of the content: C, M, Y, K and the object byte. 0 text strokes
// on white, 1 smooth gradients, 2 gradients under noise (every pixel an
// edge pixel: the worst case).
struct ContentPixel {
    // The defaults are blank paper: 255 means no ink and lower values mean more, so a text pixel
    // only has to lower the one channel it prints in.
    uint8_t c = 255, m = 255, y = 255, k = 255, object = 0x3F;
};
ContentPixel MakePixel(int content, int x, int y, std::mt19937& rng) {
    ContentPixel p;
    if (content == 0) {
        // Cells are 23 pixels by 29 lines, with a stem 3 wide and 20 tall and a one-line bar 14
        // wide at row 10. At x = 25, y = 5 the remainder 2 is inside the stem and 25 / 23 = 1
        // picks kind 1, so only C drops, to 20.
        if ((x % 23 < 3 && y % 29 < 20) || (y % 29 == 10 && x % 23 < 14)) {
            const int kind = (x / 23) % 3;
            p.c = kind == 1 ? 20 : 255;
            p.m = kind == 2 ? 30 : 255;
            p.k = kind == 0 ? 0 : 255;
            p.object = 0x3E;
        }
        return p;
    }
    // The mask makes each ramp wrap around: at y = 0, C reaches 255 at x = 2295 and falls back to
    // 0 at x = 2304, so even the smooth content has some hard steps.
    p.c = static_cast<uint8_t>((x / 9 + y) & 0xFF);
    p.m = static_cast<uint8_t>((x / 7 + 2 * y) & 0xFF);
    p.y = static_cast<uint8_t>(((x + y) / 11) & 0xFF);
    // Both forms keep K within 200 to 255. Only content 2 draws from the generator, K first and C
    // next, so the pixels depend on the order of the calls: both benchmarks seed with 5 and go row
    // by row to get identical content.
    p.k = content == 2 ? static_cast<uint8_t>(200 + rng() % 56) : static_cast<uint8_t>(200 + ((x + 3 * y) / 16) % 56);
    // The XOR touches only the low six bits, so the noise moves C by at most 63 and leaves its top
    // two bits to the gradient.
    if (content == 2) p.c = static_cast<uint8_t>(p.c ^ (rng() & 0x3F));
    p.object = 0x3B;
    return p;
}

// The edge tables at their defaults, with a table 3 that lists the
// patterns of six to ten set bits.
struct Tables {
    // The table index is itself the bit pattern: 0x3F has six set bits and is listed, 0x1F with
    // five and 0x7FF with eleven are not.
    IemTables tables;
    Tables() {
        SetDefaultIemTables(&tables);
        for (size_t n = 0; n < tables.table3.size(); ++n) {
            const int bits = std::popcount(static_cast<unsigned>(n));
            tables.table3[n] = bits >= 6 && bits <= 10 ? 1 : 0;
        }
    }
};

// The four planes lie back to back in one buffer, 317440 bytes each, so a single stride leads from
// one to the next. Objects have a buffer of their own.
struct PlanarBand {
    std::vector<uint8_t> planes;   // K, C, M, Y
    std::vector<uint8_t> objects;
    explicit PlanarBand(int content) : planes(4 * size_t{kWidth} * kLines), objects(size_t{kWidth} * kLines) {
        std::mt19937 rng(5);
        const size_t plane = size_t{kWidth} * kLines;
        for (int y = 0; y < kLines; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const ContentPixel p = MakePixel(content, x, y, rng);
                const size_t at = size_t{kWidth} * y + x;
                planes[at] = p.k;
                planes[plane + at] = p.c;
                planes[2 * plane + at] = p.m;
                planes[3 * plane + at] = p.y;
                objects[at] = p.object;
            }
        }
    }
};

// Object plane and method are template arguments, so each combination is compiled as its own loop
// without testing them per block. The planar view only points into the band, which has to stay
// alive during the call.
template <bool kObject, int kMethod>
void RunEdgeBand(const PlanarBand& band, const CIEMService& dither, int32_t patternOpt, int32_t trapping,
                 EdgeWindowStorage& storage) {
    ColorIemPlanarBand planar;
    planar.line0 = band.planes.data();
    planar.bytesPerLine = kWidth;
    planar.planeStride = int64_t{kWidth} * kLines;
    planar.width = kWidth;
    // This is the index of the last line, 63, not a count. The view starts at the first line of
    // the buffer, so no context lines lie around the band.
    planar.lastLine = kLines - 1;
    // The pointer has to agree with kObject, which also selects the step set and the sequence
    // below.
    planar.objectLine0 = kObject ? band.objects.data() : nullptr;
    HalftoneSettings settings;
    settings.edgeEnhance = 1;
    settings.patternOpt = patternOpt;
    settings.trapping = trapping;
    // The same options go into the band settings and into Init, so the fill and its settings are
    // made for the same method.
    const ColorIemFillOptions options{kMethod == 2, kMethod == 2 && patternOpt != 0, true};
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, nullptr, options);
    ColorIemLineFill fill;
    if (!fill.Init(planar, bandSettings, options, storage)) return;
    ColorIemBlockSequence<kObject, ColorIemOutput::kBiLevel, kMethod, SSE2ColorIemStepSet<kObject>> sequence(
        dither, 0, patternOpt);
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;
    // One small set of cells serves every block and is overwritten as the band proceeds, so the
    // figure carries no cost of writing a full output band.
    uint8_t cells[2][3][8] = {};
    Iem3OutputRows rows;
    for (int k = 0; k < 3; ++k) {
        rows.upper[k] = cells[0][k];
        rows.lower[k] = cells[1][k];
    }
    for (int32_t y = 0; y < kLines; ++y) {
        // The context is filled once per line, before the blocks of that line read it.
        fill.Fill(y, context);
        for (int32_t x = 0; x + kColorIemBlockPixels <= kWidth; x += kColorIemBlockPixels) {
            // The rework runs only for blocks where the first half returns true. No screening
            // happens between the halves; the barrier on the levels keeps the compiler from
            // dropping them as unread.
            if (sequence.BeforeScreening(context, x, block, arrays)) {
                benchmark::DoNotOptimize(arrays.levels);
                sequence.AfterScreening(context, block, rows);
            }
        }
    }
    benchmark::DoNotOptimize(cells);
}

// The leading space lets the result be appended directly to a label, and trapping 0 adds nothing.
std::string TrappingLabel(int32_t trapping) { return trapping == 0 ? "" : " trap " + std::to_string(trapping); }

// Arguments: content, method (1 to 3), object plane (0, 1), trapping (0 to 3).
void BM_SSE2ColourEdge(benchmark::State& state) {
    const int content = static_cast<int>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    const bool objects = state.range(2) != 0;
    const auto trapping = static_cast<int32_t>(state.range(3));
    const PlanarBand band(content);
    // The tables are declared ahead of the dither object pointed to them, so they are destroyed
    // after it. All of this setup stays outside the timed loop.
    Tables tables;
    CSSE2BiLevelColorDitherExObj dither;
    dither.PointTo(tables.tables);
    EdgeWindowStorage storage;
    const int32_t patternOpt = method == 2 ? 1 : 0;
    using Run = void (*)(const PlanarBand&, const CIEMService&, int32_t, int32_t, EdgeWindowStorage&);
    // The run-time arguments choose among six instantiations: objects = 1 and method = 3 give
    // kRuns[1][2], RunEdgeBand<true, 3>. Method 0 has no entry, so the arguments must start at 1.
    static constexpr Run kRuns[2][3] = {{RunEdgeBand<false, 1>, RunEdgeBand<false, 2>, RunEdgeBand<false, 3>},
                                        {RunEdgeBand<true, 1>, RunEdgeBand<true, 2>, RunEdgeBand<true, 3>}};
    for (auto _ : state) {
        kRuns[objects][method - 1](band, dither, patternOpt, trapping, storage);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kLines);
    state.SetLabel(std::string(kContentNames[content]) + (objects ? " Ex" : " No") + TrappingLabel(trapping));
}

// Arguments: content, method (0 screening only, 1 to 3), object plane,
// trapping.
void BM_ScalarColourBi(benchmark::State& state) {
    const int content = static_cast<int>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    const bool objects = state.range(2) != 0;
    const auto trapping = static_cast<int32_t>(state.range(3));
    // Method 3 writes two output pixels per input pixel in each direction, here 9920 by 128, so
    // the screens, the output buffer and the descriptor all use the output size.
    const bool doubled = method == 3;
    const int outWidth = doubled ? 2 * kWidth : kWidth;
    const int outLines = doubled ? 2 * kLines : kLines;
    // Five bytes per pixel: four of chunky CMYK, then the object plane behind all of them,
    // starting at byte 1269760.
    std::vector<uint8_t> input(size_t{kWidth} * kLines * 5);
    std::mt19937 rng(5);
    for (int y = 0; y < kLines; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const ContentPixel p = MakePixel(content, x, y, rng);
            uint8_t* px = &input[(size_t{kWidth} * y + x) * 4];
            px[0] = p.c;
            px[1] = p.m;
            px[2] = p.y;
            px[3] = p.k;
            input[size_t{kWidth} * kLines * 4 + size_t{kWidth} * y + x] = p.object;
        }
    }
    std::vector<std::unique_ptr<Screen16>> screens;
    ScreenSet set;
    for (int i = 0; i < kScreenCount; ++i) {
        // Each screen is a separate heap object because the set keeps addresses inside it. When
        // the vector grows it moves only the pointers, and those addresses stay valid.
        screens.push_back(std::make_unique<Screen16>(i, outWidth));
        set.screens[i] = &screens.back()->screen;
        set.columns[i] = screens.back()->columns.data();
    }
    set.objectPlane = objects ? input.data() + size_t{kWidth} * kLines * 4 : nullptr;
    Tables tables;
    EdgeWindowStorage windows;
    CBiLevelColorDitherExObj ex;
    CBiLevelColorDitherNoObj no;
    // The casts give both branches the common base type, so the reference binds to the chosen
    // object itself without a copy.
    CIEMService& dither = objects ? static_cast<CIEMService&>(ex) : static_cast<CIEMService&>(no);
    dither.PointTo(tables.tables);
    dither.windowStorage = &windows;
    // Four one-bit planes, lines rounded up to whole bytes: 4 * 64 * 620 = 158720 bytes, or 4 *
    // 128 * 1240 = 634880 when doubled.
    std::vector<uint8_t> output(size_t{4} * outLines * ((outWidth + 7) / 8), 0xFF);
    std::vector<uint8_t> tags(kLines, 4);
    BandSideRecord side{};
    BandDescriptor in{};
    in.format = kCmyk32Pe8;
    in.width = kWidth;
    in.lines = kLines;
    // The stride counts the chunky pixels only, while bufferSize below also includes the object
    // plane.
    in.bytesPerLine = 4 * kWidth;
    in.bufferSize = static_cast<int32_t>(input.size());
    in.data = input.data();
    in.lineTags = tags.data();
    BandDescriptor out{};
    out.format = kKcmy1x4;
    out.width = outWidth;
    out.lines = outLines;
    out.bytesPerLine = (outWidth + 7) / 8;
    out.bufferSize = static_cast<int32_t>(output.size());
    out.data = output.data();
    out.side = &side;
    HalftoneSettings settings{};
    settings.iemMethod = method;
    // Method 0 turns edge enhancement off, which gives the screening-only figure.
    settings.edgeEnhance = method == 0 ? 0 : 1;
    settings.patternOpt = method == 2 ? 1 : 0;
    settings.trapping = trapping;
    // The kernel must be of the same kind as the dither object and the object plane chosen above;
    // all three follow the same flag.
    const auto kernel = objects ? HalftoneColorBiEx : HalftoneColorBiNo;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kernel(&out, &in, &dither, &settings, &set));
        benchmark::ClobberMemory();
    }
    // Input pixels are counted even when the output is doubled, so the rates of all methods
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kWidth * kLines);
    state.SetLabel(std::string(kContentNames[content]) + (objects ? " Ex" : " No") + (doubled ? " double" : "") +
                   TrappingLabel(trapping));
}

// The trapping levels each method runs at: 1 to 3 in methods 1 and 3, 2
// and 3 (its trapping roads) in method 2, beside 0.
bool Measured(int method, int trapping) { return method != 2 || trapping != 1; }

// Eleven method and trapping pairs, three contents and two object settings make 66 runs.
void EdgeArguments(benchmark::internal::Benchmark* b) {
    for (int content = 0; content < 3; ++content) {
        for (int method = 1; method <= 3; ++method) {
            for (int trapping = 0; trapping <= 3; ++trapping) {
                if (!Measured(method, trapping)) continue;
                for (int objects = 0; objects < 2; ++objects) b->Args({content, method, objects, trapping});
            }
        }
    }
}
void ScalarArguments(benchmark::internal::Benchmark* b) {
    for (int content = 0; content < 3; ++content) {
        for (int method = 0; method <= 3; ++method) {
            // Screening alone is run without trapping, which adds one pair to the edge methods'
            // eleven and makes 72 runs.
            for (int trapping = 0; trapping <= (method == 0 ? 0 : 3); ++trapping) {
                if (!Measured(method, trapping)) continue;
                for (int objects = 0; objects < 2; ++objects) b->Args({content, method, objects, trapping});
            }
        }
    }
}
BENCHMARK(BM_SSE2ColourEdge)->Apply(EdgeArguments);
BENCHMARK(BM_ScalarColourBi)->Apply(ScalarArguments);

}  // namespace
}  // namespace tvra
