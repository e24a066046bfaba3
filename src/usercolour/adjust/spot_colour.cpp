// Kind 4: one spot colour plus gray. Colours of the chosen hue sectors that
// are saturated and bright enough keep colour, printed with the mode's
// output colour; everything else is printed with black from its luminance.
#include <algorithm>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

// The seven integer settings, values[0] to values[6], fill bytes 0 to 27; the boundaries and then
// the sector flags follow.
constexpr size_t kBoundariesByte = 28;
constexpr size_t kFlagsByte = 40;
constexpr double kEdgeWidth = 20.0;

// Per sector: the levels it sets (cyan, magenta, yellow) and the bytes its
// soft edges blend (black always).
struct SpotSector {
    bool sets[3];
    bool blends[4];
};
// Rows are indexed by sector number, the same order as the flag bytes, so a row must not move
// without its sector constant.
constexpr SpotSector kSpotSectors[kSectorCount] = {
    {{false, true, true}, {false, true, true, true}},    // red
    {{true, false, true}, {true, false, true, true}},    // green
    {{true, true, false}, {true, true, false, true}},    // blue
    {{true, false, false}, {true, false, false, true}},  // cyan
    {{false, true, false}, {false, true, false, true}},  // magenta
    {{false, false, true}, {false, false, true, true}},  // yellow
};

// 255 - t((255 - level) x strength + 0.5), the product in integers.
int32_t ScaledLevel(int32_t level, int32_t strength) {
    // Strength multiplies the ink, not the level: level 200 at strength 2 is ink 55 doubled to
    // 110, so level 145. The 64-bit product keeps a large strength from overflowing.
    return 255 - CapTrunc(static_cast<double>(static_cast<int64_t>(255 - level) * strength) + 0.5);
}

}  // namespace

// A node starts as gray, gets colour from the chosen sectors, has that colour turned into the
// mode's inks, and last is tested for saturation and brightness. The test comes at the end because
// it can override all the steps before it.
void BuildSpotColorTable(const int32_t values[13], const uint8_t* source, uint8_t* destination) {
    const int32_t mode = values[0];
    const float thresholdFactor = static_cast<float>(values[5]);
    const int32_t valueThreshold = values[6];
    const HueBoundaries bounds = BoundariesAt(values, kBoundariesByte);
    ForEachNode([&](int i, int j, int k, size_t offset) {
        const uint8_t* s = source + offset;
        // The luminance comes from the grid colour and not from the source levels, so the gray
        // part does not depend on what the source table holds.
        const int32_t lum = CapTrunc(GridLevel(j) * 0.587 + GridLevel(i) * 0.299 + GridLevel(k) * 0.114 + 0.5);
        const uint8_t scaled[3] = {LowByte(ScaledLevel(s[0], values[1])), LowByte(ScaledLevel(s[1], values[2])),
                                   LowByte(ScaledLevel(s[2], values[3]))};
        const int32_t grayBlack = ScaledLevel(lum, values[4]);
        const Hsv hsv = GridHsv(i, j, k);
        uint8_t d[4] = {255, 255, 255, LowByte(grayBlack)};
        for (int sector = 0; sector < kSectorCount; ++sector) {
            if (ByteAt(values, kFlagsByte + sector) == 0) continue;
            const SpotSector& spot = kSpotSectors[sector];
            if (bounds.Inside(sector, hsv.hue)) {
                // Clearing first drops the gray start and the inks of an earlier sector, so where
                // chosen sectors overlap the later one decides.
                d[0] = d[1] = d[2] = 255;
                d[3] = s[3];
                for (int q = 0; q < 3; ++q) {
                    if (spot.sets[q]) d[q] = scaled[q];
                }
            }
            if (const float w = RisingWeight(hsv.hue, bounds.Lower(sector), kEdgeWidth); w >= 0.0f) {
                for (int q = 0; q < 4; ++q) {
                    if (spot.blends[q]) d[q] = Blend(s[q], w, d[q]);
                }
            }
            if (const float w = FallingWeight(hsv.hue, bounds.Upper(sector), kEdgeWidth); w >= 0.0f) {
                for (int q = 0; q < 4; ++q) {
                    if (spot.blends[q]) d[q] = Blend(d[q], w, s[q]);
                }
            }
        }
        // The lowest level is the heaviest ink, and it alone carries the strength into the mode's
        // inks: (255, 145, 180) in mode 3 becomes (145, 255, 255). A node without colour has m 255
        // and stays free of colour ink in modes 0 to 5.
        const uint8_t m = std::min({d[0], d[1], d[2]});
        switch (mode) {
            case 0: d[0] = 255, d[1] = m, d[2] = m; break;
            case 1: d[0] = m, d[1] = 255, d[2] = m; break;
            case 2: d[0] = m, d[1] = m, d[2] = 255; break;
            case 3: d[0] = m, d[1] = 255, d[2] = 255; break;
            case 4: d[0] = 255, d[1] = m, d[2] = 255; break;
            case 5: d[0] = 255, d[1] = 255, d[2] = m; break;
            default: break;
        }
        const float threshold =
            Single((1.0 - hsv.saturation) * thresholdFactor * (255.0 - hsv.value) / 255.0);
        const bool dark = hsv.value < valueThreshold;
        // Just above the threshold the colour is printed at half ink, which softens the change to
        // gray: level 145 is ink 110, halved to 55, so level 200.
        if (hsv.saturation <= threshold + 0.1 || dark) {
            for (int q = 0; q < 3; ++q) d[q] = LowByte(255 - CapTrunc((255 - d[q]) * 0.5 + 0.5));
            // Only nodes that carry colour get the reduced gray: grayBlack 155 is ink 100, taken
            // to 80, so level 175. The others keep the black they have.
            if (m != 255) d[3] = LowByte(255 - CapTrunc((255.0 - grayBlack) * 0.8 + 0.5));
        }
        // At or below the threshold, or when too dark, this replaces the half-ink result with pure
        // gray, so it must run second.
        if (hsv.saturation <= threshold || dark) {
            d[0] = d[1] = d[2] = 255;
            d[3] = LowByte(grayBlack);
        }
        std::copy(d, d + 4, destination + offset);
    });
}

}  // namespace tvra::uccm
