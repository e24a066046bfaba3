// Kinds 5 and 7: the colours of chosen hue sectors given a new hue (kind 5
// one of the six primary and secondary hues, kind 7 the sector's own hue
// moved by up to 60 degrees), each node taking the levels of the source
// node at the re-coloured colour, faded back to the source over 15 degrees
// at every sector boundary.
#include <algorithm>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

constexpr double kFadeWidth = 15.0;
// The sectors in the order the tests run; a later passing test wins.
constexpr int kTestOrder[kSectorCount] = {kRed, kYellow, kGreen, kCyan, kBlue, kMagenta};

bool InsideStrict(const HueBoundaries& bounds, int sector, float hue) {
    if (sector == kRed) return hue < bounds.Upper(kRed) || hue > bounds.Lower(kRed);
    return bounds.Lower(sector) < hue && hue < bounds.Upper(sector);
}

// The new hue brought back into 0 to 360 by one turn at most.
float WrapOnce(double hue) {
    float wrapped = Single(hue);
    if (wrapped < 0.0f) wrapped = Single(wrapped + 360.0);
    if (wrapped > 360.0f) wrapped = Single(wrapped - 360.0);
    return wrapped;
}

// Each node from the source node at its colour with the hue `NewHue` gives.
template <class NewHue>
void RecolourNodes(const HueBoundaries& bounds, const uint8_t* source, uint8_t* destination, NewHue&& newHue) {
    ForEachNode([&](int i, int j, int k, size_t offset) {
        const Hsv hsv = GridHsv(i, j, k);
        const float hue = WrapOnce(newHue(hsv.hue));
        const uint8_t* same = source + offset;
        const uint8_t* looked = LookupNode(source, ConvertHsvToRgb(hue, hsv.saturation, hsv.value), 0.0);
        uint8_t d[4] = {looked[0], looked[1], looked[2], looked[3]};
        for (double boundary : bounds.a) {
            if (boundary - kFadeWidth <= hsv.hue && hsv.hue <= boundary) {
                const float w = Single((hsv.hue - (boundary - kFadeWidth)) / kFadeWidth);
                for (int q = 0; q < 4; ++q) d[q] = Blend(same[q], w, looked[q]);
            }
            if (boundary <= hsv.hue && hsv.hue <= boundary + kFadeWidth) {
                const float w = Single((hsv.hue - boundary) / kFadeWidth);
                for (int q = 0; q < 4; ++q) d[q] = Blend(looked[q], w, same[q]);
            }
        }
        std::copy(d, d + 4, destination + offset);
    });
}

}  // namespace

void ReplaceSectorHues(const int32_t values[12], const uint8_t* source, uint8_t* destination) {
    const HueBoundaries bounds = BoundariesAt(values, 24);
    RecolourNodes(bounds, source, destination, [&](float hue) {
        double newHue = hue;
        for (int sector : kTestOrder) {
            if (ByteAt(values, 36 + sector) != 0 && InsideStrict(bounds, sector, hue)) {
                newHue = 60.0 * HalfAt(values, 2 * sector);
            }
        }
        return newHue;
    });
}

void ShiftSectorHues(const int32_t values[18], const uint8_t* source, uint8_t* destination) {
    static constexpr double kNominalHue[kSectorCount] = {0, 120, 240, 180, 299, 60};  // magenta at 299
    const HueBoundaries bounds = BoundariesAt(values, 48);
    RecolourNodes(bounds, source, destination, [&](float hue) {
        double newHue = hue;
        for (int sector : kTestOrder) {
            const int64_t setting = values[sector];
            if (setting == -1 || !bounds.Inside(sector, hue)) continue;
            const int64_t shift = setting < 4 ? 15 * (setting - 4) : 15 * (setting - 3);
            newHue = kNominalHue[sector] + static_cast<double>(shift);
        }
        return newHue;
    });
}

}  // namespace tvra::uccm
