/*
 * Derives colour gains from a page's measures and bakes them into lookup tables.
 * AnalyzeIbcePageColor creates the block statistics, measures the page, lets DecideIbceColorGains
 * turn the measures into a sector matrix and adjusted hue gains, and has BuildIbceColorMap run
 * each grid node through the matrix first and the hue gain second. Slots 5 to 7 are only read. The
 * fixed-point scales differ: 256 stands for one in the matrix weights, 1024 in luma and chroma, 16
 * in the hue gains.
 */
#include "colour/ibce_colour_map.h"

#include <algorithm>
#include <cstring>

#include "colour/ibce_tables.h"
#include "colour/tetrahedral_interpolation.h"

namespace tvra {
namespace {

constexpr int32_t kGainLimit = 270;

// Expects first above second. For yellow (120, 80) a measure of 121 gives 256, which is no change,
// 100 gives 270 and 80 gives 280: the weaker the page's colour, the stronger the gain.
int32_t Gain(int32_t measure, int32_t first, int32_t second, int32_t aboveSecond, int32_t otherwise) {
    if (measure > first) return 256;
    return measure > second ? aboveSecond : otherwise;
}

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

struct YCC {
    int32_t y, cr, cb;
};
// The luma weights sum to 1024 and each chroma row sums to 0, so equal channels give chroma of
// exactly 0.
YCC ToYCC(const int32_t (&rgb)[3]) {
    return {306 * rgb[0] + 601 * rgb[1] + 117 * rgb[2], 512 * rgb[0] - 429 * rgb[1] - 83 * rgb[2],
            512 * rgb[2] - 339 * rgb[1] - 173 * rgb[0]};
}

// Back from luma and scaled chroma, unclamped.
void FromYCC(int32_t y, int32_t cr2, int32_t cb2, int32_t (&rgb)[3]) {
    const int32_t yb = (y + 512) << 10;
    rgb[0] = (1436 * cr2 - 13 * cb2 + yb) >> 20;
    rgb[1] = (-352 * cb2 - 731 * cr2 + yb) >> 20;
    rgb[2] = (1814 * cb2 + 10 * cr2 + yb) >> 20;
}

// The hue gain (x 1024) at a hue in degrees x 1024.
int32_t HueGain(const IbceHueGains& g, int32_t hue) {
    struct Span {
        int32_t below, from, a, b, weight;
    };
    // Each span runs linearly from gain a to gain b; weight is about 1024 divided by the span's
    // degrees, 64 for 16 and 17 for 60. With the starting gains, 90 degrees is 92160: t = 30720,
    // (6 * 30720 * 17 + 512) >> 10 = 3060, plus 16 << 10 gives 19444, close to 19 sixteenths. The
    // last span leads back to gain 0.
    static constexpr Span kSpans[] = {{16384, 0, 0, 1, 64},           {45056, 16384, 1, 1, 0},
                                      {61440, 45056, 1, 2, 64},       {122880, 61440, 2, 3, 17},
                                      {184320, 122880, 3, 4, 17},     {245760, 184320, 4, 5, 17},
                                      {307200, 245760, 5, 6, 17},     {1 << 30, 307200, 6, 0, 17}};
    for (const Span& s : kSpans) {
        if (hue < s.below) {
            const int64_t t = hue - s.from;
            return static_cast<int32_t>((((int64_t{g[s.b]} - g[s.a]) * t * s.weight + 512) >> 10) + (int64_t{g[s.a]} << 10));
        }
    }
    return g[0] << 10;
}

}  // namespace

IbceSectorMatrix DecideIbceColorGains(IbceHueGains& h, const IbcePageMeasures& m) {
    const int32_t gY = Gain(m.yellowChroma, 120, 80, 270, 280);
    const int32_t gG = Gain(m.greenChroma, 220, 180, 270, 280);
    const int32_t gB = Gain(m.blueChroma, 220, 180, 260, 270);
    const int32_t gC = Gain(m.cyanChroma, 180, 140, 270, 280);
    const int32_t gM = Gain(m.magentaChroma, 220, 180, 270, 280);
    const int32_t gYG = (gY + 3 * gG) >> 2;
    const int32_t gM2 = (3 * gM + 256) >> 2;
    // Lifts the brightest luma towards 256 within the limit: 252 gives 260, while 242 and less
    // reach 270.
    const int32_t L = m.lumaMaximum == 0 ? kGainLimit : std::min(65536 / m.lumaMaximum, kGainLimit);
    h[1] = (((h[1] * 512) / (gY + 256)) * (gY + 256)) >> 9;
    h[2] = (h[2] * gY) >> 8;
    h[3] = (h[3] * gYG) >> 8;
    h[4] = (h[4] * gC) >> 8;
    h[6] = (h[6] * gM2) >> 8;
    // In each sector the three weights of an output channel sum to L, so equal channels are scaled
    // by L / 256 and stay neutral. Sector 0, output 0: 256 + (gY - 256) + (L - gY) = L. A changed
    // entry needs its counterpart changed too.
    return IbceSectorMatrix{{
        {256, 256, gM2, gY, L, L},
        {gY - 256, L - gM2, L - gM2, 0, 0, 0},
        {L - gY, gM2 - 256, 0, L - gY, 0, 0},
        {0, 0, 0, gY - gYG, L - gC, L - gC},
        {gY, L, L, gYG, gYG, gC},
        {L - gY, 0, 0, L - gY, gC - gYG, 0},
        {0, 0, gM2 - gB, 0, L - gC, L - gC},
        {0, L - gM2, L - gM2, 0, 0, gC - gB},
        {L, gM2, gB, L, gC, gB},
    }};
}

void ApplyIbceSectorMatrix(const IbceSectorMatrix& matrix, int32_t (&rgb)[3]) {
    const YCC c = ToYCC(rgb);
    const int32_t c2 = (c.cr >> 10) * (c.cr >> 10) + (c.cb >> 10) * (c.cb >> 10);
    // Weak chroma is damped: the factor grows from 896 / 1024 at c2 = 0 to 1023 / 1024 at 127 and
    // is one from 128 on.
    const int32_t f = c2 < 128 ? c2 + 896 : 1024;
    int32_t v[3];
    FromYCC(c.y, (f * c.cr + 512) >> 10, (f * c.cb + 512) >> 10, v);
    // Numbers the order of the channels from 0 to 5, taken after the damping: (200, 100, 50) gives
    // 0, (50, 100, 200) gives 3 + 1 + 1 = 5, and equal channels also give 5.
    const int s = 3 * (v[1] >= v[0]) + (v[2] >= v[1]) + (v[2] >= v[0]);
    for (int o = 0; o < 3; ++o) {
        rgb[o] = Clamp255((matrix[3 * o][s] * v[0] + matrix[3 * o + 1][s] * v[1] + matrix[3 * o + 2][s] * v[2] + 128) >> 8);
    }
}

int32_t ApplyIbceHueGain(const IbceHueGains& gains, int32_t (&rgb)[3]) {
    if (gains[7] != 0 || std::max({rgb[0], rgb[1], rgb[2]}) == std::min({rgb[0], rgb[1], rgb[2]})) return 0;
    const YCC c = ToYCC(rgb);
    const int32_t c2 = ((c.cb >> 10) * (c.cb >> 10) + (c.cr >> 10) * (c.cr >> 10)) >> 5;
    const int64_t lum = IbceLumaGainTable()[std::clamp(c.y >> 10, 0, 255)];
    // Each table value is averaged with 1024, here and for luma two steps on, which halves its
    // distance from one. With both at 1024 and a hue gain of 16 sixteenths, k comes to 1024 and
    // the chroma stays as it is.
    const int64_t chr = (int64_t{IbceChromaGainTable()[std::min(c2, 255)]} * 4 + 4096) >> 3;
    const int64_t g = HueGain(gains, IbceHue(rgb[0], rgb[1], rgb[2]));
    const int64_t k = (g * ((chr * ((lum * 2 + 2048) >> 2) + 512) >> 10) + 8192) >> 14;
    FromYCC(c.y, static_cast<int32_t>((k * c.cr) >> 10), static_cast<int32_t>((k * c.cb) >> 10), rgb);
    for (int32_t& v : rgb) v = Clamp255(v);
    return 1;
}

int32_t BuildIbceColorMap(ColorConversionState& state, const IbceSectorMatrix* matrix, const IbceHueGains* gains) {
    for (int i = 0; i < 4; ++i) state.luts[i].Clear();
    LutSlot& map = state.luts[0];
    map.Reset(4);
    AlignedBytes mapData = AllocateAlignedBytes(kCmykLutBytes);
    // The composed tables start as copies of the CMYK tables; only tables of
    // the standard geometry can be composed node by node.
    for (int t = 0; t < 3; ++t) {
        const LutSlot& source = state.luts[kLutCmykObject0 + t];
        if (!source.HasData() || !source.IsStandardCmyk()) continue;
        LutSlot& composed = state.luts[1 + t];
        composed.Reset(4);
        composed.data = AllocateAlignedBytes(kCmykLutBytes);
        if (!composed.HasData()) {
            composed.Clear();
            continue;
        }
        std::memcpy(composed.data.get(), source.data.get(), kCmykLutBytes);
    }
    // Without memory for the map, slot 0 stays without data and the composed tables are plain
    // copies.
    if (!mapData) return 1;
    std::memset(mapData.get(), 0xFF, kCmykLutBytes);
    for (int i0 = 0; i0 < kLutGridPoints; ++i0) {
        for (int i1 = 0; i1 < kLutGridPoints; ++i1) {
            for (int i2 = 0; i2 < kLutGridPoints; ++i2) {
                const int32_t input[3] = {NodeLevel(i0), NodeLevel(i1), NodeLevel(i2)};
                int32_t colour[3] = {input[0], input[1], input[2]};
                if (matrix != nullptr) ApplyIbceSectorMatrix(*matrix, colour);
                if (gains != nullptr) ApplyIbceHueGain(*gains, colour);
                const size_t node = ((size_t(i0) * kLutGridPoints + i1) * kLutGridPoints + i2) * 4;
                for (int c = 0; c < 3; ++c) mapData[node + c] = static_cast<uint8_t>(colour[c]);
                // An unchanged node already holds the right bytes from the copy. Changed ones are
                // looked up in the source table, never in the copy being rewritten, so the order
                // of the nodes does not matter.
                if (colour[0] == input[0] && colour[1] == input[1] && colour[2] == input[2]) continue;
                const uint8_t at[3] = {uint8_t(colour[0]), uint8_t(colour[1]), uint8_t(colour[2])};
                for (int t = 0; t < 3; ++t) {
                    if (!state.luts[1 + t].HasData()) continue;
                    InterpolateTetrahedral(state.luts[kLutCmykObject0 + t], at, state.luts[1 + t].data.get() + node);
                }
            }
        }
    }
    map.data = std::move(mapData);
    return 1;
}

int32_t AnalyzeIbcePageColor(ColorConversionState& state, const IbcePageImage* image, int32_t lineStep) {
    if (image == nullptr) {
        state.ibceStatistics.reset();
        for (int i = 0; i < 4; ++i) state.luts[i].Clear();
        return 1;
    }
    IbceStatistics* s = CreateIbceStatistics(state, *image);
    if (s == nullptr) {
        // No colour map of an earlier page stays.
        for (int i = 0; i < 4; ++i) state.luts[i].Clear();
        return 1;
    }
    s->cellShift = lineStep == 8 ? 6 : 7;
    IbcePageMeasures measures;
    BuildIbceBlockStatistics(*image, *s, measures);
    IbceHueGains gains = kIbceStartHueGains;
    const IbceSectorMatrix matrix = DecideIbceColorGains(gains, measures);
    BuildIbceColorMap(state, image->noPageMeasures == 0 ? &matrix : nullptr, image->noHueGains == 0 ? &gains : nullptr);
    s->smoothingOff = image->smoothingOff;
    s->sharpenOff = image->sharpenOff;
    s->mappingOff = image->noBlockMapping != 0 && image->noPageMeasures != 0 && image->noHueGains != 0;
    return 1;
}

}  // namespace tvra
