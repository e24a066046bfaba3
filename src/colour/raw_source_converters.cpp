/*
 * Fills an output band from a headerless image file; the input band supplies only its format and
 * its count of context lines. RawToOutput is the shared body: it checks the formats, opens the
 * file, then seeks, reads and pads each line and passes it to the Map of the output type, which
 * applies the tone curves. Each call opens the file anew and closes it on return, so calls share
 * no file position. A result of 0 means the band was refused, 1 that it was processed.
 */
#include "colour/raw_source_converters.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <sys/types.h>

#include "colour/colour_band.h"
#include "interface/library_paths.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using RawFile = std::unique_ptr<std::FILE, FileCloser>;

// How each kind of output takes the bytes of one line: gray and chunky
// CMYK are read into the output line and mapped in place; planar KCMY is
// read into a line buffer and spread over the planes.
template <int32_t SourceFormat, int32_t Format, int32_t Bytes, bool TagsLines, bool LineBuffer>
struct RawOutput {
    static constexpr int32_t kSourceFormat = SourceFormat, kFormat = Format, kBytes = Bytes;
    static constexpr bool kTagsLines = TagsLines;
    static constexpr bool kLineBuffer = LineBuffer;
};
struct GrayOutput : RawOutput<kGray8Direct, kGray8, 1, false, false> {
    static void Map(const ColourBand& out, int32_t line, const uint8_t*, int64_t pixels,
                    const ColorConversionState& state) {
        const ToneCurve& gray = state.Curve(kCurveGray);
        uint8_t* p = out.Line(line);
        for (int64_t x = 0; x < pixels; ++x) p[x] = gray[p[x]];
    }
};
struct ChunkyCmykOutput : RawOutput<kCmyk32Direct, kCmyk32, 4, true, false> {
    static void Map(const ColourBand& out, int32_t line, const uint8_t*, int64_t pixels,
                    const ColorConversionState& state) {
        const ToneCurve* curves[4] = {&state.Curve(kCurveCyan), &state.Curve(kCurveMagenta),
                                      &state.Curve(kCurveYellow), &state.Curve(kCurveBlack)};
        uint8_t* p = out.Line(line);
        // The low two bits of the byte index pick the channel: byte 6 is channel 2 of pixel 1 and
        // goes through the yellow curve.
        for (int64_t i = 0; i < 4 * pixels; ++i) p[i] = (*curves[i & 3])[p[i]];
    }
};
struct PlanarCmykOutput : RawOutput<kCmyk32Direct, kKcmy8x4, 4, true, true> {
    static void Map(const ColourBand& out, int32_t line, const uint8_t* cmyk, int64_t pixels,
                    const ColorConversionState& state) {
        const ToneCurve& c = state.Curve(kCurveCyan);
        const ToneCurve& m = state.Curve(kCurveMagenta);
        const ToneCurve& y = state.Curve(kCurveYellow);
        const ToneCurve& k = state.Curve(kCurveBlack);
        uint8_t* planes[4] = {out.PlaneLine(0, line), out.PlaneLine(1, line), out.PlaneLine(2, line),
                              out.PlaneLine(3, line)};
        // The file holds C, M, Y, K but the planes run K, C, M, Y, so source byte 3 goes to plane
        // 0 and bytes 0 to 2 move up one plane.
        for (int64_t x = 0; x < pixels; ++x) {
            planes[0][x] = k[cmyk[4 * x + 3]];
            planes[1][x] = c[cmyk[4 * x]];
            planes[2][x] = m[cmyk[4 * x + 1]];
            planes[3][x] = y[cmyk[4 * x + 2]];
        }
    }
};

// The file of the description when it holds exactly the described image.
RawFile OpenRawFile(const RawSourceInfo& info, int32_t bytesPerPixel) {
    if (info.width < 1 || info.height < 1) return nullptr;
    RawFile file(std::fopen(info.path, "rb"));
    if (!file || fseeko(file.get(), 0, SEEK_END) != 0) return nullptr;
    // Widening the first factor keeps the product in 64 bits: 30000 x 40000 pixels of 4 bytes are
    // 4.8 billion. A file longer or shorter than this is refused, as the size is the only check on
    // the description.
    const int64_t expected = int64_t{info.width} * info.height * bytesPerPixel;
    if (static_cast<int64_t>(ftello(file.get())) != expected) return nullptr;
    return file;
}

template <class Output>
int32_t RawToOutput(const BandDescriptor& in, BandDescriptor& outBand, const ColorConversionState& state,
                    const ColourBandContext& context) {
    if (context.rawSource == nullptr || outBand.format != Output::kFormat || in.format != Output::kSourceFormat) {
        return 0;
    }
    const RawSourceInfo& info = *context.rawSource;
    const RawFile file = OpenRawFile(info, Output::kBytes);
    if (!file) return 0;
    // Tested after the file, so even an empty band reports 0 when the file is absent or has the
    // wrong size.
    if (outBand.lines == 0) return 1;
    const std::optional<ColourBand> out = OpenColourBand(&outBand);
    if (!out) return 0;
    // The narrower of image and band limits the copy; a wider band keeps its bytes to the right of
    // the image.
    const int64_t pixels = std::min(info.width, out->width);
    const int64_t lineBytes = pixels * Output::kBytes;
    std::unique_ptr<uint8_t[]> buffer;
    if constexpr (Output::kLineBuffer) {
        // A failed allocation becomes a 0 result instead of an exception.
        buffer.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<int64_t>(lineBytes, 1))]);
        if (!buffer) return 0;
    }
    for (int32_t i = 0; i < out->lines; ++i) {
        // Tagged before the range test, so lines outside the image carry the tag too.
        if constexpr (Output::kTagsLines) SetTag(*out, i, kTagEntered);
        const int64_t line = int64_t{context.pageLine} - in.contextAbove + i;
        if (line < 0 || line >= info.height) continue;
        uint8_t* target = Output::kLineBuffer ? buffer.get() : out->Line(i);
        size_t read = 0;
        // The offset uses the full image width, not the clipped one, or rows would drift in a
        // narrower band. A failed seek leaves read at 0, which is handled like an empty read, and
        // the call still returns 1.
        if (fseeko(file.get(), static_cast<off_t>(line * info.width * Output::kBytes), SEEK_SET) == 0) {
            read = std::fread(target, 1, static_cast<size_t>(lineBytes), file.get());
        }
        // Pixels a short read did not complete stay without colorant.
        const int64_t pixelsRead = static_cast<int64_t>(read) / Output::kBytes;
        // The division drops a partial pixel: 10 bytes of CMYK make 2 pixels, and the fill starts
        // at byte 8, over the 2 stray bytes. Map gets only the complete pixels, so the fill value
        // does not pass through a curve.
        std::fill(target + pixelsRead * Output::kBytes, target + lineBytes, uint8_t{255});
        Output::Map(*out, i, target, pixelsRead, state);
    }
    return 1;
}

}  // namespace

int32_t RawGrayToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                       const ColourBandContext& context) {
    return RawToOutput<GrayOutput>(in, out, state, context);
}

int32_t RawCmykToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context) {
    return RawToOutput<ChunkyCmykOutput>(in, out, state, context);
}

int32_t RawCmykToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                         const ColourBandContext& context) {
    return RawToOutput<PlanarCmykOutput>(in, out, state, context);
}

// These pairs must match the constants of the output types, since RawToOutput tests both formats
// again and returns 0 on a mismatch.
BandContextKernel SelectRawSourceKernel(int32_t in, int32_t out) {
    if (in == kGray8Direct && out == kGray8) return &RawGrayToGray8;
    if (in == kCmyk32Direct && out == kCmyk32) return &RawCmykToCmyk32;
    if (in == kCmyk32Direct && out == kKcmy8x4) return &RawCmykToKcmy8x4;
    return nullptr;
}

}  // namespace tvra
