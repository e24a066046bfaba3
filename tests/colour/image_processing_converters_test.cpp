// Sharpening and skin-tone smoothing against a per-pixel model written from
// the weights of each window, on random bands at both resolution classes;
// the fast members against the general ones; the CMYK steps.
#include "colour/image_processing_converters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "colour/pixel_layout.h"
#include "colour/tetrahedral_interpolation.h"
#include "colour_fixtures.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using test::TestBand;

// These are the only two resolution classes the kernels accept in these tests. The last test
// passes 2 and expects 0 back.
constexpr int32_t kClass600 = 1, kClass300 = 3;

// ---- The model ----

// Weight of the point (dy, dx) in the small sharpening window: 300 dpi
// centre 4 and diagonals 1 (of 8); 600 dpi centre 12, diagonals 2 and the
// other points of the 4 x 4 grid without centre row and column 1 (of 32).
int SmallWeight(int32_t resolutionClass, int dy, int dx) {
    // The weights add up to a power of two, so the sum can be divided by a shift. At 300 dpi 4 + 4
    // x 1 = 8; at 600 dpi 12 + 4 x 2 + 12 x 1 = 32. The centre has to be answered first, because
    // the next test gives 0 to everything in its row and column.
    if (dy == 0 && dx == 0) return resolutionClass == kClass300 ? 4 : 12;
    if (dy == 0 || dx == 0) return 0;
    const bool diagonal = std::abs(dy) == 1 && std::abs(dx) == 1;
    if (resolutionClass == kClass300) return diagonal ? 1 : 0;
    if (std::abs(dy) > 2 || std::abs(dx) > 2) return 0;
    return diagonal ? 2 : 1;
}

// The wide window: 16 points of 1 (of 16).
int WideWeight(int dy, int dx) {
    // Rows 2 away hold 3 points each, rows 1 away 3 each and the centre row 4, which makes 6 + 6 +
    // 4 = 16. The centre itself weighs 0, so the blur is built from neighbours only, unlike the
    // small window's.
    const int ay = std::abs(dy), ax = std::abs(dx);
    if (ay == 2) return ax == 0 || ax == 2 ? 1 : 0;
    if (ay == 1) return ax <= 1 ? 1 : 0;
    return ax == 1 || ax == 2 ? 1 : 0;
}

// The source band as the model reads it, context lines included. Channels are byte offsets within
// a pixel, in the order red, green, blue. For gray all three stay 0, so any channel index reads
// the gray byte. An extra of -1 means there is no E byte to ask for.
struct Picture {
    std::vector<uint8_t> bytes;
    int32_t width = 0, lines = 0, pixelBytes = 0;
    int channel[3] = {0, 0, 0};
    int extra = -1;

    // Only the line is checked. A column outside the picture would read a pixel of another line or
    // leave the buffer, so callers must keep x plus the window radius inside the width; Model does
    // so with its border.
    int At(int line, int x, int c) const {
        if (line < 0 || line >= lines) return 255;  // not carried: white
        return bytes[(size_t(line) * width + x) * pixelBytes + channel[c]];
    }
    int Extra(int line, int x) const { return bytes[(size_t(line) * width + x) * pixelBytes + extra]; }
};

// The difference from the blur is applied in full when it darkens and by half when it brightens,
// with the half rounded down before it is subtracted. Centre 100 with blur 178 gives d = 78 and
// 22; centre 200 with blur 195 gives d = -5, floor(-2.5) = -3 and 203.
int Sharpen(int centre, int sum, int rounding, int shift) {
    const int d = ((sum + rounding) >> shift) - centre;
    const int out = d >= 0 ? centre - d : centre - static_cast<int>(std::floor(2.0 * d / 4.0));
    return std::clamp(out, 0, 255);
}

int SmallSharpened(const Picture& p, int32_t cls, int line, int x, int c) {
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            // Points of weight 0 must not be read at all. At 300 dpi the border is a single pixel,
            // so at x = 1 the offset -2 would fall outside the line.
            if (const int weight = SmallWeight(cls, dy, dx)) sum += weight * p.At(line + dy, x + dx, c);
        }
    }
    // The rounding term is half the sum of the weights: 4 of 8 with shift 3, 16 of 32 with shift
    // 5.
    return cls == kClass300 ? Sharpen(p.At(line, x, c), sum, 4, 3) : Sharpen(p.At(line, x, c), sum, 16, 5);
}

int WideSharpened(const Picture& p, int line, int x, int c) {
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        // Points of weight 0 are read here too. That stays inside the line because the wide window
        // reaches 2 pixels and Model keeps it at least 3 from either edge.
        for (int dx = -2; dx <= 2; ++dx) sum += WideWeight(dy, dx) * p.At(line + dy, x + dx, c);
    }
    return Sharpen(p.At(line, x, c), sum, 8, 4);
}

int Smoothed(const Picture& p, int32_t cls, int line, int x, int c) {
    // Both classes take 7 x 7 = 49 samples. At 600 dpi every second pixel of a 13 x 13 area is
    // used, so the window covers about the same area on paper as at 300 dpi.
    const int radius = cls == kClass300 ? 3 : 6, step = cls == kClass300 ? 1 : 2;
    const int centre = p.At(line, x, c);
    int sum = 0;
    for (int dy = -radius; dy <= radius; dy += step) {
        for (int dx = -radius; dx <= radius; dx += step) {
            const int sample = p.At(line + dy, x + dx, c);
            // A sample too far from the centre is replaced by the centre value, not dropped. The
            // number of samples stays 49, which the fixed divisor below relies on, and edges do
            // not bleed into the average.
            sum += std::abs(sample - centre) <= 15 ? sample : centre;
        }
    }
    // Multiplying by 167 and shifting by 13 stands for a division by 49, since 8192 / 49 is about
    // 167.2. A flat area keeps its level: 49 x 150 = 7350, times 167 plus 4096 is 1231546, and the
    // shift gives 150.
    return (sum * 167 + 4096) >> 13;
}

bool Skin(int r, int g, int b) {
    // With red as the maximum, h / delta is the hue in degrees, so the test asks for a hue between
    // 5 and 28 and a saturation below 70 %, in integers and without a division. (200, 150, 120)
    // has delta 80 and h 1800: 400 < 1800 < 2240 and 800 < 1400, so it is skin. A gray has delta 0
    // and fails the strict comparison.
    const int high = std::max({r, g, b}), delta = high - std::min({r, g, b}), h = 60 * (g - b);
    return high >= 81 && high == r && 5 * delta < h && h < 28 * delta && 10 * delta < 7 * high;
}

// The table of an E byte: by E OR 0xC0, 0xFE table 0, 0xF7 and 0xFD table
// 1, 0xDB, 0xEB and 0xFB table 2, none for the rest.
int TableOfE(int e) {
    // Setting the top two bits makes the table depend on the lower six alone: 0x3E, 0xBE and 0xFE
    // all give table 0.
    const int v = e | 0xC0;
    if (v == 0xFE) return 0;
    if (v == 0xF7 || v == 0xFD) return 1;
    if (v == 0xDB || v == 0xEB || v == 0xFB) return 2;
    return -1;
}

// kSharpen is the small window; the others are the Enhance kernels' steps
// (kWideSharpen and kNone: the page turned smoothing, or both, off).
enum class Filter { kSharpen, kSmooth, kSmoothAndSharpen, kWideSharpen, kNone };

// The Enhance steps of a mode and the page's switches.
Filter EnhanceFilter(int32_t rgbipMode, bool smoothingOff, bool sharpenOff) {
    // Sharpening needs mode 3; every other mode smooths at most. With smoothing off, modes 1 and 2
    // therefore leave the colours unfiltered, while mode 3 sharpens skin pixels as well.
    const bool sharpen = rgbipMode == 3 && !sharpenOff;
    if (smoothingOff) return sharpen ? Filter::kWideSharpen : Filter::kNone;
    return sharpen ? Filter::kSmoothAndSharpen : Filter::kSmooth;
}

// The value of channel c of the pixel after filtering (blank pixels are
// the caller's).
struct Expected {
    // For gray only the first value is filled; the others stay 0 and are not compared.
    int value[3];
};
Expected Model(const Picture& p, int32_t cls, Filter filter, int channels, int line, int x, bool maySmooth) {
    Expected e{};
    for (int c = 0; c < channels; ++c) e.value[c] = p.At(line, x, c);
    // The border is the reach of the widest window the kernel may use: 1 or 2 pixels for the small
    // one, 3 or 6 for smoothing. The Enhance steps keep the smoothing border even when only the
    // wide sharpening runs, so columns that would have enough neighbours for it still come back
    // unchanged.
    const int border = filter == Filter::kSharpen ? (cls == kClass300 ? 1 : 2) : (cls == kClass300 ? 3 : 6);
    if (x < border || x >= p.width - border) return e;
    if (filter == Filter::kSharpen) {
        for (int c = 0; c < channels; ++c) e.value[c] = SmallSharpened(p, cls, line, x, c);
        return e;
    }
    const bool smoothing = filter == Filter::kSmooth || filter == Filter::kSmoothAndSharpen;
    // The values are still the unfiltered source here, so skin is judged on the original colour. A
    // pixel gets one filter or the other: a smoothed one is not sharpened afterwards, and both
    // filters read their neighbours from the source picture, never from results.
    if (smoothing && maySmooth && Skin(e.value[0], e.value[1], e.value[2])) {
        for (int c = 0; c < 3; ++c) e.value[c] = Smoothed(p, cls, line, x, c);
    } else if (filter == Filter::kSmoothAndSharpen || filter == Filter::kWideSharpen) {
        for (int c = 0; c < 3; ++c) e.value[c] = WideSharpened(p, line, x, c);
    }
    return e;
}

// ---- Bands ----

// A random band of `lines` lines and `context` context lines on each side:
// skin tones around (200, 150, 120) with noise, other colours, white
// pixels; E bytes drawn from `extras`.
Picture RandomPicture(int32_t format, int32_t width, int32_t lines, uint32_t seed,
                      const std::vector<uint8_t>& extras) {
    // The line count passed in already includes the context lines: 24 lines with 6 above and 6
    // below leave 12 to convert.
    Picture p;
    p.width = width;
    p.lines = lines;
    PixelLayout layout;
    if (GetPixelLayout(format, layout) != 0) {
        const RuntimeLayout l(layout);
        p.pixelBytes = l.bytes;
        p.channel[0] = l.red, p.channel[1] = l.green, p.channel[2] = l.blue;
        p.extra = l.extra;
    } else {
        // Gray formats have no colour layout and come here. In the two-byte one the gray byte is
        // first, and the second keeps random noise, which shows that the kernel ignores it.
        p.pixelBytes = format == kGrayE16 ? 2 : 1;
    }
    std::mt19937 rng(seed);
    p.bytes.resize(size_t(width) * lines * p.pixelBytes);
    for (size_t i = 0; i < p.bytes.size(); i += p.pixelBytes) {
        // One pixel in eight is white, five are skin tones within 20 levels of the base colour,
        // and two keep their random bytes. This way each picture reaches the blank, the smoothed
        // and the sharpened path.
        const int kind = rng() % 8;
        for (int b = 0; b < p.pixelBytes; ++b) p.bytes[i + b] = static_cast<uint8_t>(rng());
        const int base[3] = {200, 150, 120};
        for (int c = 0; c < 3 && (layout.bytesPerPixel != 0 || c == 0); ++c) {
            uint8_t& v = p.bytes[i + p.channel[c]];
            if (kind == 0) v = 255;
            else if (kind < 6) v = static_cast<uint8_t>(base[c] + int(rng() % 41) - 20);
        }
        if (p.extra >= 0 && !extras.empty()) {
            // White pixels get E 255 so that both tests for blank, by E byte and by colour, agree
            // on them. An extras list may itself hold 0xFF, which makes a coloured pixel blank.
            p.bytes[i + p.extra] = kind == 0 ? 255 : extras[rng() % extras.size()];
        }
    }
    return p;
}

// Owns a copy of the picture's bytes, and the descriptor points into that copy. Later changes to
// the picture do not reach the band, and the object must outlive every kernel call that uses its
// descriptor.
struct SourceBand {
    std::vector<uint8_t> bytes;
    BandDescriptor band{};
    SourceBand(const Picture& p, int32_t format, int32_t contextAbove, int32_t contextBelow) : bytes(p.bytes) {
        band.format = format;
        band.width = p.width;
        // The descriptor counts all lines, context included; the kernel converts lines minus
        // contextAbove minus contextBelow.
        band.lines = p.lines;
        band.bytesPerLine = p.width * p.pixelBytes;
        band.bufferSize = static_cast<int32_t>(bytes.size());
        band.data = bytes.data();
        band.contextAbove = contextAbove;
        band.contextBelow = contextBelow;
    }
};

ColourBandContext Context(int32_t cls) { return {.resolutionClass = cls}; }

// The switches of an analysed page (its tone mapping off, so that the
// colours go on unmapped); without either switch, no page was analysed.
struct PageSwitches {
    bool smoothingOff = false, sharpenOff = false;
};
void AnalysedPage(ColorConversionState& state, PageSwitches page) {
    // Old statistics must go first, since the CMYK test uses one state for all its cases and the
    // switches of one case would otherwise act on the next.
    state.ibceStatistics.reset();
    if (!page.smoothingOff && !page.sharpenOff) return;
    auto s = std::make_unique<IbceStatistics>();
    s->smoothingOff = page.smoothingOff;
    s->sharpenOff = page.sharpenOff;
    // The model has no tone mapping step, and no block planes are filled here for one to read.
    s->mappingOff = 1;
    state.ibceStatistics = std::move(s);
}

// ---- Cases ----

struct RgbCase {
    const char* what;
    BandContextKernel kernel;
    int32_t in, out;
    // The filter the model is to apply, written out by hand. It differs from what the mode alone
    // suggests when a page switch is set: mode 3 with sharpening off expects kSmooth.
    Filter filter;
    int32_t rgbipMode;
    std::vector<uint8_t> extras;  // E bytes of the source
    uint8_t photo;                // the E byte that may be smoothed; 0: every pixel
    PageSwitches page{};
};

// Each kernel runs on a random band, and every output pixel is compared with the value Model
// computes from the same source picture. The seed depends only on class and context, so a failure
// can be repeated.
TEST(ImageProcessing, GrayAndRgbKernelsFollowThePixelModel) {
    const RgbCase cases[] = {
        {"sharpen gray", &SharpenGray8, kGray8, kGray8, Filter::kSharpen, 1, {}, 0},
        {"sharpen E gray", &SharpenGrayE16, kGrayE16, kGray8, Filter::kSharpen, 1, {}, 0},
        {"sharpen rgb", &SharpenRgb, kRgb24, kBgr24, Filter::kSharpen, 1, {}, 0},
        {"sharpen rgb from objects", &SharpenRgb, 26, 27, Filter::kSharpen, 1, {}, 0},
        {"sharpen E", &SharpenExtraRgb, kBgre32, 86, Filter::kSharpen, 1, {1, 254, 60}, 0},
        {"smooth rgb", &EnhanceRgbToRgb, kRgb24, kRgb24, Filter::kSmooth, 2, {}, 0},
        {"smooth and sharpen rgb", &EnhanceRgbToRgb, 24, 25, Filter::kSmoothAndSharpen, 3, {}, 0},
        {"smooth E", &EnhanceExtraToExtra, 87, 88, Filter::kSmooth, 2, {254, 250, 0}, 254},
        {"smooth and sharpen E", &EnhanceExtraToExtra, 88, kBgre32, Filter::kSmoothAndSharpen, 3, {254, 7}, 254},
        {"enhance rgb, page sharpening off", &EnhanceRgbToRgb, 24, kRgb24, Filter::kSmooth, 3, {}, 0,
         {.sharpenOff = true}},
        {"enhance E, page smoothing off", &EnhanceExtraToExtra, 87, 87, Filter::kWideSharpen, 3, {254, 7}, 254,
         {.smoothingOff = true}},
        {"smooth E, page smoothing off", &EnhanceExtraToExtra, 86, kBgre32, Filter::kNone, 2, {254}, 254,
         {.smoothingOff = true}},
        {"enhance bgre, page both off", &EnhanceBgre32ToBgre32Fast, kBgre32, kBgre32, Filter::kNone, 3, {254, 1}, 254,
         {.smoothingOff = true, .sharpenOff = true}},
    };
    constexpr int32_t kWidth = 40, kLines = 12;
    for (const RgbCase& c : cases) {
        for (const int32_t cls : {kClass600, kClass300}) {
            // With all the lines around it and with none: missing lines are white.
            for (const int32_t context : {6, 0}) {
                SCOPED_TRACE(::testing::Message() << c.what << " class " << cls << " context " << context);
                const Picture p = RandomPicture(c.in, kWidth, kLines + 2 * context, 7 * cls + context, c.extras);
                SourceBand in(p, c.in, context, context);
                TestBand out(c.out, kWidth, kLines);
                ColorConversionState state;
                state.rgbipMode = c.rgbipMode;
                AnalysedPage(state, c.page);
                ASSERT_EQ(c.kernel(in.band, out.band, state, Context(cls)), 1);

                const bool gray = c.out == kGray8;
                // A gray output is treated as a one-byte pixel whose three channels share offset 0
                // and which has no E byte.
                RuntimeLayout outLayout{PixelLayout{1, 0, 0, -1}};
                if (!gray) outLayout = RuntimeInput(c.out).layout;
                for (int y = 0; y < kLines; ++y) {
                    for (int x = 0; x < kWidth; ++x) {
                        const int line = y + context;
                        const uint8_t* q = out.Line(y) + x * outLayout.bytes;
                        // Kernels fed with E bytes take a pixel as blank by E 255, whatever its
                        // colour; the others need all channels at 255, which the AND of the bytes
                        // tests in one step.
                        const bool extraForm = p.extra >= 0 && !c.extras.empty();
                        const bool blank = extraForm ? p.Extra(line, x) == 255
                                                     : (p.At(line, x, 0) & p.At(line, x, gray ? 0 : 1) &
                                                        p.At(line, x, gray ? 0 : 2)) == 255;
                        // The E byte is compared whole here, while the CMYK kernels ignore its top
                        // two bits. The test for photo 0 must come first, because a picture
                        // without E bytes has no valid offset to read.
                        const bool maySmooth = c.photo == 0 || p.Extra(line, x) == c.photo;
                        const Expected e = Model(p, cls, c.filter, gray ? 1 : 3, line, x, maySmooth);
                        const int channels[3] = {outLayout.red, outLayout.green, outLayout.blue};
                        for (int ch = 0; ch < (gray ? 1 : 3); ++ch) {
                            ASSERT_EQ(q[channels[ch]], blank ? 255 : e.value[ch]) << "line " << y << " pixel " << x;
                        }
                        if (outLayout.extra >= 0) {
                            // The E byte passes through unchanged; an output with an E byte but no
                            // E source gets 255.
                            ASSERT_EQ(q[outLayout.extra], extraForm ? p.Extra(line, x) : 255) << y << " " << x;
                        }
                    }
                }
            }
        }
    }
}

// The CMYK kernels: each non-blank pixel's filtered colour through its
// table and the four curves, tags and the object plane; SHARPEN (mode 1)
// smooths and does not sharpen; the page's switches turn either filter off.
// A band opens with white photo pixels (E 0xFE, then 0xF7 for table 1):
// they take their table's white, as they do after other colours.
TEST(ImageProcessing, CmykKernelsGoThroughTheTablesAndCurves) {
    struct CmykCase {
        const char* what;
        BandContextKernel kernel;
        int32_t in, out;
        int32_t rgbipMode;
        std::vector<uint8_t> extras;
        PageSwitches page{};
    };
    const CmykCase cases[] = {
        {"rgb to cmyk, sharpen", &EnhanceRgb24ToCmyk32Fast, kRgb24, kCmyk32, 1, {}},
        {"rgb to planes, enhance", &EnhanceRgbToKcmy8x4, 23, kKcmy8x4, 3, {}},
        {"E to cmyk, smooth", &EnhanceExtraToCmyk32Pe8, 86, kCmyk32Pe8, 2, {0xFE, 0x3E, 0xF7, 0xDB, 0x10, 0xC5}},
        {"E to planes, enhance", &EnhanceBgre32ToKcmy8x4Pe8Fast, kBgre32, kKcmy8x4Pe8, 3,
         {0xFE, 0xBE, 0xFD, 0xEB, 0x05, 0xC0, 0xFF}},
        {"rgb to cmyk, enhance, page smoothing off", &EnhanceRgb24ToCmyk32Fast, kRgb24, kCmyk32, 3, {},
         {.smoothingOff = true}},
        {"rgb to planes, enhance, page sharpening off", &EnhanceRgbToKcmy8x4, 21, kKcmy8x4, 3, {},
         {.sharpenOff = true}},
        {"bgre to cmyk, enhance, page sharpening off", &EnhanceBgre32ToCmyk32Pe8Fast, kBgre32, kCmyk32Pe8, 3,
         {0xFE, 0x3E, 0xF7, 0xDB}, {.sharpenOff = true}},
        {"E to planes, enhance, page both off", &EnhanceExtraToKcmy8x4Pe8, 88, kKcmy8x4Pe8, 3, {0xFE, 0xFD, 0x05},
         {.smoothingOff = true, .sharpenOff = true}},
    };
    // The tables and curves are filled once for all cases. The mode and the page statistics are
    // set again before each kernel call.
    ColorConversionState state;
    test::FillCmykState(state, 5);
    constexpr int32_t kWidth = 30, kLines = 10;
    for (const CmykCase& c : cases) {
        for (const int32_t cls : {kClass600, kClass300}) {
            SCOPED_TRACE(::testing::Message() << c.what << " class " << cls);
            // Just as many context lines as the smoothing window reaches, so no line the model
            // reads is missing.
            const int32_t context = cls == kClass300 ? 3 : 6;
            Picture p = RandomPicture(c.in, kWidth, kLines + 2 * context, 3 + cls, c.extras);
            const bool byExtra = !c.extras.empty();
            if (byExtra) {
                for (const auto& [x, e] : {std::pair{0, 0xFE}, std::pair{1, 0xF7}}) {
                    // The two pixels start the first converted line, after the context lines. They
                    // have to be written before SourceBand copies the bytes, or kernel and model
                    // would see different pictures.
                    uint8_t* q = &p.bytes[(size_t(context) * kWidth + x) * p.pixelBytes];
                    for (const int ch : p.channel) q[ch] = 255;
                    q[p.extra] = uint8_t(e);
                }
            }
            SourceBand in(p, c.in, context, context);
            TestBand out(c.out, kWidth, kLines);
            out.tags[2] = 0;  // skipped
            state.rgbipMode = c.rgbipMode;
            AnalysedPage(state, c.page);
            ASSERT_EQ(c.kernel(in.band, out.band, state, Context(cls)), 1);
            const bool planar = c.out == kKcmy8x4 || c.out == kKcmy8x4Pe8;
            const int64_t plane = int64_t{out.band.bytesPerLine} * kLines;
            const Filter filter = EnhanceFilter(c.rgbipMode, c.page.smoothingOff, c.page.sharpenOff);
            for (int y = 0; y < kLines; ++y) {
                bool wrote = false;
                for (int x = 0; x < kWidth; ++x) {
                    const int line = y + context;
                    const int e = byExtra ? p.Extra(line, x) : 0;
                    // Blank is decided on the lower six bits, so 0x3F would count as well as 0xFF.
                    const bool blank = byExtra ? (e | 0xC0) == 0xFF
                                               : (p.At(line, x, 0) & p.At(line, x, 1) & p.At(line, x, 2)) == 255;
                    uint8_t expected[4] = {255, 255, 255, 255};  // C, M, Y, K
                    if (y != 2 && !blank) {
                        const bool maySmooth = !byExtra || (e | 0xC0) == 0xFE;
                        const Expected m = Model(p, cls, filter, 3, line, x, maySmooth);
                        const int type = byExtra ? TableOfE(e) : 0;
                        if (type >= 0) {
                            const uint8_t rgb[3] = {uint8_t(m.value[0]), uint8_t(m.value[1]), uint8_t(m.value[2])};
                            uint8_t cmyk[4];
                            InterpolateTetrahedral(state.luts[kLutCmykObject0 + type], rgb, cmyk);
                            for (int k = 0; k < 4; ++k) expected[k] = state.Curve(kCurveCyan + k)[cmyk[k]];
                            // A line counts as written as soon as a table was applied, even if the
                            // result happens to be white.
                            wrote = true;
                        }
                        // This stands outside the table branch on purpose: an E byte below 0xC0
                        // sets K from the black curve at 0 with or without a table. 0x3E takes C,
                        // M and Y from table 0 and then has its K replaced; 0x10 has no table and
                        // gets K alone; 0xC5 has neither and stays white.
                        if (byExtra && e < 0xC0) {
                            expected[3] = state.Curve(kCurveBlack)[0];
                            wrote = true;
                        }
                    }
                    for (int k = 0; k < 4; ++k) {
                        // The planes lie in the order K, C, M, Y, so colorant k is found in plane
                        // (k + 1) % 4: C in plane 1 and K in plane 0. Interleaved pixels keep the
                        // order C, M, Y, K.
                        const size_t at = planar ? size_t((k + 1) % 4 * plane + y * out.band.bytesPerLine + x)
                                                 : size_t(y * out.band.bytesPerLine + 4 * x + k);
                        ASSERT_EQ(out.buffer[at], expected[k]) << "line " << y << " pixel " << x << " colorant " << k;
                    }
                    if (byExtra) {
                        // The object plane follows the colour data: after four planes in the
                        // planar form, after one block in the interleaved form. There it holds one
                        // byte per four-byte pixel, so its lines are a quarter as long.
                        const size_t at = size_t((planar ? 4 : 1) * plane + y * out.band.bytesPerLine / (planar ? 1 : 4) + x);
                        if (planar || c.out == kCmyk32Pe8) {
                            ASSERT_EQ(out.band.data[at], y == 2 ? 255 : e) << "object plane " << y << " " << x;
                        }
                    }
                }
                // The tag becomes 4 only when some pixel of the line was written. The skipped line
                // keeps the 0 it was given.
                EXPECT_EQ(out.tags[y], y == 2 ? 0 : (wrote ? 4 : 0)) << y;
            }
        }
    }
}

// The fast members give the bytes of the general ones (for BGRO32 to RGB24
// where the O byte marks exactly the white pixels).
TEST(ImageProcessing, FastMembersGiveTheGeneralBytes) {
    struct Pair {
        const char* what;
        BandContextKernel fast, general;
        int32_t in, out;
        std::vector<uint8_t> extras;
    };
    const Pair pairs[] = {
        {"bgro to rgb", &EnhanceBgro32ToRgb24Fast, &EnhanceRgbToRgb, kBgro32, kRgb24, {0, 1, 2, 100}},
        {"bgre to bgre", &EnhanceBgre32ToBgre32Fast, &EnhanceExtraToExtra, kBgre32, kBgre32, {254, 0, 0xFE}},
        {"rgb to cmyk", &EnhanceRgb24ToCmyk32Fast, &EnhanceRgbToCmyk32, kRgb24, kCmyk32, {}},
        {"rgb to planes", &EnhanceRgb24ToKcmy8x4Fast, &EnhanceRgbToKcmy8x4, kRgb24, kKcmy8x4, {}},
        {"bgre to cmyk", &EnhanceBgre32ToCmyk32Pe8Fast, &EnhanceExtraToCmyk32Pe8, kBgre32, kCmyk32Pe8,
         {0xFE, 0x3E, 0xF7, 0x10, 0xFB}},
        {"bgre to planes", &EnhanceBgre32ToKcmy8x4Pe8Fast, &EnhanceExtraToKcmy8x4Pe8, kBgre32, kKcmy8x4Pe8,
         {0xFE, 0x3E, 0xFD, 0x10, 0xEB}},
    };
    ColorConversionState state;
    test::FillCmykState(state, 9);
    for (const Pair& pair : pairs) {
        for (const int32_t cls : {kClass600, kClass300}) {
            for (const int32_t mode : {2, 3}) {
                SCOPED_TRACE(::testing::Message() << pair.what << " class " << cls << " mode " << mode);
                // Of the 24 lines, 6 on each side are context, which serves both classes and
                // leaves 12 output lines.
                const Picture p = RandomPicture(pair.in, 64, 24, 11 * cls + mode, pair.extras);
                SourceBand in(p, pair.in, 6, 6);
                TestBand fast(pair.out, 64, 12), general(pair.out, 64, 12);
                state.rgbipMode = mode;
                // Both kernels get the same source and state, so return value, pixels, line tags
                // and the side results must all agree.
                EXPECT_EQ(pair.fast(in.band, fast.band, state, Context(cls)),
                          pair.general(in.band, general.band, state, Context(cls)));
                EXPECT_EQ(fast.buffer, general.buffer);
                EXPECT_EQ(fast.tags, general.tags);
                EXPECT_EQ(fast.side.bandClass, general.side.bandClass);
                EXPECT_EQ(fast.side.kEmpty, general.side.kEmpty);
                EXPECT_EQ(fast.side.cEmpty, general.side.cEmpty);
            }
        }
    }
}

// A single dark pixel (100) in white at 300 dpi: blur 178, out 22. At 600
// dpi the 4 x 4 grid gives (20 x 255 + 12 x 100 + 16) >> 5 = 197, out 3.
TEST(ImageProcessing, DarkPixelInWhiteIsSharpenedDown) {
    for (const auto& [cls, expected] : {std::pair{kClass300, 22}, std::pair{kClass600, 3}}) {
        Picture p;
        p.width = 5, p.lines = 5, p.pixelBytes = 1;
        p.bytes.assign(25, 255);
        p.bytes[12] = 100;
        SourceBand in(p, kGray8, 2, 2);
        TestBand out(kGray8, 5, 1);
        ColorConversionState state;
        EXPECT_EQ(SharpenGray8(in.band, out.band, state, Context(cls)), 1);
        EXPECT_EQ(out.buffer, (std::vector<uint8_t>{255, 255, uint8_t(expected), 255, 255})) << cls;
    }
}

// In a flat skin patch, neighbours 15 levels above the centre are averaged
// in and neighbours 16 above count as the centre.
TEST(ImageProcessing, SkinNeighboursWithin15LevelsAreAveragedIn) {
    for (const auto& [difference, expected] : {std::pair{15, 165}, std::pair{16, 150}}) {
        Picture p;
        p.width = 13, p.lines = 13, p.pixelBytes = 3;
        p.channel[0] = 0, p.channel[1] = 1, p.channel[2] = 2;
        for (int i = 0; i < 169; ++i) {
            // The centre alone has green 150. At 600 dpi the border is 6, so in a width of 13 only
            // column 6 is filtered. With a difference of 15 the sum is 48 x 165 + 150 = 8070,
            // which gives 165; with 16 all 48 neighbours count as 150 and the result stays 150.
            const int g = i == 6 * 13 + 6 ? 150 : 150 + difference;
            p.bytes.insert(p.bytes.end(), {200, uint8_t(g), 120});
        }
        SourceBand in(p, kRgb24, 6, 6);
        TestBand out(kRgb24, 13, 1);
        ColorConversionState state;
        state.rgbipMode = 2;
        EXPECT_EQ(EnhanceRgbToRgb(in.band, out.band, state, Context(kClass600)), 1);
        EXPECT_EQ(out.buffer[6 * 3 + 1], expected) << difference;
        // Red is flat, so smoothing has to give back exactly 200 in spite of the approximate
        // division.
        EXPECT_EQ(out.buffer[6 * 3 + 0], 200);
    }
}

// White bands write nothing and return 0; other classes and formats are
// refused.
TEST(ImageProcessing, WhiteBandsAndForeignFormatsReturnZero) {
    ColorConversionState state;
    test::FillCmykState(state, 1);
    const struct {
        BandContextKernel kernel;
        int32_t in, out;
    } kernels[] = {
        {&SharpenGray8, kGray8, kGray8},         {&SharpenRgb, kRgb24, kRgb24},
        {&EnhanceRgbToRgb, kRgb24, kRgb24},      {&EnhanceExtraToExtra, 86, 86},
        {&EnhanceRgbToCmyk32, kRgb24, kCmyk32},  {&EnhanceExtraToKcmy8x4Pe8, 86, kKcmy8x4Pe8},
    };
    for (const auto& k : kernels) {
        Picture p = RandomPicture(k.in, 20, 8, 1, {255});
        // Overwrites every byte, E bytes included, so the band is blank by either test.
        std::fill(p.bytes.begin(), p.bytes.end(), 255);
        SourceBand in(p, k.in, 0, 0);
        TestBand out(k.out, 20, 8);
        const std::vector<uint8_t> before = out.buffer;
        EXPECT_EQ(k.kernel(in.band, out.band, state, Context(kClass600)), 0) << k.in << " " << k.out;
        EXPECT_EQ(out.buffer, before);  // an object plane takes the E bytes, 255 here
        EXPECT_EQ(k.kernel(in.band, out.band, state, Context(2)), 0) << "1200 dpi";
    }
    // A band with colours in it, so that the 0 expected below comes from the gray output format
    // and not from a white band.
    Picture p = RandomPicture(kRgb24, 20, 8, 1, {});
    SourceBand in(p, kRgb24, 0, 0);
    TestBand gray(kGray8, 20, 8);
    EXPECT_EQ(SharpenRgb(in.band, gray.band, state, Context(kClass600)), 0);
    EXPECT_EQ(SelectImageProcessingKernel(26, kGray8, kGray8), nullptr) << "gray smoothing";
}

}  // namespace
}  // namespace tvra
