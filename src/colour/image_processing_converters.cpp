/*
 * Filters a band of gray or RGB pixels, tone-maps it where the page asks for that, and writes it
 * as gray, RGB or CMYK. SelectImageProcessingKernel picks a kernel for a kind and a format pair;
 * the kernel settles the pixel layout, the windows and the destination, and RunFilters opens the
 * view and enters FilterBand, the loop they share. There a pixel is read, skipped when blank,
 * smoothed or sharpened, mapped and handed to the destination. The windows read source lines, not
 * results. A kernel returns 1 when it wrote a pixel and 0 otherwise.
 */
#include "colour/image_processing_converters.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "colour/cmyk_line.h"
#include "colour/cmyk_table_cache.h"
#include "colour/colour_band.h"
#include "colour/ibce_tone_mapping.h"
#include "colour/tetrahedral_interpolation.h"
#include "colour/pixel_layout.h"
#include "colour/rgb_to_cmyk_converters.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

constexpr int32_t kClass600 = 1;
constexpr int32_t kClass300 = 3;
// The 7 x 7 smoothing grid is the largest window. Add relies on this bound, so a window with more
// points needs a larger value here.
constexpr int kMaxPoints = 49;

// Sample points of a window around a pixel (a point entered twice weighs
// twice), with the rounding and shift of its sum, and how far it reaches.
struct Window {
    int count = 0;
    int dy[kMaxPoints] = {};
    int dx[kMaxPoints] = {};
    int32_t rounding = 0, shift = 0, reach = 0;

    // Offsets count lines and pixels from the centre; FilterBand turns them into pointers once per
    // line.
    void Add(int y, int x) {
        dy[count] = y;
        dx[count] = x;
        ++count;
    }
};

// Centre 4/8 and the four diagonal neighbours 1/8 at 300 dpi; at 600 dpi
// centre 12/32, the diagonal neighbours 2/32 and the rest of the 4 x 4 grid
// around the centre (centre row and column left out) 1/32.
Window SmallSharpeningWindow(int32_t resolutionClass) {
    Window w;
    // At 600 dpi the 4 x 4 grid below enters these four a second time, which gives them their
    // weight of 2.
    for (int y : {-1, 1}) {
        for (int x : {-1, 1}) w.Add(y, x);
    }
    if (resolutionClass == kClass300) {
        // Four entries of the centre and four neighbours make 8 points, which the shift of 3
        // divides by.
        for (int i = 0; i < 4; ++i) w.Add(0, 0);
        w.rounding = 4, w.shift = 3, w.reach = 1;
        return w;
    }
    for (int y : {-2, -1, 1, 2}) {
        for (int x : {-2, -1, 1, 2}) w.Add(y, x);
    }
    // 4 + 16 + 12 entries make 32, which the shift of 5 divides by. RunFilters has a case for
    // exactly this count, so a change here needs one there too.
    for (int i = 0; i < 12; ++i) w.Add(0, 0);
    w.rounding = 16, w.shift = 5, w.reach = 2;
    return w;
}

// Sixteen points of 1/16 each, at both classes.
Window WideSharpeningWindow() {
    Window w;
    static constexpr int kPoints[16][2] = {{-2, -2}, {-2, 0}, {-2, 2}, {-1, -1}, {-1, 0}, {-1, 1},
                                           {0, -2},  {0, -1}, {0, 1},  {0, 2},   {1, -1}, {1, 0},
                                           {1, 1},   {2, -2}, {2, 0},  {2, 2}};
    // The centre is not among the points, so the difference is taken against the surround alone. A
    // single pixel of 100 on a ground of 132 goes down to 68 here, but only to 84 with the small
    // window at 300 dpi, whose sum is half centre.
    for (const auto& p : kPoints) w.Add(p[0], p[1]);
    w.rounding = 8, w.shift = 4, w.reach = 2;
    return w;
}

// 7 x 7 points, the centre included: radius 6 in steps of 2 at 600 dpi,
// radius 3 in steps of 1 at 300 dpi.
Window SmoothingWindow(int32_t resolutionClass) {
    Window w;
    // Both settings give 7 positions each way, so 49 points, the number the scale in Smoothed is
    // made for. Rounding and shift stay 0 because Smoothed carries its own.
    const int radius = resolutionClass == kClass300 ? 3 : 6;
    const int step = resolutionClass == kClass300 ? 1 : 2;
    for (int y = -radius; y <= radius; y += step) {
        for (int x = -radius; x <= radius; x += step) w.Add(y, x);
    }
    w.reach = radius;
    return w;
}

// What a band runs: a window empty (count 0) is not applied; pixels
// within `border` of a line's ends are not filtered.
struct Filters {
    Window sharpening;
    Window smoothing;
    // At least the reach of each window in use, so that the columns a window reads stay inside the
    // line.
    int32_t border = 0;
};

bool KnownClass(int32_t resolutionClass) {
    return resolutionClass == kClass600 || resolutionClass == kClass300;
}

std::optional<Filters> SharpeningFilters(int32_t resolutionClass) {
    // No filters at all makes RunFilters return 0. That is different from filters with empty
    // windows, with which the band is still converted.
    if (!KnownClass(resolutionClass)) return std::nullopt;
    Filters f;
    f.sharpening = SmallSharpeningWindow(resolutionClass);
    f.border = f.sharpening.reach;
    return f;
}

// Smoothing unless the analysed page turned it off; the wide sharpening
// with contrast enhancement unless the page turned it off. The border is
// the smoothing window's reach either way.
std::optional<Filters> EnhanceFilters(int32_t resolutionClass, const ColorConversionState& state) {
    if (!KnownClass(resolutionClass)) return std::nullopt;
    const IbceStatistics* page = state.ibceStatistics.get();
    Filters f;
    // Built even when it will not be applied, because its reach sets the border: 6 pixels at 600
    // dpi, 3 at 300 dpi. The sharpened area is therefore the same whether or not smoothing is on,
    // and the wide window's reach of 2 fits inside it.
    const Window smoothing = SmoothingWindow(resolutionClass);
    // Without an analysed page both filters count as allowed; EnhanceGrayBand decides the other
    // way and drops its sharpening then.
    if (page == nullptr || page->smoothingOff == 0) f.smoothing = smoothing;
    if (state.rgbipMode == kRgbipIbce && (page == nullptr || page->sharpenOff == 0)) {
        f.sharpening = WideSharpeningWindow();
    }
    f.border = smoothing.reach;
    return f;
}

// The lines a kernel converts: the source band trimmed to the context the
// destination keeps, with the source lines around them. Lines the band does
// not carry read as a white line.
struct ProcessingView {
    ColourBand in, out;
    int32_t first = 0;  // the view's first line in the source band
    int32_t lines = 0, width = 0;
    std::unique_ptr<uint8_t[]> white;

    const uint8_t* Row(int64_t sourceLine) const {
        // The white line is as long as a source line, so the column offsets of a window hold in it
        // as they do in a real one.
        return sourceLine >= 0 && sourceLine < in.lines ? in.data + sourceLine * in.bytesPerLine : white.get();
    }
};

bool OpenView(const BandDescriptor& inBand, const BandDescriptor& outBand, ProcessingView& v) {
    const std::optional<ColourBand> in = OpenColourBand(&inBand);
    const std::optional<ColourBand> out = OpenColourBand(&outBand);
    if (!in || !out) return false;
    v.in = *in;
    v.out = *out;
    const int64_t above = std::clamp<int64_t>(int64_t{inBand.contextAbove} - outBand.contextAbove, 0, in->lines);
    // Bounded by what `above` left over, so that the two together cannot exceed the lines of the
    // band.
    const int64_t below =
        std::clamp<int64_t>(int64_t{inBand.contextBelow} - outBand.contextBelow, 0, in->lines - above);
    v.first = static_cast<int32_t>(above);
    v.lines = static_cast<int32_t>(std::min<int64_t>(in->lines - above - below, out->lines));
    v.width = std::min(in->width, out->width);
    const size_t lineBytes = static_cast<size_t>(std::max<int64_t>(in->bytesPerLine, 1));
    // Without memory the view does not open and the kernel returns 0 with nothing written, instead
    // of throwing.
    v.white.reset(new (std::nothrow) uint8_t[lineBytes]);
    if (!v.white) return false;
    std::memset(v.white.get(), 255, lineBytes);
    return true;
}

// ---- Per-pixel steps ----

uint8_t Clamped(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// A darker pixel than its surround goes down by the full difference, a
// lighter one up by half of it.
template <int Count>
[[gnu::always_inline]] inline int32_t Sharpened(const uint8_t* const* rows, const Window& w, int64_t at, int32_t centre) {
    // Count has to equal w.count; the switch in RunFilters sees to that.
    int32_t sum = 0;
    for (int k = 0; k < Count; ++k) sum += rows[k][at];
    // The difference is surround minus centre. Centre 100 in a surround of 120 becomes 80, in a
    // surround of 80 it becomes 110. Clamped catches the ends: centre 10 in a surround of 40 would
    // be -20 and becomes 0.
    const int32_t difference = ((sum + w.rounding) >> w.shift) - centre;
    const int32_t factor = difference >= 0 ? 4 : 2;
    return Clamped(centre - ((factor * difference) >> 2));
}

// Samples within 15 levels of the centre are averaged in; the others count
// as the centre.
[[gnu::always_inline]] inline int32_t Smoothed(const uint8_t* const* rows, const Window& w, int64_t at, int32_t centre) {
    int32_t sum = 0;
    for (int k = 0; k < w.count; ++k) {
        const int32_t sample = rows[k][at];
        const int32_t difference = centre - sample;
        // A sample too far off is replaced by the centre instead of being left out. The number of
        // terms stays 49, so one fixed scale serves, and the levels across an edge do not bleed
        // in.
        sum += difference >= -15 && difference <= 15 ? sample : centre;
    }
    // 167 / 8192 is just under 1 / 49. A flat area of 200 sums to 9800 and comes back as 200, and
    // one of 255 comes back as 255, so the result needs no clamp.
    return (sum * 167 + 4096) >> 13;
}

// Hue strictly between 12 and 28 degrees, saturation below 0.7, red the
// largest channel and not dark.
bool IsSkinTone(int32_t r, int32_t g, int32_t b) {
    const int32_t high = std::max({r, g, b});
    const int32_t delta = high - std::min({r, g, b});
    // The tests are multiplied through by delta and high to avoid divisions. For 200, 150, 120
    // delta is 80 and this product 1800, a hue of 22.5 degrees at saturation 0.4, which passes. A
    // neutral pixel has 0 on both sides of the strict hue tests and fails.
    const int32_t hue = 60 * (g - b);
    return high >= 81 && high == r && 5 * delta < hue && hue < 28 * delta && 10 * delta < 7 * high;
}

// ---- Sources ----

enum class Blank {
    kColour,      // every colour byte 255
    kObject,      // the O byte 255
    kExtra,       // the E byte 255
    kExtraClass,  // the low six bits of the E byte set
};
enum class Photo {
    kAny,         // every pixel may be smoothed
    kExtra,       // only E 254
    kExtraClass,  // only E OR 0xC0 = 0xFE
};

using Gray8Layout = FixedLayout<1, 0, false, -1>;
using GrayE16Layout = FixedLayout<2, 0, false, -1>;

// Reading rules of a source, chosen at compile time so that the pixel loop carries only the test
// it needs. The layout may be a fixed or a run-time one; both offer the same member names.
template <class Layout, int Channels, Blank BlankRule, Photo PhotoRule>
struct Source {
    static constexpr int kChannels = Channels;
    Layout layout;

    bool IsBlank(const uint8_t* p) const {
        if constexpr (BlankRule == Blank::kColour) {
            if constexpr (Channels == 1) {
                return p[layout.red] == 255;
            } else {
                // The AND of the three bytes is 255 only when each of them is 255.
                return (p[layout.red] & p[layout.green] & p[layout.blue]) == 255;
            }
        } else if constexpr (BlankRule == Blank::kExtraClass) {
            // The top two bits are forced on before the comparison, so 0x3F, 0x7F, 0xBF and 0xFF
            // are all blank.
            return (p[layout.extra] | 0xC0) == 0xFF;
        } else {
            return p[layout.extra] == 255;
        }
    }
    bool MaySmooth(const uint8_t* p) const {
        if constexpr (PhotoRule == Photo::kExtra) return p[layout.extra] == 254;
        // By the same masking 0x3E, 0x7E, 0xBE and 0xFE may be smoothed.
        if constexpr (PhotoRule == Photo::kExtraClass) return (p[layout.extra] | 0xC0) == 0xFE;
        return true;
    }
    uint8_t Extra(const uint8_t* p) const {
        // Under the kObject rule the byte serves the blank test alone, and the destination is
        // given 0.
        if constexpr (BlankRule == Blank::kExtra || BlankRule == Blank::kExtraClass) return p[layout.extra];
        return 0;
    }
};

// ---- Destinations ----

struct GrayDestination {
    uint8_t* line = nullptr;
    // The destinations share one protocol: BeginLine may refuse a line, Object is called for each
    // pixel of an accepted line, Put only for those not blank, EndLine learns whether a Put wrote,
    // and EndBand closes the band. Here a blank pixel leaves its destination byte as it was.
    bool BeginLine(const ColourBand& out, int32_t i) {
        line = out.Line(i);
        return true;
    }
    void Object(int32_t, uint8_t) {}
    bool Put(int32_t x, const int32_t* v, uint8_t) {
        line[x] = static_cast<uint8_t>(v[0]);
        return true;
    }
    void EndLine(const ColourBand&, int32_t, bool) {}
    void EndBand(const ColourBand&) {}
};

// Contrast enhancement of gray: the block tone mapping and the page's gain,
// with statistics whose mapping is on; without, the level as it is.
struct MappedGrayDestination {
    // The tone mapping sits in the destination because FilterBand applies its own mapping argument
    // to three-channel sources only. It refers to the statistics it was made from, so these have
    // to stay in place while the band runs.
    std::optional<IbceToneMapping> mapping;
    int64_t pageLine = 0;
    int32_t gain = 256;
    uint8_t* line = nullptr;

    MappedGrayDestination(const IbceStatistics* statistics, int32_t firstLine) : pageLine(firstLine) {
        if (statistics != nullptr && statistics->mappingOff == 0) {
            mapping.emplace(*statistics);
            gain = statistics->grayGain;
        }
    }
    bool BeginLine(const ColourBand& out, int32_t i) {
        line = out.Line(i);
        if (mapping) mapping->SetLine(pageLine + i);
        return true;
    }
    void Object(int32_t, uint8_t) {}
    bool Put(int32_t x, const int32_t* v, uint8_t) {
        int32_t level = v[0];
        // The gain comes after the mapping and also reaches the levels above 250 that MapGray
        // returns unchanged. Level 200 with gain 320 gives (64000 + 128) >> 8 = 250; the limit
        // keeps larger products within a byte.
        if (mapping) level = std::min(255, (mapping->MapGray(x, level) * gain + 128) >> 8);
        line[x] = static_cast<uint8_t>(level);
        return true;
    }
    void EndLine(const ColourBand&, int32_t, bool) {}
    void EndBand(const ColourBand&) {}
};

// Colour bytes at the layout's places; the E byte copied in the E form.
// Other bytes of the pixel are not written.
template <class Layout, bool CopyExtra>
struct RgbDestination {
    Layout layout;
    uint8_t* line = nullptr;
    bool BeginLine(const ColourBand& out, int32_t i) {
        line = out.Line(i);
        return true;
    }
    void Object(int32_t, uint8_t) {}
    bool Put(int32_t x, const int32_t* v, uint8_t e) {
        uint8_t* q = line + int64_t{x} * layout.bytes;
        q[layout.red] = static_cast<uint8_t>(v[0]);
        q[layout.green] = static_cast<uint8_t>(v[1]);
        q[layout.blue] = static_cast<uint8_t>(v[2]);
        // Put does not run for blank pixels, so their E byte is not copied either. The object
        // plane of CmykDestination differs: Object fills it for blank pixels too.
        if constexpr (CopyExtra) q[layout.extra] = e;
        return true;
    }
    void EndLine(const ColourBand&, int32_t, bool) {}
    void EndBand(const ColourBand&) {}
};

// Through the CMYK table (one, or one per E class) and the four curves;
// lines tagged 0 are skipped. In the E form the object plane takes every
// pixel's E byte and a pixel whose E byte is below 0xC0 ends with the K
// curve's level 0.
template <class Line, bool ByExtra, class Lut>
struct CmykDestination {
    // Built with the address of the curve words. CmykBand declares those before the destination,
    // so they outlive it.
    CachedTable<Lut> tables[3];
    uint8_t forcedK;
    // Gathers the use of the planes over the whole band; EndBand records it once.
    PlaneUse use;
    std::optional<Line> line;
    uint8_t* objects = nullptr;

    CmykDestination(const CurveWords& c, const Lut (&luts)[3], uint8_t k)
        : tables{{luts[0], &c}, {luts[1], &c}, {luts[2], &c}}, forcedK(k) {}

    bool BeginLine(const ColourBand& out, int32_t i) {
        // Refused before anything is set up, so a skipped line gets neither ink nor object bytes,
        // and its tag stays 0 because EndLine is not called for it.
        if (TagOf(out, i) == 0) return false;
        line.emplace(out, i);
        if constexpr (ByExtra) objects = out.ExtraLine(i);
        return true;
    }
    void Object(int32_t x, uint8_t e) {
        if constexpr (ByExtra) objects[x] = e;
    }
    bool Put(int32_t x, const int32_t* v, uint8_t e) {
        // A negative class has no table. Such a pixel gets the forced K when its E byte is below
        // 0xC0 and otherwise nothing, which is reported as not written.
        const int type = ByExtra ? EClass(e) : 0;
        bool wrote = false;
        if (type >= 0) {
            line->Put(x, tables[type].Convert(static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]),
                                              static_cast<uint32_t>(v[2]), use));
            wrote = true;
        }
        // This has to follow the conversion, or the K of the table would replace the forced level.
        // Both steps can run for one pixel.
        if (ByExtra && e < 0xC0) {
            line->PutK(x, forcedK);
            use.AddK(forcedK);
            wrote = true;
        }
        return wrote;
    }
    void EndLine(const ColourBand& out, int32_t i, bool wrote) {
        // Without the E form the tag is set anew from what was written. With it, a line that
        // received ink keeps the tag it came with, and only an empty one is cleared.
        if (!ByExtra) {
            SetTag(out, i, wrote ? kTagEntered : 0);
        } else if (!wrote) {
            SetTag(out, i, 0);
        }
    }
    void EndBand(const ColourBand& out) { use.Record(out.side, false); }
};

// ---- Contrast enhancement of colour ----

// The colour step after filtering: nothing, or the block tone mapping and,
// for RGB output, the page's colour map.
struct NoMapping {
    void SetLine(int64_t) {}
    void Apply(int32_t, int32_t (&)[3]) const {}
};
template <bool WithColourMap>
struct BlockMapping {
    IbceToneMapping tone;
    const LutSlot* colourMap = nullptr;
    void SetLine(int64_t y) { tone.SetLine(y); }
    void Apply(int32_t x, int32_t (&v)[3]) const {
        // The return value is not needed: on false the colour is unchanged and the colour map
        // below still applies to it. The tone mapping comes first because the map is looked up
        // with its result.
        tone.MapColour(x, v);
        if constexpr (WithColourMap) {
            // By now the channels lie within 0 to 255, through the source bytes, the filters or
            // the clamp in MapColour, so the narrowing loses nothing.
            const uint8_t in[3] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])};
            uint8_t out[4];
            InterpolateTetrahedral(*colourMap, in, out);
            for (int c = 0; c < 3; ++c) v[c] = out[c];
        }
    }
};

// The page's statistics when the tone mapping is on for this band: with
// contrast enhancement, statistics present and their mapping on.
const IbceStatistics* MappingStatistics(const ColorConversionState& state) {
    // A null result means that the mapping is off, and callers test only the pointer. The gray
    // path does not come through here: MappedGrayDestination looks at the statistics but not at
    // the mode.
    const IbceStatistics* s = state.ibceStatistics.get();
    return state.rgbipMode == kRgbipIbce && s != nullptr && s->mappingOff == 0 ? s : nullptr;
}

// ---- The one body ----

// `SharpeningCount` is the sharpening window's count (0: no sharpening), a
// constant so that its sum unrolls.
template <int SharpeningCount, class SourceType, class Destination, class Mapping>
int32_t FilterBand(const ProcessingView& v, const SourceType& sourceRef, Destination& dst, const Filters& f,
                   Mapping& mapping, int32_t pageLine) {
    const SourceType src = sourceRef;
    constexpr int kChannels = SourceType::kChannels;
    const int64_t bytes = src.layout.bytes;
    const int64_t channel[3] = {src.layout.red, src.layout.green, src.layout.blue};
    const uint8_t* sharpeningRows[kMaxPoints];
    const uint8_t* smoothingRows[kMaxPoints];
    // When a line is no wider than twice the border, this is at or below the border and no pixel
    // is filtered; the pixels are still mapped and written.
    const int32_t middleEnd = v.width - f.border;
    int32_t written = 0;
    for (int32_t i = 0; i < v.lines; ++i) {
        // A refused line also skips the mapping. Source, page and destination lines all follow
        // from i, so a gap does not shift the lines after it.
        if (!dst.BeginLine(v.out, i)) continue;
        mapping.SetLine(int64_t{pageLine} + i);
        const int64_t line = int64_t{v.first} + i;
        for (int k = 0; k < f.sharpening.count; ++k) {
            // One pointer per window point with its column offset already added, so that the pixel
            // loop only adds the pixel's own position. Near the line ends that sum would fall
            // outside the line, which is why filtering stops at the border.
            sharpeningRows[k] = v.Row(line + f.sharpening.dy[k]) + f.sharpening.dx[k] * bytes;
        }
        for (int k = 0; k < f.smoothing.count; ++k) {
            smoothingRows[k] = v.Row(line + f.smoothing.dy[k]) + f.smoothing.dx[k] * bytes;
        }
        const uint8_t* p = v.Row(line);
        bool lineWritten = false;
        for (int32_t x = 0; x < v.width; ++x, p += bytes) {
            const uint8_t e = src.Extra(p);
            // Stands before the blank test so that the object plane also receives the E bytes of
            // blank pixels.
            dst.Object(x, e);
            // A blank pixel ends here: it is not filtered, mapped or put, and it does not make its
            // line count as written.
            if (src.IsBlank(p)) continue;
            int32_t value[3] = {};
            for (int c = 0; c < kChannels; ++c) value[c] = p[channel[c]];
            if (x >= f.border && x < middleEnd) {
                const int64_t at = x * bytes;
                bool smoothed = false;
                if constexpr (kChannels == 3) {
                    // Judged on the unfiltered source colour. Gray sources have no skin tones to
                    // find, so this branch exists for three channels only.
                    if (f.smoothing.count != 0 && src.MaySmooth(p) && IsSkinTone(value[0], value[1], value[2])) {
                        for (int c = 0; c < 3; ++c) {
                            value[c] = Smoothed(smoothingRows, f.smoothing, at + channel[c], value[c]);
                        }
                        smoothed = true;
                    }
                }
                if constexpr (SharpeningCount != 0) {
                    // Smoothing and sharpening exclude each other, so that sharpening does not
                    // bring back the variation that was just averaged out.
                    if (!smoothed) {
                        for (int c = 0; c < kChannels; ++c) {
                            value[c] = Sharpened<SharpeningCount>(sharpeningRows, f.sharpening, at + channel[c],
                                                                  value[c]);
                        }
                    }
                }
            }
            // Outside the border test on purpose: the pixels near the line ends are mapped too, or
            // they would stand out as unmapped strips at both sides of the page.
            if constexpr (kChannels == 3) mapping.Apply(x, value);
            // The |= calls Put for each pixel. A short-circuiting || would stop calling it after
            // the first pixel written.
            lineWritten |= dst.Put(x, value, e);
        }
        dst.EndLine(v.out, i, lineWritten);
        written |= lineWritten;
    }
    dst.EndBand(v.out);
    return written;
}

template <class SourceType, class Destination, class Mapping = NoMapping>
int32_t RunFilters(const BandDescriptor& in, BandDescriptor& out, const SourceType& src, Destination& dst,
                   const std::optional<Filters>& filters, Mapping mapping = {}, int32_t pageLine = 0) {
    ProcessingView view;
    if (!filters || !OpenView(in, out, view)) return 0;
    // Turns the window's count into a template argument. The cases are the counts the window
    // builders produce: none, 8 and 32 for the small window at 300 and 600 dpi, and 16 for the
    // wide one. A window of another size converts nothing until it has a case here.
    switch (filters->sharpening.count) {
        case 0: return FilterBand<0>(view, src, dst, *filters, mapping, pageLine);
        case 8: return FilterBand<8>(view, src, dst, *filters, mapping, pageLine);
        case 16: return FilterBand<16>(view, src, dst, *filters, mapping, pageLine);
        case 32: return FilterBand<32>(view, src, dst, *filters, mapping, pageLine);
        default: return 0;
    }
}

bool In(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
// Formats 85 to 88 pass as RGB sources as well. The kernels without the E form then judge them by
// colour alone and ignore the E byte.
bool IsRgbSource(int32_t f) { return In(f, 20, 29) || In(f, 85, 88); }
bool IsExtraFormat(int32_t f) { return In(f, 85, 88); }
bool IsRgbDestination(int32_t f) { return f == 20 || f == 21 || f == 23 || f == 25 || f == 27 || f == 29; }

// The run-time layout of a format, for the general members.
std::optional<RuntimeLayout> LayoutOf(int32_t format) {
    // A format without a run-time layout gives no value, and the general members then return 0.
    const RuntimeInput input(format);
    if (!input.ok) return std::nullopt;
    return input.layout;
}

template <class Layout>
int32_t SharpenGrayBand(const BandDescriptor& in, BandDescriptor& out, const ColourBandContext& context,
                        int32_t inputFormat) {
    // Checked before the band is opened, because the fixed layout reads pixels at its own step
    // whatever the band holds.
    if (in.format != inputFormat || out.format != kGray8) return 0;
    GrayDestination dst;
    return RunFilters(in, out, Source<Layout, 1, Blank::kColour, Photo::kAny>{}, dst,
                      SharpeningFilters(context.resolutionClass));
}

// Sharpening with the small window when the page's statistics allow it.
template <class Layout>
int32_t EnhanceGrayBand(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context, int32_t inputFormat) {
    if (in.format != inputFormat || out.format != kGray8) return 0;
    std::optional<Filters> filters = SharpeningFilters(context.resolutionClass);
    const IbceStatistics* statistics = state.ibceStatistics.get();
    // Only the window is emptied. The filters stay present, so the band still runs through the
    // mapping and the gain. Assigning nullopt instead would make RunFilters return 0 and leave the
    // band unconverted.
    if (filters && (statistics == nullptr || statistics->sharpenOff != 0)) filters->sharpening = Window{};
    // Null statistics are allowed here and leave each level as the filter gave it.
    MappedGrayDestination dst(statistics, context.pageLine);
    return RunFilters(in, out, Source<Layout, 1, Blank::kColour, Photo::kAny>{}, dst, filters);
}

// With contrast enhancement the colours go through the block tone mapping
// and the page's colour map, when the page has both.
template <Blank BlankRule, Photo PhotoRule, bool CopyExtra, class InLayout, class OutLayout>
int32_t RgbBand(const BandDescriptor& in, BandDescriptor& out, const InLayout& inLayout,
                const OutLayout& outLayout, const std::optional<Filters>& filters,
                const ColorConversionState* state = nullptr, int32_t pageLine = 0) {
    RgbDestination<OutLayout, CopyExtra> dst{outLayout};
    const Source<InLayout, 3, BlankRule, PhotoRule> source{inLayout};
    const IbceStatistics* statistics = state != nullptr ? MappingStatistics(*state) : nullptr;
    // Statistics are non-null only when a state was given, so the state can be read here. The tone
    // mapping depends on the colour map: without data in the first table the band is filtered but
    // not tone-mapped.
    if (statistics != nullptr && state->luts[0].HasData()) {
        return RunFilters(in, out, source, dst, filters, BlockMapping<true>{IbceToneMapping(*statistics), &state->luts[0]},
                          pageLine);
    }
    return RunFilters(in, out, source, dst, filters);
}

template <Blank BlankRule, Photo PhotoRule, bool CopyExtra>
int32_t GeneralRgbBand(const BandDescriptor& in, BandDescriptor& out, const std::optional<Filters>& filters,
                       const ColorConversionState* state = nullptr, int32_t pageLine = 0) {
    // Works for any format pair with a run-time layout. The fast kernels enter RgbBand directly
    // with layouts fixed at compile time.
    const std::optional<RuntimeLayout> inLayout = LayoutOf(in.format);
    const std::optional<RuntimeLayout> outLayout = LayoutOf(out.format);
    if (!inLayout || !outLayout) return 0;
    return RgbBand<BlankRule, PhotoRule, CopyExtra>(in, out, *inLayout, *outLayout, filters, state, pageLine);
}

// The table of an object type: with the tone mapping on, the page's
// composed table where it has one.
const LutSlot* CmykTable(const ColorConversionState& state, int type, bool mapped) {
    // Types 0 to 2 have their composed tables in slots 1 to 3. When one is missing or lacks four
    // channels, the object type's own table serves, and the tone mapping still runs before it.
    // Null means that neither can be used.
    const LutSlot& composed = state.luts[1 + type];
    if (mapped && composed.HasData() && composed.channels == 4) return &composed;
    const LutSlot& slot = state.luts[kLutCmykObject0 + type];
    return slot.HasData() && slot.channels == 4 ? &slot : nullptr;
}

template <class SourceType, class Destination>
int32_t RunMapped(const BandDescriptor& in, BandDescriptor& out, const SourceType& source, Destination& dst,
                  const std::optional<Filters>& filters, const IbceStatistics* statistics, int32_t pageLine) {
    if (statistics != nullptr) {
        // Toward CMYK there is no separate colour-map step: the tone-mapped colour goes straight
        // into the table chosen by CmykTable.
        return RunFilters(in, out, source, dst, filters, BlockMapping<false>{IbceToneMapping(*statistics)}, pageLine);
    }
    return RunFilters(in, out, source, dst, filters);
}

template <class Line, bool ByExtra, class Layout>
int32_t CmykBand(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                 const ColourBandContext& context, const Layout& layout) {
    const IbceStatistics* statistics = MappingStatistics(state);
    const bool mapped = statistics != nullptr;
    // Outside the E form all three entries name the type 0 table, and Put uses only the first.
    const LutSlot* const slots[3] = {CmykTable(state, 0, mapped), CmykTable(state, ByExtra ? 1 : 0, mapped),
                                     CmykTable(state, ByExtra ? 2 : 0, mapped)};
    // One unusable table refuses the whole band before a line is touched, instead of leaving the
    // pixels of that type out.
    if (slots[0] == nullptr || slots[1] == nullptr || slots[2] == nullptr) return 0;
    const CurveWords curves(state);
    constexpr Blank kBlank = ByExtra ? Blank::kExtraClass : Blank::kColour;
    constexpr Photo kPhoto = ByExtra ? Photo::kExtraClass : Photo::kAny;
    const Source<Layout, 3, kBlank, kPhoto> source{layout};
    const std::optional<Filters> filters = EnhanceFilters(context.resolutionClass, state);
    const uint8_t forcedK = state.Curve(kCurveBlack)[0];
    // Tables of the standard geometry go by the fast form of the
    // interpolation, which gives the same values.
    if (slots[0]->IsStandardCmyk() && slots[1]->IsStandardCmyk() && slots[2]->IsStandardCmyk()) {
        const FastCmykLut luts[3] = {{slots[0]->data.get()}, {slots[1]->data.get()}, {slots[2]->data.get()}};
        CmykDestination<Line, ByExtra, FastCmykLut> dst(curves, luts, forcedK);
        return RunMapped(in, out, source, dst, filters, statistics, context.pageLine);
    }
    const SlotCmykLut luts[3] = {{slots[0]}, {slots[1]}, {slots[2]}};
    CmykDestination<Line, ByExtra, SlotCmykLut> dst(curves, luts, forcedK);
    return RunMapped(in, out, source, dst, filters, statistics, context.pageLine);
}

template <class Line, bool ByExtra>
int32_t GeneralCmykBand(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context) {
    const std::optional<RuntimeLayout> layout = LayoutOf(in.format);
    // The E form reads an E byte from each pixel, so formats without one are refused there;
    // formats with one are refused in the plain form.
    if (!layout || IsExtraFormat(in.format) != ByExtra) return 0;
    return CmykBand<Line, ByExtra>(in, out, state, context, *layout);
}

bool CmykPair(const BandDescriptor& out, int32_t format) { return out.format == format; }

}  // namespace

// The kernels from here on test the formats again although the selector has done so. A band that
// does not match returns 0 before its bytes are read under the wrong layout.
int32_t SharpenGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&,
                     const ColourBandContext& context) {
    return SharpenGrayBand<Gray8Layout>(in, out, context, kGray8);
}

// The second byte of each pixel is stepped over and not read; blank is judged by the gray byte
// alone.
int32_t SharpenGrayE16(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&,
                       const ColourBandContext& context) {
    return SharpenGrayBand<GrayE16Layout>(in, out, context, kGrayE16);
}

// Unlike SharpenGray8 this depends on the page: sharpening needs statistics that allow it, and the
// mapping and gain come from the same statistics.
int32_t EnhanceGrayIbce8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                         const ColourBandContext& context) {
    return EnhanceGrayBand<Gray8Layout>(in, out, state, context, kGray8);
}

int32_t EnhanceGrayIbceE16(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                           const ColourBandContext& context) {
    return EnhanceGrayBand<GrayE16Layout>(in, out, state, context, kGrayE16);
}

int32_t SharpenRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&,
                   const ColourBandContext& context) {
    if (!IsRgbSource(in.format) || !IsRgbDestination(out.format)) return 0;
    return GeneralRgbBand<Blank::kColour, Photo::kAny, false>(in, out, SharpeningFilters(context.resolutionClass));
}

int32_t SharpenExtraRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState&,
                        const ColourBandContext& context) {
    if (!IsExtraFormat(in.format) || !IsExtraFormat(out.format)) return 0;
    // The photo rule has no effect here, since SharpeningFilters leaves the smoothing window
    // empty.
    return GeneralRgbBand<Blank::kExtra, Photo::kAny, true>(in, out, SharpeningFilters(context.resolutionClass));
}

int32_t EnhanceBgro32ToRgb24Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                 const ColourBandContext& context) {
    if (in.format != kBgro32 || out.format != kRgb24) return 0;
    // Not just a faster EnhanceRgbToRgb, because the blank rule differs. A pixel is skipped when
    // its O byte is 255, whatever its colour, and a white pixel with another O byte is converted.
    return RgbBand<Blank::kObject, Photo::kAny, false>(in, out, Bgrx32Layout{}, Rgb24Layout{},
                                                       EnhanceFilters(context.resolutionClass, state), &state,
                                                       context.pageLine);
}

int32_t EnhanceRgbToRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context) {
    if (!IsRgbSource(in.format) || !IsRgbDestination(out.format)) return 0;
    return GeneralRgbBand<Blank::kColour, Photo::kAny, false>(
        in, out, EnhanceFilters(context.resolutionClass, state), &state, context.pageLine);
}

int32_t EnhanceBgre32ToBgre32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                  const ColourBandContext& context) {
    if (in.format != kBgre32 || out.format != kBgre32) return 0;
    // The same rules as in EnhanceExtraToExtra, so for this pair either kernel serves; here the
    // pixel layout is fixed at compile time.
    return RgbBand<Blank::kExtra, Photo::kExtra, true>(in, out, Bgrx32Layout{}, Bgrx32Layout{},
                                                       EnhanceFilters(context.resolutionClass, state), &state,
                                                       context.pageLine);
}

int32_t EnhanceExtraToExtra(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                            const ColourBandContext& context) {
    if (!IsExtraFormat(in.format) || !IsExtraFormat(out.format)) return 0;
    // The E byte decides three things: 255 leaves the pixel out, 254 permits smoothing, and any
    // value but 255 is copied along with the colour.
    return GeneralRgbBand<Blank::kExtra, Photo::kExtra, true>(
        in, out, EnhanceFilters(context.resolutionClass, state), &state, context.pageLine);
}

int32_t EnhanceRgb24ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                 const ColourBandContext& context) {
    if (in.format != kRgb24 || !CmykPair(out, kCmyk32)) return 0;
    // The line type and the plain form match EnhanceRgbToCmyk32; only the way the source bytes are
    // located differs.
    return CmykBand<ChunkyLine, false>(in, out, state, context, Rgb24Layout{});
}

int32_t EnhanceRgbToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                           const ColourBandContext& context) {
    if (!CmykPair(out, kCmyk32)) return 0;
    return GeneralCmykBand<ChunkyLine, false>(in, out, state, context);
}

int32_t EnhanceRgb24ToKcmy8x4Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                  const ColourBandContext& context) {
    if (in.format != kRgb24 || !CmykPair(out, kKcmy8x4)) return 0;
    // The chunky and the planar kernels differ in the line type alone, so a change in CmykBand
    // reaches both.
    return CmykBand<PlanarLine, false>(in, out, state, context, Rgb24Layout{});
}

int32_t EnhanceRgbToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                            const ColourBandContext& context) {
    if (!CmykPair(out, kKcmy8x4)) return 0;
    return GeneralCmykBand<PlanarLine, false>(in, out, state, context);
}

int32_t EnhanceBgre32ToCmyk32Pe8Fast(const BandDescriptor& in, BandDescriptor& out,
                                     const ColorConversionState& state, const ColourBandContext& context) {
    if (in.format != kBgre32 || !CmykPair(out, kCmyk32Pe8)) return 0;
    // In the E form blank and photo go by the low six bits of the E byte, while the RGB kernels
    // for these sources compare the whole byte.
    return CmykBand<ChunkyLine, true>(in, out, state, context, Bgrx32Layout{});
}

int32_t EnhanceExtraToCmyk32Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                const ColourBandContext& context) {
    if (!CmykPair(out, kCmyk32Pe8)) return 0;
    return GeneralCmykBand<ChunkyLine, true>(in, out, state, context);
}

int32_t EnhanceBgre32ToKcmy8x4Pe8Fast(const BandDescriptor& in, BandDescriptor& out,
                                      const ColorConversionState& state, const ColourBandContext& context) {
    if (in.format != kBgre32 || !CmykPair(out, kKcmy8x4Pe8)) return 0;
    return CmykBand<PlanarLine, true>(in, out, state, context, Bgrx32Layout{});
}

int32_t EnhanceExtraToKcmy8x4Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                 const ColourBandContext& context) {
    if (!CmykPair(out, kKcmy8x4Pe8)) return 0;
    return GeneralCmykBand<PlanarLine, true>(in, out, state, context);
}

// Null means that no kernel here handles the combination, so the result has to be tested before it
// is called.
BandContextKernel SelectImageProcessingKernel(int32_t kind, int32_t in, int32_t out) {
    switch (kind) {
        case 27:
            if (out != kGray8) return nullptr;
            if (in == kGray8) return &SharpenGray8;
            return in == kGrayE16 ? &SharpenGrayE16 : nullptr;
        case 30:
            if (out != kGray8) return nullptr;
            if (in == kGray8) return &EnhanceGrayIbce8;
            return in == kGrayE16 ? &EnhanceGrayIbceE16 : nullptr;
        case 28:
            return IsRgbSource(in) && IsRgbDestination(out) ? &SharpenRgb : nullptr;
        case 18:
        // This kind shares its kernels with the one above, as do the pairs below. Whether contrast
        // enhancement takes part is decided inside the kernel, from the mode and the statistics in
        // the state.
        case 22:
            if (!IsRgbSource(in) || !IsRgbDestination(out)) return nullptr;
            // The choice matters for the result, not only for speed: the fast kernel goes by the O
            // byte for blank pixels, the general one by colour.
            return in == kBgro32 && out == kRgb24 ? &EnhanceBgro32ToRgb24Fast : &EnhanceRgbToRgb;
        case 29:
            return IsExtraFormat(in) && IsExtraFormat(out) ? &SharpenExtraRgb : nullptr;
        case 19:
        case 23:
            if (!IsExtraFormat(in) || !IsExtraFormat(out)) return nullptr;
            return in == kBgre32 && out == kBgre32 ? &EnhanceBgre32ToBgre32Fast : &EnhanceExtraToExtra;
        case 20:
        case 24:
            // Narrower than IsRgbSource: formats 85 to 88 are left out here because
            // GeneralCmykBand refuses them in the plain form.
            if (!In(in, 20, 29)) return nullptr;
            if (out == kCmyk32) return in == kRgb24 ? &EnhanceRgb24ToCmyk32Fast : &EnhanceRgbToCmyk32;
            if (out == kKcmy8x4) return in == kRgb24 ? &EnhanceRgb24ToKcmy8x4Fast : &EnhanceRgbToKcmy8x4;
            return nullptr;
        case 21:
        case 25:
            // The reverse case: these two destinations take the E byte of each pixel into their
            // object plane, so the source must carry one.
            if (!IsExtraFormat(in)) return nullptr;
            if (out == kCmyk32Pe8) return in == kBgre32 ? &EnhanceBgre32ToCmyk32Pe8Fast : &EnhanceExtraToCmyk32Pe8;
            if (out == kKcmy8x4Pe8) {
                return in == kBgre32 ? &EnhanceBgre32ToKcmy8x4Pe8Fast : &EnhanceExtraToKcmy8x4Pe8;
            }
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace tvra
