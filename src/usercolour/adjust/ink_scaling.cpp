// Kinds 9 and 10: the black ink of every node scaled, with an amount in
// proportion to it moved into or out of the colour inks; and fixed ink
// offsets that grow towards the dark and the light end of the table.
#include <algorithm>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {

void ScaleBlackInk(int32_t value0, int32_t value1, const uint8_t* source, uint8_t* destination) {
    const float blackFactor = Single(value0 * 0.25);
    const float transfer = Single(value1 * 0.25 - 1.0);
    ForEachNode([&](int, int, int, size_t offset) {
        const uint8_t* level = source + offset;
        uint8_t* out = destination + offset;
        const int32_t blackInk = 255 - level[3];
        for (int q = 0; q < 3; ++q) {
            const int64_t scaled = 255 - static_cast<int64_t>(Trunc((255 - level[q]) + blackInk * static_cast<double>(transfer)));
            out[q] = static_cast<uint8_t>(std::clamp<int64_t>(scaled, 0, 255));
        }
        // A negative factor gives no black ink.
        const double v = Clamp(blackInk * static_cast<double>(blackFactor) + 0.5, 0.0, 255.0);
        out[3] = static_cast<uint8_t>(255 - Trunc(v));
    });
}

void AdjustInksByLightness(const int32_t values[8], const uint8_t* source, uint8_t* destination) {
    int64_t step[7];
    for (int q = 0; q < 7; ++q) step[q] = 2 * static_cast<int64_t>(values[q]) - 4;
    ForEachNode([&](int i, int j, int k, size_t offset) {
        const uint8_t* level = source + offset;
        uint8_t* out = destination + offset;
        if (i == 16 && j == 16 && k == 16) {
            std::fill(out, out + 4, 255);
            return;
        }
        const int64_t band = Trunc(i * 0.333 + j * 0.333 + k * 0.333);
        for (int q = 0; q < 4; ++q) {
            int64_t ink = 255 - level[q];
            if (band <= 7) ink += (8 - band) * step[q];
            if (band >= 8 && q < 3) ink += (band - 8) * step[4 + q];
            out[q] = static_cast<uint8_t>(255 - std::clamp<int64_t>(ink, 0, 255));
        }
    });
}

}  // namespace tvra::uccm
