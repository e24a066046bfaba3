// Kinds 2 and 3: every colour reduced to its luminance and printed in one
// tint of one or two colour inks; kind 3 keeps the source black, scaled, and
// takes it out of the tint inks.
#include <algorithm>

#include "usercolour/adjust/uccm_kinds.h"
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {
namespace {

constexpr int32_t kNoInk = -1;

// The tint inks of a darkness, cyan, magenta and yellow; kNoInk where the
// mode prints none. False for a mode outside 0 to 5.
bool TintInks(int32_t mode, const int32_t* s, int32_t darkness, int32_t (&inks)[3]) {
    const double d = darkness;
    inks[0] = inks[1] = inks[2] = kNoInk;
    switch (mode) {
        case 0:
            inks[1] = CapTrunc(s[2] * d * 1.2 + 0.5);
            inks[2] = CapTrunc(d * s[3] * 0.8 + 0.5);
            return true;
        case 1:
            inks[0] = CapTrunc(s[1] * d + 0.5);
            inks[2] = CapTrunc(d * s[3] + 0.5);
            return true;
        case 2:
            inks[0] = CapTrunc(s[2] * d * 1.2 + 0.5);
            inks[1] = CapTrunc(d * s[3] * 0.8 + 0.5);
            return true;
        case 3: inks[0] = CapTrunc(d * s[1] + 0.5); return true;
        case 4: inks[1] = CapTrunc(d * s[2] + 0.5); return true;
        case 5: inks[2] = CapTrunc(d * s[3] + 0.5); return true;
        default: return false;
    }
}

int32_t Darkness(int i, int j, int k) {
    return 255 - CapTrunc(GridLevel(j) * 0.587 + GridLevel(i) * 0.299 + GridLevel(k) * 0.114 + 0.5);
}

// Levels of one node: the tint over (255, 255, 255, black), or the source
// node for a mode without tint.
void TintNode(const int32_t* values, int i, int j, int k, const uint8_t* source, uint8_t black, uint8_t* out) {
    int32_t inks[3];
    if (!TintInks(values[0], values, Darkness(i, j, k), inks)) {
        std::copy(source, source + 4, out);
        return;
    }
    for (int q = 0; q < 3; ++q) out[q] = inks[q] == kNoInk ? 255 : LowByte(255 - inks[q]);
    out[3] = black;
}

}  // namespace

void BuildMonotoneTable(const int32_t values[4], const uint8_t* source, uint8_t* destination) {
    ForEachNode([&](int i, int j, int k, size_t offset) {
        TintNode(values, i, j, k, source + offset, 255, destination + offset);
    });
}

void BuildMonotoneTableWithBlack(const int32_t values[5], const uint8_t* source, uint8_t* destination) {
    ForEachNode([&](int i, int j, int k, size_t offset) {
        const uint8_t* node = source + offset;
        uint8_t* out = destination + offset;
        TintNode(values, i, j, k, node, node[3], out);
        if (values[0] == -1) return;
        const int64_t blackProduct = static_cast<int64_t>(255 - node[3]) * values[4];
        const int32_t blackInk = CapTrunc(static_cast<double>(blackProduct) * 1.2 + 0.5);
        out[3] = LowByte(255 - static_cast<int64_t>(blackInk));
        for (int q = 0; q < 3; ++q) {
            out[q] = LowByte(255 - std::max<int64_t>(255 - static_cast<int64_t>(blackInk) - out[q], 0));
        }
    });
}

}  // namespace tvra::uccm
