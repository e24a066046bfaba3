// Scalar bi-level colour screening: megapixels per second of screening alone
// and of each edge-enhancement method at each trapping level, on text-like
// and photo-like CMYK bands with object plane, 4 inches and A4 (4960 pixels
// at 600 dpi) wide; the A4 bands also with pattern optimisation and remap.
// Then the object-plane screening to KCMY1X4, KCMY2X4 (1:1 and HalfHeight)
// and KCMY4X4 with the built-in screens, beside the bi-level screening
// without object plane on the same bands.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "halftone/setup/bordered_view.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftoning_service.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/tables/iem_tables.h"
#include "halftone/setup/kernel_entries.h"
#include "bi_level_screen_fixture.h"
#include "halftone/screens/prepared_screen.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int kNarrow = 2400;  // 4 inches at 600 dpi
constexpr int kA4 = 4960;      // A4 at 600 dpi
constexpr int kLines = 64;

// Holds everything one run needs. The descriptors, the screen set and dither point into the
// fixture's own members, so it has to be used where it was built: after a move those pointers
// would still refer to the old object.
struct Fixture {
    std::vector<uint8_t> input;  // colour data, then the object plane
    std::vector<uint8_t> tags = std::vector<uint8_t>(kLines, 4);
    std::vector<uint8_t> output;
    // Each screen is allocated on its own, so its address stays valid when the vector grows. The
    // set stores such addresses while screens are still being added.
    std::vector<std::unique_ptr<Screen16>> screens;
    ScreenSet set;
    IemTables tables;
    EdgeWindowStorage windows;  // kept across bands, as the service keeps it
    CBiLevelColorDitherExObj dither;
    BandSideRecord side{};
    BandDescriptor in{};
    BandDescriptor out{};

    // content: 0 text, 1 photo (smooth gradients), 2 noise (every pixel an
    // edge pixel: the worst case of the edge enhancement).
    Fixture(int content, int scale, int width) {
        const bool text = content == 0;
        // Scale 1 keeps the size and 3 doubles both directions, so an A4 band of 4960 x 64 becomes
        // 9920 x 128. With any other value only the width doubles.
        const int outWidth = scale == 1 ? width : 2 * width;
        const int outLines = scale == 3 ? 2 * kLines : kLines;
        // Five bytes per pixel: four of colour and one for the object plane. Pixels that the text
        // case skips keep 255 in both parts.
        input.assign(static_cast<size_t>(width) * kLines * 5, 255);
        std::mt19937 random(5);
        for (int y = 0; y < kLines; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &input[(static_cast<size_t>(y) * width + x) * 4];
                // The object plane starts after width * kLines * 4 bytes of colour and has one
                // byte per pixel, in the same line order.
                uint8_t& object = input[static_cast<size_t>(width) * kLines * 4 + y * width + x];
                if (text) {
                    // Strokes of black and coloured text on white.
                    const bool stroke = (x % 23 < 3 && y % 29 < 20) || (y % 29 == 10 && x % 23 < 14);
                    if (stroke) {
                        // The ink changes with every 23-pixel cell: the first cell is black, the
                        // next uses only the first channel, the third only the second.
                        const int kind = (x / 23) % 3;
                        p[0] = kind == 1 ? 20 : 255;
                        p[1] = kind == 2 ? 30 : 255;
                        p[3] = kind == 0 ? 0 : 255;
                        object = 0x01;
                    }
                } else {
                    p[0] = static_cast<uint8_t>((x / 9 + y) & 0xFF);
                    p[1] = static_cast<uint8_t>((x / 7 + 2 * y) & 0xFF);
                    p[2] = static_cast<uint8_t>(((x + y) / 11) & 0xFF);
                    p[3] = content == 2 ? static_cast<uint8_t>(200 + (random() % 56))
                                        : static_cast<uint8_t>(200 + ((x + 3 * y) / 16) % 56);
                    object = 0x02;
                }
            }
        }
        for (int i = 0; i < kScreenCount; ++i) {
            // The screen is built for the output width, because screening runs over output pixels,
            // which are twice as many per line when the output is doubled.
            screens.push_back(std::make_unique<Screen16>(i, outWidth));
            set.screens[i] = &screens.back()->screen;
            set.columns[i] = screens.back()->columns.data();
        }
        set.objectPlane = input.data() + static_cast<size_t>(width) * kLines * 4;
        // The tables are filled before dither receives them, so it gets finished contents
        // whichever way PointTo takes them.
        SetDefaultIemTables(&tables);
        dither.PointTo(tables);
        dither.windowStorage = &windows;
        // The division comes last, so the size is never below four planes of lines * bytesPerLine:
        // at A4 width 1:1 it is 158,944 bytes, where 4 * 64 * 620 = 158,720 are needed.
        output.assign(static_cast<size_t>(4) * outLines * (outWidth + 7) / 8, 0xFF);
        in.format = kCmyk32Pe8;
        in.width = width;
        in.lines = kLines;
        // The stride covers only the interleaved colour bytes; the object plane is reached through
        // set.objectPlane.
        in.bytesPerLine = 4 * width;
        in.bufferSize = static_cast<int32_t>(input.size());
        in.data = input.data();
        in.lineTags = tags.data();
        // One-bit output is the default. Benchmarks for other depths replace the format, the
        // stride and the buffer after construction.
        out.format = kKcmy1x4;
        out.width = outWidth;
        out.lines = outLines;
        out.bytesPerLine = (outWidth + 7) / 8;
        out.bufferSize = static_cast<int32_t>(output.size());
        out.data = output.data();
        out.side = &side;
    }
};

// Arguments: content (0 text, 1 photo, 2 noise), method (0 to 3), trapping
// (0 to 3), width, options (bit 0 pattern optimisation, bit 1 remap). Method
// 3 screens to doubled output.
void BM_ColourBiLevel(benchmark::State& state) {
    const int content = static_cast<int>(state.range(0));
    const int method = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(3));
    const int options = static_cast<int>(state.range(4));
    const int scale = method == 3 ? 3 : 1;
    Fixture f(content, scale, width);
    HalftoneSettings settings{};
    settings.iemMethod = method;
    settings.trapping = static_cast<int32_t>(state.range(2));
    // Method 0 switches edge enhancement off, which gives the time of screening alone as the base
    // for the other methods.
    settings.edgeEnhance = method == 0 ? 0 : 1;
    settings.patternOpt = options & 1;
    // The shift binds tighter than the mask, so options 2 means remap only and 3 means both.
    settings.remapEnable = options >> 1 & 1;
    // The output is not refilled between iterations, so the kernel call is the only work in the
    // loop.
    for (auto _ : state) {
        benchmark::DoNotOptimize(HalftoneColorBiEx(&f.out, &f.in, &f.dither, &settings, &f.set));
        benchmark::ClobberMemory();
    }
    // Items are input pixels. A doubled output writes four times as many pixels but counts the
    // same band, which keeps the methods comparable per input area.
    state.SetItemsProcessed(state.iterations() * width * kLines);
    static const char* const kContent[3] = {"text", "photo", "noise"};
    state.SetLabel(std::string(kContent[content]) + (scale == 3 ? " double" : " same"));
}

// Method 0 is registered once per content and width, since trapping is varied only with the edge
// methods. That is 1 + 3 * 4 = 13 cases, 78 over three contents and two widths, and the A4 options
// below add 15.
void Arguments(benchmark::internal::Benchmark* b) {
    for (const int bandWidth : {kNarrow, kA4}) {
        for (int content = 0; content < 3; ++content) {
            b->Args({content, 0, 0, bandWidth, 0});
            for (int method = 1; method <= 3; ++method) {
                for (int trapping = 0; trapping <= 3; ++trapping) {
                    b->Args({content, method, trapping, bandWidth, 0});
                }
            }
        }
    }
    // A4 with remap (every method) and pattern optimisation (method 2).
    for (int content = 0; content < 3; ++content) {
        // The last argument 2 sets only the remap bit; the two lines after it pass 3, which adds
        // pattern optimisation.
        for (int method = 1; method <= 3; ++method) b->Args({content, method, 2, kA4, 2});
        b->Args({content, 2, 0, kA4, 3});
        b->Args({content, 2, 2, kA4, 3});
    }
}
BENCHMARK(BM_ColourBiLevel)->Apply(Arguments);

// Doubled output without an edge method, the base against which method 3 of BM_ColourBiLevel can
// be read.
void BM_ColourBiLevelDoubleScreen(benchmark::State& state) {
    const int width = kA4;
    Fixture f(static_cast<int>(state.range(0)), 3, width);
    HalftoneSettings settings{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(HalftoneColorBiEx(&f.out, &f.in, &f.dither, &settings, &f.set));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * kLines);
}
BENCHMARK(BM_ColourBiLevelDoubleScreen)->Arg(0)->Arg(1)->Arg(2);

// Arguments: content (0 text, 1 photo), kernel (0 KCMY1X4 without object
// plane, 1 KCMY1X4, 2 KCMY2X4, 3 KCMY2X4 HalfHeight, 4 KCMY4X4, 5 KCMY2X4
// with level caps), A4 bands with the built-in screens of the depth.
void BM_ColourScreening(benchmark::State& state) {
    const int content = static_cast<int>(state.range(0));
    const int kernel = static_cast<int>(state.range(1));
    // Indexed by the kernel argument. Entries 2, 3 and 5 share a format and differ in the output
    // height or the level caps.
    static constexpr int32_t kFormats[6] = {kKcmy1x4, kKcmy1x4, kKcmy2x4, kKcmy2x4, kKcmy4x4, kKcmy2x4};
    const int32_t format = kFormats[kernel];
    Fixture f(content, 1, kA4);
    CHalftoningService service;
    for (int i = 0; i < kScreenCount; ++i) {
        BuildDefaultScreen(&service.screens[i], format, service.Layout());
        // Replaces the fixture's own screens with those of the service, so the service must live
        // as long as the set is used.
        f.set.screens[i] = &service.screens[i];
        f.set.columns[i] = service.GetColumnIndex(i, kA4);
    }
    // Only the declared format changes for kernel 0. The levels are the same, so the difference to
    // kernel 1 comes from the objects and not from the content.
    f.in.format = kernel == 0 ? kCmyk32 : kCmyk32Po8;
    f.out.format = format;
    f.out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(kA4, format));
    // Half height has 32 output lines for 64 input lines. It uses the same entry and format as
    // kernel 2, so this line count is what sets the two apart.
    f.out.lines = kernel == 3 ? kLines / 2 : kLines;
    // Lines and stride must be set before this. Resizing may move the buffer, so the data pointer
    // and the size are renewed right after it.
    f.output.assign(static_cast<size_t>(4) * f.out.lines * f.out.bytesPerLine, 0xFF);
    f.out.data = f.output.data();
    f.out.bufferSize = static_cast<int32_t>(f.output.size());
    uint8_t params[11] = {1, 0, 255, 255, 255, 1, 1, 0, 1, 1, 0};
    CMultiLevelColorDitherFourObj dither;
    dither.iemParams = params;
    HalftoneSettings settings{};
    // This is the only setting in which kernel 5 differs from kernel 2, so the gap between their
    // times is the cost of the level caps.
    settings.iemParam0 = kernel == 5 ? 1 : 0;
    // The entries share one signature, so a single loop can time them all. The pointer is chosen
    // beforehand, which keeps the choice out of the loop.
    const HalftoneKernelEntry entry = kernel == 0 ? &HalftoneColorBiNo
                                    : kernel == 1 ? &HalftoneColorBiScreen
                                                  : &HalftoneColorMultiScreen;
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry(&f.out, &f.in, &dither, &settings, &f.set));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kA4 * kLines);
    static const char* const kNames[6] = {"KCMY1X4 no objects", "KCMY1X4", "KCMY2X4", "KCMY2X4 half height",
                                          "KCMY4X4", "KCMY2X4 level caps"};
    state.SetLabel(std::string(content == 0 ? "text " : "photo ") + kNames[kernel]);
}
BENCHMARK(BM_ColourScreening)->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4, 5}});

// Arguments: content (0 text, 1 photo), mode (0 KCMY2X4, 1 KCMY2X4 half
// height, 2 KCMY2X4 doubled, 3 KCMY4X4), method (0 to 3; 3 doubled only),
// object plane (1) or not; A4 bands, edge level 1, trapping 2 from method 1.
void BM_ColourMultiLevel(benchmark::State& state) {
    const int content = static_cast<int>(state.range(0));
    const int mode = static_cast<int>(state.range(1));
    const int method = static_cast<int>(state.range(2));
    const bool objects = state.range(3) != 0;
    const int32_t format = mode == 3 ? kKcmy4x4 : kKcmy2x4;
    // The fixture's scale, outWidth and the output line count below all depend on mode 2 and must
    // agree, or the descriptor would not match the buffers and column indexes.
    Fixture f(content, mode == 2 ? 3 : 1, kA4);
    CHalftoningService service;
    const int32_t outWidth = mode == 2 ? 2 * kA4 : kA4;
    for (int i = 0; i < kScreenCount; ++i) {
        // Half height writes KCMY2X4 but takes its screens in one-bit depth, so the screen format
        // is not always the output format.
        BuildDefaultScreen(&service.screens[i], mode == 1 ? kBlack1 : format, service.Layout());
        f.set.screens[i] = &service.screens[i];
        f.set.columns[i] = service.GetColumnIndex(i, outWidth);
    }
    // The declared format and the entry chosen below both follow the objects flag; they must be
    // switched together.
    f.in.format = objects ? kCmyk32Pe8 : kCmyk32;
    f.out.format = format;
    f.out.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(outWidth, format));
    f.out.lines = mode == 1 ? kLines / 2 : mode == 2 ? 2 * kLines : kLines;
    // Four planes of the new geometry. The fixture's buffer was sized for one bit per pixel and
    // would be too small for the deeper formats.
    f.output.assign(static_cast<size_t>(4) * f.out.lines * f.out.bytesPerLine, 0xFF);
    f.out.data = f.output.data();
    f.out.bufferSize = static_cast<int32_t>(f.output.size());
    HalftoneSettings settings{};
    settings.iemMethod = method;
    settings.edgeEnhance = method == 0 ? 0 : 1;
    settings.trapping = method == 0 ? 0 : 2;
    const HalftoneKernelEntry entry = objects ? &HalftoneColorMultiEx : &HalftoneColorMultiNo;
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry(&f.out, &f.in, &f.dither, &settings, &f.set));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kA4 * kLines);
    static const char* const kModes[4] = {"KCMY2X4", "KCMY2X4 half height", "KCMY2X4 doubled", "KCMY4X4"};
    state.SetLabel(std::string(content == 0 ? "text " : "photo ") + kModes[mode] + " method " +
                   std::to_string(method) + (objects ? " objects" : ""));
}

void MultiLevelArguments(benchmark::internal::Benchmark* b) {
    for (int content = 0; content < 2; ++content) {
        for (int mode = 0; mode < 4; ++mode) {
            for (int method = 0; method <= 3; ++method) {
                // Method 0 passes in every mode. Otherwise method 3 goes only with mode 2, and
                // mode 2 only with method 3. This leaves 3 methods for each of three modes and 2
                // for the doubled one: 11 pairs, or 44 cases with both contents and both object
                // settings.
                if ((method == 3) != (mode == 2) && method != 0) continue;
                for (int objects = 0; objects < 2; ++objects) b->Args({content, mode, method, objects});
            }
        }
    }
}
BENCHMARK(BM_ColourMultiLevel)->Apply(MultiLevelArguments);

}  // namespace
}  // namespace tvra
