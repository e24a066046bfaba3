/*
 * Turns bands of RGB pixels into C, M, Y and marker dots, with one template body for chunky and
 * planar outputs and for each kind of side plane. The public functions check the output format and
 * pick line type and side plane, RunDotCode checks input layout, table and bands, and DotCodeBand
 * converts the pixels. In the output bytes 0 is full ink and 255 none. A white pixel writes no
 * colorants of its own, so the output band keeps what it held there. The result is 1 once
 * something was printed, else 0.
 */
#include "colour/dotcode_converters.h"

#include "colour/cmyk_line.h"
#include "colour/colour_band.h"
#include "colour/pixel_layout.h"
#include "colour/tetrahedral_interpolation.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr uint32_t kWhiteCmy = 0xFFFFFF;
constexpr uint8_t kMarkerRed = 1, kMarkerGreen = 3, kMarkerBlue = 2;
// Used as a mask: 0xC5 & 0xC0 gives 0xC0, while 0xBF & 0xC0 gives 0x80 and so counts as below.
constexpr uint8_t kForcedKBelow = 0xC0;

// What goes to the output's object or E plane besides the colorants.
enum class SidePlane {
    kNone,
    kObject,      // the pixel's object byte
    kZeroObject,  // 0, for inputs without an object byte
    kExtra,       // the pixel's E byte, and black's colorants under E below 0xC0
};

// C, M, Y after their curves, packed from the lowest byte up.
struct CmyCurves {
    const ToneCurve& c;
    const ToneCurve& m;
    const ToneCurve& y;
    explicit CmyCurves(const ColorConversionState& state)
        : c(state.Curve(kCurveCyan)), m(state.Curve(kCurveMagenta)), y(state.Curve(kCurveYellow)) {}
    uint32_t operator()(const uint8_t* cmy) const {
        return uint32_t{c[cmy[0]]} | uint32_t{m[cmy[1]]} << 8 | uint32_t{y[cmy[2]]} << 16;
    }
};

template <class Line, SidePlane Plane>
int32_t DotCodeBand(const BandPair& b, const RuntimeLayout& layoutRef, const LutSlot& table,
                    const ColorConversionState& state) {
    const RuntimeLayout layout = layoutRef;
    const CmyCurves curves(state);
    const uint32_t blackCmy = curves(table.data.get());  // node (0, 0, 0)
    // White pixels leave the loop before the cache is asked, so the initial key 0xFFFFFF can never
    // give a false hit.
    uint32_t cachedRgb = 0xFFFFFF, cachedCmy = kWhiteCmy;
    // Set outside the loop over lines, so a marker at the start of a line takes the value left by
    // the line before.
    uint32_t lastWritten = kWhiteCmy;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        const uint8_t* src = b.in.Line(i);
        const Line dst(b.out, i);
        uint8_t* const plane = Plane != SidePlane::kNone ? b.out.ExtraLine(i) : nullptr;
        for (int32_t x = 0; x < b.width; ++x, src += layout.bytes) {
            if constexpr (Plane == SidePlane::kObject) plane[x] = src[layout.extra];
            if constexpr (Plane == SidePlane::kZeroObject) plane[x] = 0;
            if constexpr (Plane == SidePlane::kExtra) {
                const uint8_t e = src[layout.extra];
                plane[x] = e;
                // Black's colorants go in first, and a pixel that is not white then overwrites
                // them with its own, so they remain only under white. lastWritten is not touched,
                // so a marker does not pick them up.
                if ((e & kForcedKBelow) != kForcedKBelow) {
                    dst.PutCmy(x, blackCmy);
                    written = 1;
                }
            }
            const uint8_t rgb[3] = {src[layout.red], src[layout.green], src[layout.blue]};
            // The AND is 255 only when all three bytes are. White also resets lastWritten, so a
            // marker right after it prints K without C, M and Y.
            if ((rgb[0] & rgb[1] & rgb[2]) == 255) {
                lastWritten = kWhiteCmy;
                continue;
            }
            written = 1;
            // lastWritten stays as it is, so several markers in a row share one background.
            if (rgb[0] == kMarkerRed && rgb[1] == kMarkerGreen && rgb[2] == kMarkerBlue) {
                dst.PutCmy(x, lastWritten);
                dst.PutK(x, 0);
                continue;
            }
            const uint32_t key = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
            if (key != cachedRgb) {
                uint8_t cmyk[4];
                // The fourth byte of the result is dropped: K is written only for markers.
                InterpolateTetrahedral(table, rgb, cmyk);
                cachedCmy = curves(cmyk);
                cachedRgb = key;
            }
            dst.PutCmy(x, cachedCmy);
            lastWritten = cachedCmy;
        }
    }
    return written;
}

// The band pair and layout when the bands fit and the table is there; then
// the body for the side plane.
template <class Line, SidePlane Plane>
int32_t RunDotCode(const BandDescriptor& inBand, BandDescriptor& outBand, const ColorConversionState& state) {
    BandPair b;
    const RuntimeInput input(inBand.format);
    const LutSlot& table = state.luts[kLutCmykObject0];
    if (!input.ok || !table.HasData() || table.channels != 4 || !OpenBandPair(inBand, outBand, b)) return 0;
    if constexpr (Plane == SidePlane::kObject || Plane == SidePlane::kExtra) {
        // The loop uses extra as an offset into the pixel, so a layout without that byte has to be
        // refused here.
        if (input.layout.extra < 0) return 0;
    }
    return DotCodeBand<Line, Plane>(b, input.layout, table, state);
}

}  // namespace

int32_t DotCodeToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (out.format == kCmyk32) return RunDotCode<ChunkyLine, SidePlane::kNone>(in, out, state);
    if (out.format != kCmyk32Po8) return 0;
    PixelLayout layout;
    // A known layout without an object byte gets the zero plane. A format whose layout is not
    // found goes on to the kObject path, where RunDotCode's checks decide.
    if (GetPixelLayout(in.format, layout) != 0 && layout.extraIndex < 0) {
        return RunDotCode<ChunkyLine, SidePlane::kZeroObject>(in, out, state);
    }
    return RunDotCode<ChunkyLine, SidePlane::kObject>(in, out, state);
}

int32_t DotCodeToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (out.format != kKcmy8x4) return 0;
    return RunDotCode<PlanarLine, SidePlane::kNone>(in, out, state);
}

int32_t DotCodeExtraToCmyk32Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (out.format != kCmyk32Pe8) return 0;
    return RunDotCode<ChunkyLine, SidePlane::kExtra>(in, out, state);
}

int32_t DotCodeExtraToKcmy8x4Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (out.format != kKcmy8x4Pe8) return 0;
    return RunDotCode<PlanarLine, SidePlane::kExtra>(in, out, state);
}

ColourKernel SelectDotCodeKernel(int32_t in, int32_t out) {
    const bool rgb = in >= 20 && in <= 29;
    const bool extra = in >= 85 && in <= 88;
    switch (out) {
        case kCmyk32:
        case kCmyk32Po8:
            return rgb ? &DotCodeToCmyk32 : nullptr;
        case kKcmy8x4:
            return in == 20 || in == 21 || in == 23 || in == 25 || in == 27 || in == 29 ? &DotCodeToKcmy8x4
                                                                                       : nullptr;
        case kKcmy8x4Pe8:
            return extra ? &DotCodeExtraToKcmy8x4Pe8 : nullptr;
        case kCmyk32Pe8:
            return extra ? &DotCodeExtraToCmyk32Pe8 : nullptr;
        default:
            return nullptr;
    }
}

}  // namespace tvra
