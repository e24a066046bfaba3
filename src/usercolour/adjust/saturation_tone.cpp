// Kinds 0 and 1, first step: saturation scaled in fixed hue sectors (the
// node takes the levels of the source node at the re-saturated colour),
// faded out over 20 degrees towards the unchosen sectors, and every level
// passed through a tone curve.
#include <array>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

// The three integer settings fill bytes 0 to 11; the boundaries follow, then one flag byte per
// sector.
constexpr size_t kBoundariesByte = 12;
constexpr size_t kFlagsByte = 24;
constexpr double kEdgeWidth = 20.0;

// The fixed saturation sectors: whether the hue lies in sector `s`.
bool InFixedSector(int sector, float hue) {
    // The ranges share no hue, so a node is rescaled at most once: 30 is red and not yellow, 330
    // is red and not magenta.
    switch (sector) {
        case kRed: return hue <= 30.0f || hue >= 330.0f;
        case kYellow: return 30.0f < hue && hue <= 90.0f;
        case kGreen: return 90.0f < hue && hue <= 150.0f;
        case kCyan: return 150.0f < hue && hue <= 210.0f;
        case kBlue: return 210.0f < hue && hue <= 270.0f;
        default: return 270.0f < hue && hue < 330.0f;  // magenta
    }
}

struct ToneCurve {
    std::array<int32_t, 256> tc{};
    float offset = 0;
    double span = 1;
};

ToneCurve MakeToneCurve(int32_t curveValue, int32_t contrastValue) {
    std::array<int32_t, 256> square{};
    std::array<int32_t, 256> root{};
    for (int v = 0; v < 256; ++v) square[v] = v * v / 255;
    // Several v can share a square, and the last one written stays, so root[1] ends as 22.
    for (int v = 0; v < 256; ++v) root[square[v]] = v;
    // Ink 0 stays 0 under the root curve, so paper stays paper.
    root[0] = 0;
    // Squares that no v reaches are still 0 and take the entry below: root[254] becomes 254,
    // copied from root[253].
    for (int y = 1; y < 256; ++y) {
        if (root[y] == 0) root[y] = root[y - 1];
    }
    ToneCurve curve;
    // Setting 4 is neutral, with offset 0 and span 1. Setting 6 gives offset -0.2 and span 1.4,
    // which spreads the inks about the middle, since 0.5 x 1.4 - 0.2 is 0.5 again.
    curve.offset = Single((static_cast<double>(contrastValue) - 4.0) * -0.1);
    curve.span = 1.0 - 2.0 * curve.offset;
    // Setting 4 gives weight 0 and a straight line; 8 gives the pure square curve, which lowers
    // ink 128 to 64; 0 gives the pure root curve, which raises ink 64 to 128.
    const float weight = Single((static_cast<double>(curveValue) - 4.0) * 0.25);
    for (int v = 0; v < 256; ++v) {
        curve.tc[v] = weight >= 0.0f ? Trunc((1.0 - weight) * v + static_cast<double>(weight) * square[v])
                                     : Trunc((1.0 + weight) * v - static_cast<double>(weight) * root[v]);
    }
    return curve;
}

// Setting 4 keeps the saturation and 8 doubles it. Below 4 the added term lifts the factor, so 2
// gives 0.6 and 0 still leaves 0.2 of the colour.
float SaturationFactor(int32_t value) {
    float factor = Single(value * 0.25);
    if (factor < 1.0f) factor = Single(factor + static_cast<double>(Single(0.2 - value * 0.05)));
    return factor;
}

// The curve counts for 60 percent and the unchanged ink for 40. Ink is capped at 254, so under
// neutral settings level 0 comes out as 1.
uint8_t ToneLevel(const ToneCurve& curve, uint8_t level) {
    const int32_t ink = 255 - level > 254 ? 254 : 255 - level;
    const float u = Single((curve.tc[ink] / 255.0 * curve.span + curve.offset) * 255.0);
    const double n = Clamp(Single(u * 0.6 + ink * 0.4), 0.0, 255.0);
    return static_cast<uint8_t>(Trunc(255.0 - n));
}

}  // namespace

void AdjustSaturationAndTone(const int32_t values[9], const uint8_t* source, uint8_t* destination) {
    const ToneCurve curve = MakeToneCurve(values[0], values[1]);
    const float factor = SaturationFactor(values[2]);
    const HueBoundaries bounds = BoundariesAt(values, kBoundariesByte);
    bool chosen[kSectorCount];
    for (int s = 0; s < kSectorCount; ++s) chosen[s] = ByteAt(values, kFlagsByte + s) != 0;
    static constexpr int kFixedOrder[kSectorCount] = {kRed, kYellow, kGreen, kCyan, kBlue, kMagenta};

    ForEachNode([&](int i, int j, int k, size_t offset) {
        const Hsv hsv = GridHsv(i, j, k);
        float saturation = hsv.saturation;
        for (int s : kFixedOrder) {
            if (chosen[s] && InFixedSector(s, hsv.hue)) saturation = Single(saturation * static_cast<double>(factor));
        }
        // A factor above 1 can push the saturation past its range, so it is limited before the
        // conversion to RGB.
        saturation = static_cast<float>(Clamp(saturation, 0.0, 1.0));
        const uint8_t* same = source + offset;
        // This may read any node of the source, so the destination has to be a separate table.
        const uint8_t* looked = LookupNode(source, ConvertHsvToRgb(hsv.hue, saturation, hsv.value), 0.5);
        uint8_t d[4] = {looked[0], looked[1], looked[2], looked[3]};
        // The fade follows the boundaries held in values, not the fixed sectors above; it mixes
        // the node's own source levels back in near each unchosen sector.
        for (int s = 0; s < kSectorCount; ++s) {
            if (chosen[s]) continue;
            if (const float w = RisingWeight(hsv.hue, bounds.Lower(s), kEdgeWidth); w >= 0.0f) {
                for (int q = 0; q < 4; ++q) d[q] = Blend(same[q], w, d[q]);
            }
            if (const float w = FallingWeight(hsv.hue, bounds.Upper(s), kEdgeWidth); w >= 0.0f) {
                for (int q = 0; q < 4; ++q) d[q] = Blend(d[q], w, same[q]);
            }
        }
        // The tone curve applies to every node and to black too, whether or not a sector was
        // chosen.
        for (int q = 0; q < 4; ++q) destination[offset + q] = ToneLevel(curve, d[q]);
    });
}

}  // namespace tvra::uccm
