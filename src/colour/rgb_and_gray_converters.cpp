/*
 * Converts a band of page lines from RGB or gray to RGB or gray, or copies it line by line. A
 * kernel first checks the formats or tables it depends on and opens both bands as a pair; if that
 * fails it returns 0 with no pixel written. The gray kernels then hand a small pixel reader to one
 * of two shared loops, MapToGray or MapToGrayWithPlane, which look after the line tags and the
 * return value. Where a loop reads tags, a line tagged 0 on entry is passed over, and the tag left
 * behind can tell a later pass whether the line holds anything. The conversion state is only read,
 * and nothing is kept from one band to the next.
 */
#include "colour/rgb_and_gray_converters.h"

#include <algorithm>
#include <cstring>

#include "colour/colour_band.h"
#include "colour/pixel_layout.h"
#include "colour/tetrahedral_interpolation.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// Both bands opened, with the pixel layouts of both.
struct RgbPair {
    BandPair b;
    // The empty layouts are only start values; OpenRgbPair replaces them on success.
    RuntimeLayout in{PixelLayout{}}, out{PixelLayout{}};
};
// RuntimeInput serves the output band too, since only its table of byte positions is needed. The
// layouts are filled in last, so after false the caller must not use p.
bool OpenRgbPair(const BandDescriptor& inBand, const BandDescriptor& outBand, RgbPair& p) {
    const RuntimeInput in(inBand.format), out(outBand.format);
    if (!in.ok || !out.ok || !OpenBandPair(inBand, outBand, p.b)) return false;
    p.in = in.layout;
    p.out = out.layout;
    return true;
}

// How a gray kernel treats line tags and what it returns.
enum class Tags { kIgnored, kReadOnly, kWrittenOrZero, kZeroAfter };
// kAlways1 reports success once the bands are open, even if every line was passed over. kWritten
// reports 1 only when at least one pixel was stored.
enum class Result { kAlways1, kWritten };

// One body for the kernels that map one input pixel to one gray byte.
// `read(line, x, gray)` gives false for a pixel that stays unwritten.
template <Tags tags, Result result, class Read>
int32_t MapToGray(const BandPair& b, Read read) {
    // Leaves before the loop, so with no input lines the output tags keep their values as well.
    if (result == Result::kWritten && b.in.lines == 0) return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        // A line tagged 0 keeps both its pixels and its tag. With kIgnored the test stops at its
        // first half and the tag is never read.
        if (tags != Tags::kIgnored && TagOf(b.out, i) == 0) continue;
        const uint8_t* src = b.in.Line(i);
        uint8_t* dst = b.out.Line(i);
        bool lineWritten = false;
        for (int32_t x = 0; x < b.width; ++x) {
            uint8_t gray;
            // A refused pixel keeps the byte already in the output, so earlier content of the band
            // stays visible there.
            if (!read(src, x, gray)) continue;
            dst[x] = gray;
            lineWritten = true;
        }
        // A line whose pixels were all refused is closed with 0, so that a pass that respects tags
        // will skip it.
        if (tags == Tags::kWrittenOrZero) SetTag(b.out, i, lineWritten ? kTagEntered : 0);
        if (tags == Tags::kZeroAfter) SetTag(b.out, i, 0);
        written |= lineWritten;
    }
    return result == Result::kAlways1 ? 1 : written;
}

template <Tags tags, Result result, class Read>
int32_t MapToGray(const BandDescriptor& inBand, BandDescriptor& outBand, Read read) {
    // Failure to open gives 0 here even for the kAlways1 kernels.
    BandPair b;
    if (!OpenBandPair(inBand, outBand, b)) return 0;
    return MapToGray<tags, result>(b, read);
}

// Only the pixel size is tested, so any 8-bit format is accepted.
bool IsGray8Like(int32_t format) { return GetBitsPerPixel(format) == 8; }

// One body for the gray kernels with object or E plane: the byte goes to the
// output plane, its class picks the gray curve. `read(line, extraLine, x,
// gray, byte)` gives the pixel's gray and its object or E byte.
template <class Read, class Classify>
int32_t MapToGrayWithPlane(const BandPair& b, const ColorConversionState& state, Read read,
                           Classify classify) {
    // The curves of classes 0, 1 and 2 lie next to each other from kCurveGray on. All three must
    // be present, because the class is known only pixel by pixel.
    const ToneCurvePtr* curves = &state.curves[kCurveGray];
    if (!curves[0] || !curves[1] || !curves[2] || b.in.lines == 0) return 0;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        const uint8_t tag = TagOf(b.out, i);
        if (tag == 0) continue;
        const uint8_t* src = b.in.Line(i);
        // Stays null for input whose extra byte sits inside the pixel; the readers for such
        // formats ignore the argument. A reader that does use it depends on its caller having
        // checked the format.
        const uint8_t* srcExtra = b.in.extra != nullptr ? b.in.ExtraLine(i) : nullptr;
        uint8_t* dst = b.out.Line(i);
        uint8_t* dstExtra = b.out.ExtraLine(i);
        bool lineWritten = false;
        for (int32_t x = 0; x < b.width; ++x) {
            uint8_t gray, byte;
            read(src, srcExtra, x, gray, byte);
            // Stored before the class is tested, so the output plane gets the byte even where the
            // gray pixel is then left alone.
            dstExtra[x] = byte;
            const int cls = classify(byte);
            if (cls < 0) continue;
            // An E byte of 253 is class 1, so gray 100 becomes entry 100 of the second curve.
            dst[x] = (*curves[cls])[gray];
            lineWritten = true;
        }
        // The tag the line came with is kept rather than replaced by a fixed value, and drops to 0
        // when no pixel had a class.
        SetTag(b.out, i, lineWritten ? tag : 0);
        written |= lineWritten;
    }
    return written;
}

// The object types 0 to 2 are used directly as curve numbers; from 3 on the pixel's gray is not
// written.
int ObjectType(uint8_t object) { return object <= 2 ? object : -1; }

}  // namespace

// The whole byte must match. 62 gives -1 here, whereas EClass sets the top two bits first, reads
// it as 254 and gives class 0.
int GrayEClass(uint8_t e) {
    switch (e) {
        case 254: return 0;
        case 247: case 253: return 1;
        case 219: case 235: case 251: return 2;
        default: return -1;
    }
}

// White pixels are left unwritten and line tags are neither read nor set. The last colour and its
// result are remembered across pixels and lines, so a run of one colour is interpolated once.
int32_t RgbToRgbThroughLut(const BandDescriptor& inBand, BandDescriptor& outBand, const ColorConversionState& state) {
    const LutSlot& slot = state.luts[kLutRgbPreview];
    RgbPair p;
    // Three channels are required because the interpolation result goes into the three bytes of
    // `cached`.
    if (!slot.HasData() || slot.channels != 3 || !OpenRgbPair(inBand, outBand, p)) return 0;
    if (p.b.in.lines == 0) return 0;
    // The starting key is that of white, which is skipped before the comparison, so the initial
    // contents of `cached` are never taken for a real result.
    uint32_t cacheKey = 0xFFFFFF;
    uint8_t cached[3] = {255, 255, 255};
    int32_t written = 0;
    for (int32_t i = 0; i < p.b.lines; ++i) {
        const uint8_t* src = p.b.in.Line(i);
        uint8_t* dst = p.b.out.Line(i);
        for (int32_t x = 0; x < p.b.width; ++x, src += p.in.bytes, dst += p.out.bytes) {
            const uint8_t rgb[3] = {src[p.in.red], src[p.in.green], src[p.in.blue]};
            // The AND is 255 only if all three bytes are: 255, 255, 254 gives 254 and is
            // converted.
            if ((rgb[0] & rgb[1] & rgb[2]) == 255) continue;
            const uint32_t key = (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
            if (key != cacheKey) {
                InterpolateTetrahedral(slot, rgb, cached);
                cacheKey = key;
            }
            dst[p.out.red] = cached[0];
            dst[p.out.green] = cached[1];
            dst[p.out.blue] = cached[2];
            written = 1;
        }
    }
    return written;
}

namespace {
// Copies every pixel, white included, and returns 1 once the bands are open. Without WithExtra, a
// fourth byte in the output pixel keeps its old value.
template <bool WithExtra>
int32_t Reorder(const BandDescriptor& inBand, BandDescriptor& outBand) {
    RgbPair p;
    if (!OpenRgbPair(inBand, outBand, p)) return 0;
    // A negative position means that the layout has no extra byte, so there would be nothing to
    // read or no place to write.
    if (WithExtra && (p.in.extra < 0 || p.out.extra < 0)) return 0;
    for (int32_t i = 0; i < p.b.lines; ++i) {
        const uint8_t* src = p.b.in.Line(i);
        uint8_t* dst = p.b.out.Line(i);
        for (int32_t x = 0; x < p.b.width; ++x, src += p.in.bytes, dst += p.out.bytes) {
            dst[p.out.red] = src[p.in.red];
            dst[p.out.green] = src[p.in.green];
            dst[p.out.blue] = src[p.in.blue];
            if constexpr (WithExtra) dst[p.out.extra] = src[p.in.extra];
        }
    }
    return 1;
}
}  // namespace

int32_t ReorderRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&) {
    return Reorder<false>(in, out);
}

int32_t ReorderExtraRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&) {
    return Reorder<true>(in, out);
}

// Splits pixels with an E byte inside into three colour bytes and a separate plane. Entry tags are
// not consulted: each line is converted and its tag overwritten.
int32_t ExtraRgbToInternalRgb(const BandDescriptor& inBand, BandDescriptor& outBand, const ColorConversionState&) {
    const RuntimeInput input(inBand.format);
    BandPair b;
    if (!input.ok || input.layout.extra < 0 || outBand.format != 98 ||
        !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    const RuntimeLayout& l = input.layout;
    // Every coloured pixel is written, with or without a class for its E
    // byte, and so the band counts as converted when any pixel was.
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        const uint8_t* src = b.in.Line(i);
        uint8_t* dst = b.out.Line(i);
        uint8_t* plane = b.out.ExtraLine(i);
        uint8_t flags = 0;
        for (int32_t x = 0; x < b.width; ++x, src += l.bytes) {
            if ((src[l.red] & src[l.green] & src[l.blue]) == 255) continue;
            written = 1;
            dst[3 * x] = src[l.red];
            dst[3 * x + 1] = src[l.green];
            dst[3 * x + 2] = src[l.blue];
            const uint8_t e = src[l.extra];
            plane[x] = e;
            // A line with pixels of classes 0 and 2 collects 4 | 2 = 6 as its tag; one with class
            // 1 alone gets 1.
            static constexpr uint8_t kFlagOfClass[3] = {4, 1, 2};
            const int cls = EClass(e);
            if (cls >= 0) flags |= kFlagOfClass[cls];
        }
        SetTag(b.out, i, flags);
    }
    return written;
}

int32_t RgbToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    const RuntimeInput input(in.format);
    if (!input.ok || !IsGray8Like(out.format)) return 0;
    const RuntimeLayout l = input.layout;
    const ToneCurve& curve = state.Curve(kCurveGray);
    return MapToGray<Tags::kWrittenOrZero, Result::kWritten>(
        in, out, [&](const uint8_t* src, int32_t x, uint8_t& gray) {
            const uint8_t* p = src + x * l.bytes;
            // White bypasses the curve, so a curve that maps 255 to something darker does not tint
            // the empty page.
            if ((p[l.red] & p[l.green] & p[l.blue]) == 255) return false;
            // For 200, 100, 50 the luminance is (1000 + 900 + 100) >> 4 = 125, and entry 125 of
            // the curve is stored.
            gray = curve[Luminance(p[l.red], p[l.green], p[l.blue])];
            return true;
        });
}

// Stores the bare luminance, without a curve and without touching tags; white pixels stay
// unwritten.
int32_t RgbToInternalGray(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&) {
    const RuntimeInput input(in.format);
    if (!input.ok || !IsGray8Like(out.format)) return 0;
    const RuntimeLayout l = input.layout;
    return MapToGray<Tags::kIgnored, Result::kWritten>(
        in, out, [&](const uint8_t* src, int32_t x, uint8_t& gray) {
            const uint8_t* p = src + x * l.bytes;
            if ((p[l.red] & p[l.green] & p[l.blue]) == 255) return false;
            // The weights add up to 16, so the result is at most 255 and the cast loses nothing.
            gray = static_cast<uint8_t>(Luminance(p[l.red], p[l.green], p[l.blue]));
            return true;
        });
}

// White is not special here: every pixel of a line with a nonzero tag is written through the
// curve, and the tag stays as it was.
int32_t Gray8ToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (!IsGray8Like(in.format) || !IsGray8Like(out.format)) return 0;
    const ToneCurve& curve = state.Curve(kCurveGray);
    return MapToGray<Tags::kReadOnly, Result::kAlways1>(
        in, out, [&](const uint8_t* src, int32_t x, uint8_t& gray) {
            gray = curve[src[x]];
            return true;
        });
}

int32_t Gray8InvToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (!IsGray8Like(in.format) || !IsGray8Like(out.format)) return 0;
    const ToneCurve& curve = state.Curve(kCurveGray);
    return MapToGray<Tags::kReadOnly, Result::kAlways1>(
        in, out, [&](const uint8_t* src, int32_t x, uint8_t& gray) {
            // The inversion comes before the curve: byte 30 reads entry 225.
            gray = curve[255 - src[x]];
            return true;
        });
}

// Converted lines leave with tag 0, so a later pass that respects tags does not enter them again.
int32_t GrayE16ToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    if (in.format != kGrayE16 || !IsGray8Like(out.format)) return 0;
    const ToneCurve& curve = state.Curve(kCurveGray);
    return MapToGray<Tags::kZeroAfter, Result::kAlways1>(
        in, out, [&](const uint8_t* src, int32_t x, uint8_t& gray) {
            // Pixels are two bytes wide with gray first; the second byte is not used by this
            // kernel.
            gray = curve[src[2 * x]];
            return true;
        });
}

int32_t Gray8Po8ToGray8Po8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    BandPair b;
    if (in.format != kGray8Po8 || out.format != kGray8Po8 || !OpenBandPair(in, out, b)) return 0;
    return MapToGrayWithPlane(
        b, state,
        [](const uint8_t* src, const uint8_t* extra, int32_t x, uint8_t& gray, uint8_t& byte) {
            gray = src[x];
            byte = extra[x];
        },
        ObjectType);
}

// There is no white test, so a white pixel of object type 0 to 2 is written as entry 255 of its
// curve.
int32_t RgbObjectToGray8Po8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    const RuntimeInput input(in.format);
    BandPair b;
    if (!input.ok || input.layout.extra < 0 || out.format != kGray8Po8 || !OpenBandPair(in, out, b)) {
        return 0;
    }
    const RuntimeLayout l = input.layout;
    return MapToGrayWithPlane(
        b, state,
        [&](const uint8_t* src, const uint8_t*, int32_t x, uint8_t& gray, uint8_t& byte) {
            const uint8_t* p = src + x * l.bytes;
            gray = static_cast<uint8_t>(Luminance(p[l.red], p[l.green], p[l.blue]));
            byte = p[l.extra];
        },
        ObjectType);
}

int32_t Gray8Pe8ToGray8Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    BandPair b;
    if (in.format != kGray8Pe8 || out.format != kGray8Pe8 || !OpenBandPair(in, out, b)) return 0;
    return MapToGrayWithPlane(
        b, state,
        [](const uint8_t* src, const uint8_t* extra, int32_t x, uint8_t& gray, uint8_t& byte) {
            gray = src[x];
            byte = extra[x];
        },
        GrayEClass);
}

int32_t GrayE16ToGray8Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state) {
    BandPair b;
    if (in.format != kGrayE16 || out.format != kGray8Pe8 || !OpenBandPair(in, out, b)) return 0;
    return MapToGrayWithPlane(
        b, state,
        [](const uint8_t* src, const uint8_t*, int32_t x, uint8_t& gray, uint8_t& byte) {
            // Pixel 5 has its gray at byte 10 and its E byte at byte 11.
            gray = src[2 * x];
            byte = src[2 * x + 1];
        },
        GrayEClass);
}

// Formats are not compared and tags stay untouched; the caller must pair bands whose lines have
// the same meaning.
int32_t CopyBandLines(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&) {
    BandPair b;
    if (!OpenBandPair(in, out, b)) return 0;
    // The shorter of the two line lengths, so that neither band is read or written past its line.
    const int64_t bytes = std::min(b.in.bytesPerLine, b.out.bytesPerLine);
    for (int32_t i = 0; i < b.lines; ++i) std::memcpy(b.out.Line(i), b.in.Line(i), bytes);
    return 1;
}

// Inverts without any curve, and on every line, whatever its tag.
int32_t InvertBandLines(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&) {
    if (!IsGray8Like(in.format) || !IsGray8Like(out.format)) return 0;
    return MapToGray<Tags::kIgnored, Result::kAlways1>(
        in, out, [](const uint8_t* src, int32_t x, uint8_t& gray) {
            gray = static_cast<uint8_t>(255 - src[x]);
            return true;
        });
}

}  // namespace tvra
