// Band conversion speed: RGB24 to CMYK32 and to KCMY8X4, gray to gray, on
// photo-like, graphics and white bands of A4 width at 600 dpi, in megapixels
// per second; LittleCMS 2 runs the same table through its optimised 8-bit
// path for comparison. Sharpening and smoothing (kinds 20 and 27) run beside
// their plain kinds (12 and 7) at both resolution classes, also on bands
// filled with skin tones; the raw CMYK source reads its lines from a file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "colour/builtin_colour_tables.h"
#include "colour/colour_conversion_state.h"
#include "colour/ibce_colour_map.h"
#include "colour/ibce_page_analysis.h"
#include "colour/image_processing_converters.h"
#include "colour/raw_source_converters.h"
#include "colour/rgb_and_gray_converters.h"
#include "colour/rgb_to_cmyk_converters.h"
#include "interface/conversion_options.h"
#include "interface/library_paths.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"
#include "interface/service_entries.h"

#ifdef TVRA_BENCH_WITH_LCMS
#include "lcms_reference.h"
#endif

namespace {

using namespace tvra;

constexpr int32_t kWidth = 4960;  // A4 at 600 dpi
// Lines converted per iteration. Report() counts kWidth x kLines pixels, so a benchmark that uses
// it must convert exactly one such band per iteration.
constexpr int32_t kLines = 64;

// The values index kContentNames, so the two lists must keep the same order.
enum Content { kPhoto, kGraphics, kWhite, kSkin };
const char* const kContentNames[] = {"photo", "graphics", "white", "skin"};

// Photo: smooth gradients with sensor-like noise, so neighbouring pixels
// rarely repeat. Graphics: flat fields of a few colours, text-like strokes.
// Skin: skin tones with noise, nearly every pixel smoothed.
std::vector<uint8_t> MakeRgb(Content content, int32_t lines = kLines) {
    // Everything starts at 255, which is the whole of the kWhite content: it has no branch below.
    // The fixed seed gives the same pixels in every run, so figures can be compared between runs.
    std::vector<uint8_t> rgb(3 * size_t(kWidth) * lines, 255);
    std::mt19937 rng(42);
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgb[3 * (size_t(y) * kWidth + x)];
            if (content == kPhoto) {
                const double t = x / double(kWidth);
                // The noise is -4 to 4 on each channel. Red stays within 24 to 232, so no photo
                // pixel is pure white and the photo content does not profit from any handling of
                // white.
                p[0] = uint8_t(std::clamp(128 + 100 * std::sin(6.0 * t + y * 0.05) + int(rng() % 9) - 4.0, 0.0, 254.0));
                p[1] = uint8_t(std::clamp(128 + 90 * std::cos(4.0 * t) + int(rng() % 9) - 4.0, 0.0, 254.0));
                p[2] = uint8_t(std::clamp(80 + 150 * t + int(rng() % 9) - 4.0, 0.0, 254.0));
            } else if (content == kGraphics) {
                static const uint8_t kColours[4][3] = {{255, 255, 255}, {200, 30, 30}, {0, 0, 0}, {30, 90, 200}};
                // Fields are 400 pixels wide and 16 lines high, and the colour steps by one both
                // across and down. At x = 400, y = 0 the field is 1, the red one; at x = 97 the
                // remainder 0 is below 3, so a black stroke, entry 2, replaces the field colour.
                const int field = ((x / 400) + (y / 16)) % 4;
                const uint8_t* c = kColours[(x % 97 < 3) ? 2 : field];
                p[0] = c[0], p[1] = c[1], p[2] = c[2];
            } else if (content == kSkin) {
                // Noise of -8 to 8 around (200, 150, 120) gives red 192 to 208, green 142 to 158
                // and blue 112 to 128.
                p[0] = uint8_t(200 + int(rng() % 17) - 8);
                p[1] = uint8_t(150 + int(rng() % 17) - 8);
                p[2] = uint8_t(120 + int(rng() % 17) - 8);
            }
        }
    }
    return rgb;
}

// Two conversion states with the same CMYK table, so that the gap between a plain and a "Curves"
// benchmark is down to the tone curves, plus one RGB band per content made ahead of the timing.
struct Fixture {
    ColorConversionState state;
    ColorConversionState shaped;  // the same table with curves that are not the identity
    std::map<Content, std::vector<uint8_t>> rgb;
    Fixture() {
        LutSlot& slot = state.luts[kLutCmykObject0];
        slot.Reset(4);
        slot.data = AllocateAlignedBytes(kCmykLutBytes);
        // The whole built-in table is copied, so it must not be larger than the kCmykLutBytes just
        // allocated.
        std::copy(DefaultCmykTable().begin(), DefaultCmykTable().end(), slot.data.get());
        for (int c = 0; c < 5; ++c) {
            state.curves[c] = std::make_unique<ToneCurve>();
            for (int i = 0; i < 256; ++i) (*state.curves[c])[i] = uint8_t(i);
        }
        LutSlot& shapedSlot = shaped.luts[kLutCmykObject0];
        shapedSlot.Reset(4);
        shapedSlot.data = AllocateAlignedBytes(kCmykLutBytes);
        std::copy(DefaultCmykTable().begin(), DefaultCmykTable().end(), shapedSlot.data.get());
        for (int c = 0; c < 4; ++c) {
            shaped.curves[c] = std::make_unique<ToneCurve>();
            // The exponents are 0.90, 0.95, 1.00 and 1.05, and the result is cut, not rounded.
            // Entry 128 becomes 137 in the first curve (137.1) and 123 in the fourth (123.7).
            for (int i = 0; i < 256; ++i) (*shaped.curves[c])[i] = uint8_t(255.0 * std::pow(i / 255.0, 0.9 + 0.05 * c));
        }
        for (Content c : {kPhoto, kGraphics, kWhite, kSkin}) rgb[c] = MakeRgb(c);
    }
};
// Built on the first call, then shared by the benchmarks of this program. It is not const: a
// change made through the reference, such as the mode set in BM_ImageProcessing, lasts into the
// benchmarks that run later.
Fixture& Shared() {
    static Fixture f;
    return f;
}

// The band only points into `buffer` and `tags`, so both must outlive it and must not be resized
// afterwards. A buffer that is too small grows, its new bytes set to 255, while one that is large
// enough keeps its content, which is how ready-made input pixels come in.
BandDescriptor MakeBand(int32_t format, std::vector<uint8_t>& buffer, std::vector<uint8_t>& tags) {
    BandDescriptor band{};
    band.format = format;
    band.width = kWidth;
    band.lines = kLines;
    band.bytesPerLine = int32_t(GetBytesPerLine(kWidth, format));
    band.bufferSize = int32_t(GetBandBufferSize(kLines, band.bytesPerLine, kWidth, format));
    if (buffer.size() < size_t(band.bufferSize)) buffer.resize(band.bufferSize, 255);
    band.data = buffer.data();
    tags.assign(kLines, 4);
    band.lineTags = tags.data();
    return band;
}

void Report(benchmark::State& st) {
    // One iteration is 4960 x 64 = 317440 pixels, or 0.317 megapixels. kIsRate makes the library
    // divide the total by the elapsed time.
    st.counters["MP/s"] = benchmark::Counter(double(kWidth) * kLines * st.iterations() / 1e6,
                                             benchmark::Counter::kIsRate);
}

// Converts one RGB24 band of `content` into a band of `outFormat` per
// iteration by `convert(in, out)`, every line tagged afresh.
template <class Convert>
void RunRgbBands(benchmark::State& st, int32_t outFormat, Content content, Convert&& convert) {
    std::vector<uint8_t> out, tags, inTags;
    BandDescriptor in = MakeBand(kRgb24, Shared().rgb[content], inTags);
    BandDescriptor band = MakeBand(outFormat, out, tags);
    // The band keeps a pointer to this record, so it has to live as long as the loop below.
    BandSideRecord side;
    band.side = &side;
    for (auto _ : st) {
        // Filling in place keeps the address that band.lineTags holds. The fill is timed too, but
        // it is only 64 bytes a band.
        std::fill(tags.begin(), tags.end(), 4);
        benchmark::DoNotOptimize(convert(in, band));
        benchmark::ClobberMemory();
    }
    Report(st);
}

void BM_RgbToCmyk(benchmark::State& st, ColourKernel kernel, int32_t outFormat, Content content,
                  bool shapedCurves) {
    // The state is picked once, outside the loop; it is const here, so the kernel cannot alter the
    // fixture.
    const ColorConversionState& state = shapedCurves ? Shared().shaped : Shared().state;
    RunRgbBands(st, outFormat, content, [&](BandDescriptor& in, BandDescriptor& out) {
        return kernel(in, out, state);
    });
}

void BM_GrayToGray(benchmark::State& st, Content content) {
    Fixture& f = Shared();
    std::vector<uint8_t> gray(size_t(kWidth) * kLines), out, tags, inTags;
    const std::vector<uint8_t>& rgb = f.rgb[content];
    // The gray pixels are computed before the loop, so Luminance is not part of the measured time.
    // MakeBand must come after this, because the band takes its pointer from `gray`.
    for (size_t i = 0; i < gray.size(); ++i) gray[i] = uint8_t(Luminance(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    BandDescriptor in = MakeBand(kGray8, gray, inTags);
    BandDescriptor band = MakeBand(kGray8, out, tags);
    for (auto _ : st) {
        benchmark::DoNotOptimize(Gray8ToGray8(in, band, f.state));
        benchmark::ClobberMemory();
    }
    Report(st);
}

// The colour stage as the band engine drives it: set up once for the pair,
// then one band per iteration through the service's band command, so that
// what the stage does per band besides converting is counted too.
void BM_StageBand(benchmark::State& st, int32_t outFormat, Content content) {
    const int32_t inFormat = kRgb24;
    // The context holds plain pointers to these locals, so slot, options and stage must stay in
    // scope until the release command has been sent.
    ServiceSlot slot;
    ServiceContext context;
    context.slot = &slot;
    ConversionOptions options;
    options.inputFormat = inFormat;
    options.outputFormat = outFormat;
    StageDescriptor stage;
    stage.pipelineInput = inFormat;
    stage.requestedFormat = outFormat;
    context.options = &options;
    context.stage = &stage;
    // The order is create, initialise, bands, release. If create does not return 1, initialise is
    // not sent. A stage can also accept the command and leave itself disabled, so `enabled` is
    // tested as well: timing a stage that takes no part would say nothing.
    if (ColorConversionService(kCommandCreate, nullptr, nullptr, &context) != 1 ||
        ColorConversionService(kCommandInitializeConversion, nullptr, nullptr, &context) == 0 || !stage.enabled) {
        st.SkipWithError("the colour stage did not set up");
        // The early return needs its own release, since the one at the end of the function is not
        // reached.
        ColorConversionService(kCommandRelease, nullptr, nullptr, &context);
        return;
    }
    RunRgbBands(st, outFormat, content, [&](BandDescriptor& in, BandDescriptor& out) {
        return ColorConversionService(kCommandProcessBand, &in, &out, &context);
    });
    ColorConversionService(kCommandRelease, nullptr, nullptr, &context);
}

// Kinds 20 and 12 (RGB24 to CMYK32), 27 and 7 (gray), on input bands that
// carry the context lines of the class.
constexpr int32_t kContextLines = 6;

// Unlike MakeBand this never grows the buffer, so the caller must supply 64 + 2 x 6 = 76 full
// lines. `data` points at the first context line, not at the first line to convert. Line tags and
// side record stay null.
BandDescriptor ContextBand(int32_t format, std::vector<uint8_t>& buffer) {
    BandDescriptor band{};
    band.format = format;
    band.width = kWidth;
    band.lines = kLines + 2 * kContextLines;
    band.bytesPerLine = int32_t(GetBytesPerLine(kWidth, format));
    band.bufferSize = int32_t(buffer.size());
    band.data = buffer.data();
    band.contextAbove = band.contextBelow = kContextLines;
    return band;
}

void BM_ImageProcessing(benchmark::State& st, BandContextKernel kernel, int32_t inFormat, int32_t outFormat,
                        Content content, int32_t resolutionClass) {
    Fixture& f = Shared();
    // The input has 76 lines but the output band only 64. Report() counts the 64, so the cost of
    // reading the context lines shows up as a lower rate.
    std::vector<uint8_t> input = MakeRgb(content, kLines + 2 * kContextLines);
    if (inFormat == kGray8) {
        // Gray input is derived from the same RGB pixels, one byte for three, so the gray and
        // colour kinds see the same picture.
        std::vector<uint8_t> gray(input.size() / 3);
        for (size_t i = 0; i < gray.size(); ++i) {
            gray[i] = uint8_t(Luminance(input[3 * i], input[3 * i + 1], input[3 * i + 2]));
        }
        input = std::move(gray);
    }
    const BandDescriptor in = ContextBand(inFormat, input);
    std::vector<uint8_t> out, tags;
    BandDescriptor band = MakeBand(outFormat, out, tags);
    BandSideRecord side;
    band.side = &side;
    // The shaped curves match the plain kind 12 runs, which also pass true for them, so the two
    // differ by the sharpening and not by the curves.
    ColorConversionState& state = f.shaped;
    state.rgbipMode = kRgbipSharpen;
    const ColourBandContext context{.resolutionClass = resolutionClass};
    for (auto _ : st) {
        std::fill(tags.begin(), tags.end(), 4);
        benchmark::DoNotOptimize(kernel(in, band, state, context));
        benchmark::ClobberMemory();
    }
    Report(st);
}

// The built-in CMYK table for the three object types.
void FillDefaultTables(ColorConversionState& state) {
    for (int t = 0; t < 3; ++t) {
        // The object type is added to the first slot's index, which needs the three CMYK slots to
        // be consecutive. Only tables are filled; the tone curves stay as the state was
        // constructed.
        LutSlot& s = state.luts[kLutCmykObject0 + t];
        s.Reset(4);
        s.data = AllocateAlignedBytes(kCmykLutBytes);
        std::copy(DefaultCmykTable().begin(), DefaultCmykTable().end(), s.data.get());
    }
}

// An A4 page image at step 16 (310 x 439) of the photo content, in RGB24
// or gray.
IbcePageImage PageImageOf(std::vector<uint8_t>& pixels, bool gray) {
    // 4960 / 16 is 310, and 7016 / 16 is 438.5, rounded up to 439. The returned image points into
    // `pixels`, which the caller must keep alive and unchanged in size.
    constexpr int32_t kImageWidth = 310, kImageLines = 439;
    const std::vector<uint8_t> photo = MakeRgb(kPhoto, kImageLines);
    const int bytes = gray ? 1 : 3;
    pixels.resize(size_t(kImageWidth) * kImageLines * bytes);
    for (int y = 0; y < kImageLines; ++y) {
        for (int x = 0; x < kImageWidth; ++x) {
            // Only the columns are thinned: the last one read is 309 x 16 = 4944, inside the line.
            // Downwards the 439 generated lines are used one after another, so no full-height page
            // has to be built.
            const uint8_t* p = &photo[3 * (size_t(y) * kWidth + x * 16)];
            uint8_t* q = &pixels[(size_t(y) * kImageWidth + x) * bytes];
            if (gray) {
                q[0] = uint8_t(Luminance(p[0], p[1], p[2]));
            } else {
                q[0] = p[0], q[1] = p[1], q[2] = p[2];
            }
        }
    }
    IbcePageImage image{};
    image.format = gray ? kGray8 : kRgb24;
    image.width = kImageWidth;
    image.lines = kImageLines;
    image.bytesPerLine = kImageWidth * bytes;
    image.data = pixels.data();
    return image;
}

// Contrast enhancement after the page analysis of an A4 photo page: kinds
// 22 (RGB24 to RGB24), 24 (RGB24 to CMYK32), 25 (BGRE32 of photo objects to
// CMYK32PE8) and 30 (gray).
void BM_Enhancement(benchmark::State& st, BandContextKernel kernel, int32_t inFormat, int32_t outFormat,
                    Content content, int32_t resolutionClass) {
    // A state of its own, not the shared one, because the page analysis works on it and its
    // results must not reach other benchmarks.
    ColorConversionState state;
    FillDefaultTables(state);
    state.rgbipMode = kRgbipIbce;
    std::vector<uint8_t> pagePixels;
    const IbcePageImage image = PageImageOf(pagePixels, inFormat == kGray8);
    // Class 3 is the one registered as "/300". The page image is 310 x 439 for both classes; only
    // the step passed to the analysis differs.
    const int32_t step = resolutionClass == 3 ? 8 : 16;
    // The analysis has to come before the first band, as the enhancement builds on it. It runs
    // once and outside the loop, so its cost does not show here; BM_PageAnalysis measures it
    // alone.
    if (inFormat == kGray8) {
        AnalyzeIbcePageGray(state, &image, step);
    } else {
        AnalyzeIbcePageColor(state, &image, step);
    }
    std::vector<uint8_t> rgb = MakeRgb(content, kLines + 2 * kContextLines);
    std::vector<uint8_t> input;
    if (inFormat == kGray8) {
        input.resize(rgb.size() / 3);
        for (size_t i = 0; i < input.size(); ++i) input[i] = uint8_t(Luminance(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    } else if (inFormat == kBgre32) {
        // Dividing before multiplying gives four bytes for each three-byte pixel.
        input.resize(rgb.size() / 3 * 4);
        for (size_t i = 0; i < rgb.size() / 3; ++i) {
            // The AND of the three channels is 255 only when each of them is 255: a pixel of 255,
            // 255, 254 gives 254 and is not white.
            const bool white = (rgb[3 * i] & rgb[3 * i + 1] & rgb[3 * i + 2]) == 255;
            // The channel order is reversed, with blue first. The fourth byte is 0xFF for white
            // pixels and 0xFE for the rest, so a photo band carries 0xFE throughout and a white
            // band 0xFF.
            input[4 * i] = rgb[3 * i + 2], input[4 * i + 1] = rgb[3 * i + 1], input[4 * i + 2] = rgb[3 * i];
            input[4 * i + 3] = white ? 0xFF : 0xFE;
        }
    } else {
        input = rgb;
    }
    const BandDescriptor in = ContextBand(inFormat, input);
    std::vector<uint8_t> out, tags;
    BandDescriptor band = MakeBand(outFormat, out, tags);
    BandSideRecord side;
    band.side = &side;
    // The page line is the same in every iteration, so each one repeats the same work. 1024 is a
    // multiple of both steps: 64 x 16 and 128 x 8.
    const ColourBandContext context{.pageLine = 1024, .resolutionClass = resolutionClass};
    for (auto _ : st) {
        std::fill(tags.begin(), tags.end(), 4);
        benchmark::DoNotOptimize(kernel(in, band, state, context));
        benchmark::ClobberMemory();
    }
    Report(st);
}

// The colour analysis and colour map of an A4 page image at step 16.
void BM_PageAnalysis(benchmark::State& st) {
    ColorConversionState state;
    FillDefaultTables(state);
    std::vector<uint8_t> pixels;
    const IbcePageImage image = PageImageOf(pixels, false);
    // Report() is not called, since no band is converted; the time per page is the result. The
    // state is reused, so each iteration analyses into what the one before left.
    for (auto _ : st) benchmark::DoNotOptimize(AnalyzeIbcePageColor(state, &image, 16));
}

// The raw CMYK source: every band opens the file, checks its size and reads
// its lines.
void BM_RawCmykSource(benchmark::State& st) {
    // Eight bands, 512 lines of 19840 bytes, or 10158080 bytes in the file. The size must agree
    // with the width and height set in `info`, as the source checks it.
    constexpr int32_t kFileLines = 8 * kLines;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tvra-bench-raw.cmyk";
    {
        // The enclosing block closes the stream, and so flushes it, before the first band is read.
        std::ofstream file(path, std::ios::binary);
        const std::vector<char> line(4 * size_t(kWidth), char(90));
        for (int y = 0; y < kFileLines; ++y) file.write(line.data(), std::streamsize(line.size()));
    }
    RawSourceInfo info{};
    info.width = kWidth;
    info.height = kFileLines;
    // snprintf cuts a path that does not fit and still ends it with a zero, so the array cannot be
    // overrun.
    std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
    BandDescriptor in{};
    // Only the format is set: the pixels come from the file named in `info`, so this band needs no
    // data.
    in.format = kCmyk32Direct;
    std::vector<uint8_t> out, tags;
    BandDescriptor band = MakeBand(kCmyk32, out, tags);
    int32_t pageLine = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(RawCmykToCmyk32(in, band, Shared().shaped, {.pageLine = pageLine, .rawSource = &info}));
        // Steps through 0, 64, and so on up to 448, then wraps to 0. The file height is a multiple
        // of kLines, so a band never reaches past the last line.
        pageLine = (pageLine + kLines) % kFileLines;
        benchmark::ClobberMemory();
    }
    Report(st);
    std::filesystem::remove(path);
}

#ifdef TVRA_BENCH_WITH_LCMS
void BM_LittleCms(benchmark::State& st, Content content) {
    Fixture& f = Shared();
    // Static, so LittleCMS builds its transform once for all contents and only Run is timed. It
    // takes the table of `state`, the one that goes with the identity curves.
    static const test::LcmsTableTransform transform(f.state.luts[kLutCmykObject0].data.get(), 4, true);
    std::vector<uint8_t> out(4 * size_t(kWidth) * kLines);
    for (auto _ : st) {
        transform.Run(f.rgb[content].data(), out.data(), size_t(kWidth) * kLines);
        benchmark::ClobberMemory();
    }
    Report(st);
}
#endif

// The part of a name before the slash is the converter, the part after it the content.
// RatioReporter looks up exactly these strings, so a renamed benchmark must be renamed there too.
void RegisterAll() {
    for (Content c : {kPhoto, kGraphics, kWhite}) {
        const std::string n = kContentNames[c];
        benchmark::RegisterBenchmark(("Rgb24ToCmyk32/" + n).c_str(), BM_RgbToCmyk, &Rgb24ToCmyk32Fast, kCmyk32, c, false);
        benchmark::RegisterBenchmark(("Rgb24ToCmyk32Curves/" + n).c_str(), BM_RgbToCmyk, &Rgb24ToCmyk32Fast, kCmyk32, c, true);
        benchmark::RegisterBenchmark(("Rgb24ToKcmy8x4/" + n).c_str(), BM_RgbToCmyk, &Rgb24ToKcmy8x4Fast, kKcmy8x4, c, false);
        benchmark::RegisterBenchmark(("Rgb24ToKcmy8x4Curves/" + n).c_str(), BM_RgbToCmyk, &Rgb24ToKcmy8x4Fast, kKcmy8x4, c, true);
        benchmark::RegisterBenchmark(("Rgb24ToCmyk32Generic/" + n).c_str(), BM_RgbToCmyk, &RgbToCmyk32, kCmyk32, c, true);
        benchmark::RegisterBenchmark(("Gray8ToGray8/" + n).c_str(), BM_GrayToGray, c);
        benchmark::RegisterBenchmark(("StageRgb24ToCmyk32/" + n).c_str(), BM_StageBand, kCmyk32, c);
        benchmark::RegisterBenchmark(("StageRgb24ToKcmy8x4/" + n).c_str(), BM_StageBand, kKcmy8x4, c);
#ifdef TVRA_BENCH_WITH_LCMS
        benchmark::RegisterBenchmark(("LittleCms/" + n).c_str(), BM_LittleCms, c);
#endif
    }
    for (Content c : {kPhoto, kSkin, kGraphics, kWhite}) {
        for (int32_t resolutionClass : {1, 3}) {
            const std::string n = std::string(kContentNames[c]) + (resolutionClass == 1 ? "/600" : "/300");
            benchmark::RegisterBenchmark(("Kind20Rgb24ToCmyk32/" + n).c_str(), BM_ImageProcessing,
                                         &EnhanceRgb24ToCmyk32Fast, kRgb24, kCmyk32, c, resolutionClass);
            benchmark::RegisterBenchmark(("Kind27SharpenGray8/" + n).c_str(), BM_ImageProcessing, &SharpenGray8,
                                         kGray8, kGray8, c, resolutionClass);
        }
        const std::string n = kContentNames[c];
        // Stands outside the inner loop because the plain kind takes no resolution class. One run
        // per content is the yardstick for both kind 20 figures.
        benchmark::RegisterBenchmark(("Kind12Rgb24ToCmyk32/" + n).c_str(), BM_RgbToCmyk, &Rgb24ToCmyk32Fast, kCmyk32, c, true);
    }
    for (Content c : {kPhoto, kSkin, kGraphics, kWhite}) {
        for (int32_t resolutionClass : {1, 3}) {
            const std::string n = std::string(kContentNames[c]) + (resolutionClass == 1 ? "/600" : "/300");
            benchmark::RegisterBenchmark(("Kind22Rgb24ToRgb24/" + n).c_str(), BM_Enhancement, &EnhanceRgbToRgb, kRgb24,
                                         kRgb24, c, resolutionClass);
            benchmark::RegisterBenchmark(("Kind24Rgb24ToCmyk32/" + n).c_str(), BM_Enhancement,
                                         &EnhanceRgb24ToCmyk32Fast, kRgb24, kCmyk32, c, resolutionClass);
            benchmark::RegisterBenchmark(("Kind25Bgre32ToCmyk32Pe8/" + n).c_str(), BM_Enhancement,
                                         &EnhanceBgre32ToCmyk32Pe8Fast, kBgre32, kCmyk32Pe8, c, resolutionClass);
            benchmark::RegisterBenchmark(("Kind30Gray8/" + n).c_str(), BM_Enhancement, &EnhanceGrayIbce8, kGray8,
                                         kGray8, c, resolutionClass);
        }
    }
    benchmark::RegisterBenchmark("PageAnalysisAndColourMapA4", BM_PageAnalysis)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("RawCmykSourceToCmyk32", BM_RawCmykSource);
}

// Prints the ratio of the fast converter to LittleCMS per content.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The base class prints the usual table first; what follows only collects rates for
    // Finalize().
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the medians stand for the runs.
            std::string name = run.benchmark_name();
            // The benchmark_name() of an aggregate ends in "_median", which would never match in
            // Finalize(). run_name has no such suffix, so the median is stored under the plain
            // name. Mean, deviation and other aggregates are skipped.
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                name = run.run_name.str();
            }
            // Benchmarks without this counter, such as the page analysis, are passed over. The
            // value is already per second when the reporter gets it.
            const auto it = run.counters.find("MP/s");
            if (it != run.counters.end()) rates_[name] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* content : kContentNames) {
            for (const char* ours : {"Rgb24ToCmyk32", "Rgb24ToCmyk32Curves", "Rgb24ToKcmy8x4Curves"}) {
                const auto rate = rates_.find(std::string(ours) + "/" + content);
                const auto lcms = rates_.find(std::string("LittleCms/") + content);
                // A pair missing either side prints nothing. That covers a build without
                // LittleCMS, a filter that left one out, and the skin content, which is not
                // registered for these names. At 300 against 100 MP/s the line reads 3.00x.
                if (rate != rates_.end() && lcms != rates_.end() && lcms->second > 0) {
                    std::printf("%s / LittleCMS on %s: %.2fx\n", ours, content, rate->second / lcms->second);
                }
            }
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    // Registration must come before the run, which only knows the benchmarks registered by then.
    // The program has a main of its own to pass in the reporter that adds the ratios.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
