// Kind 6: colours of the chosen hue sectors that are saturated and bright
// enough printed as paper white, with a 20-degree soft band outside each
// chosen sector; the mode byte decides what the other colours become.
#include <algorithm>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

constexpr size_t kBoundariesByte = 8;
constexpr size_t kFlagsByte = 20;
constexpr size_t kModeByte = 26;
constexpr double kEdgeWidth = 20.0;

}  // namespace

// Nodes are sorted by the hue, saturation and value of their grid position; the source levels only
// supply what is printed. The result is built in d and written last, because the fade at the end
// still reads s.
void DropOutHueSectors(const int32_t values[8], const uint8_t* source, uint8_t* destination) {
    const float thresholdFactor = static_cast<float>(values[0]);
    const int32_t valueThreshold = values[1];
    const HueBoundaries bounds = BoundariesAt(values, kBoundariesByte);
    const bool whitenFailing = ByteAt(values, kModeByte) != 0;
    ForEachNode([&](int i, int j, int k, size_t offset) {
        const uint8_t* s = source + offset;
        uint8_t d[4] = {s[0], s[1], s[2], s[3]};
        const Hsv hsv = GridHsv(i, j, k);
        // Brighter colours need less saturation: with factor 2, saturation 0.5 and value 155 the
        // threshold is 0.5 x 2 x 100 / 255, about 0.39, which the node meets; at value 255 it is
        // 0.
        const float threshold =
            Single((1.0 - hsv.saturation) * thresholdFactor * (255.0 - hsv.value) / 255.0);
        const bool dark = hsv.value < valueThreshold;
        const bool passes = threshold <= hsv.saturation && valueThreshold < hsv.value;
        for (int sector = 0; sector < kSectorCount; ++sector) {
            if (ByteAt(values, kFlagsByte + sector) == 0) continue;
            if (passes && bounds.Inside(sector, hsv.hue)) std::fill(d, d + 4, 255);
            // The soft bands do not look at passes; a node in them that is too gray or too dark is
            // settled by the threshold steps below.
            if (const float w = RisingWeight(hsv.hue, bounds.Lower(sector), kEdgeWidth); w >= 0.0f) {
                for (uint8_t& byte : d) byte = Blend(255, w, byte);
            }
            if (const float w = FallingWeight(hsv.hue, bounds.Upper(sector), kEdgeWidth); w >= 0.0f) {
                for (uint8_t& byte : d) byte = Blend(byte, w, 255);
            }
        }
        const double saturation = hsv.saturation;
        if (whitenFailing) {
            if (saturation <= threshold || dark) {
                std::fill(d, d + 4, 255);
            } else {
                // Level 255 means no ink, so the colours that stay lose their black.
                d[3] = 255;
            }
        } else {
            // Passing gradually back to the source levels below the threshold.
            if (saturation <= threshold + 0.1 || dark) {
                // The three steps build on one another, so their order matters: from s 100 and d
                // 255 the first gives 208, the second 121, and the last restores 100. A dark node
                // runs through all three.
                for (int q = 0; q < 4; ++q) d[q] = static_cast<uint8_t>(Trunc(s[q] * 0.3 + d[q] * 0.7));
            }
            if (saturation <= threshold || dark) {
                for (int q = 0; q < 4; ++q) d[q] = static_cast<uint8_t>(Trunc(d[q] * 0.2 + s[q] * 0.8));
            }
            if (saturation <= threshold - 0.1 || dark) std::copy(s, s + 4, d);
        }
        std::copy(d, d + 4, destination + offset);
    });
}

}  // namespace tvra::uccm
