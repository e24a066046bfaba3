// Our stand-in for a device's colour edge table. Device tables come in the
// colour-table file; this one is generated from stated rules so that a
// conversion without a file still smooths black text, thin lines and dots.
//
// The rules:
// - thresholds 31 (C, M, Y) and 95 (K), K gate 235, black-text margins 32,
//   spread 32, blend shift 2; the one-dimensional tables, the K-only and
//   two-colour limits, KL2, FA and the enable byte are 0;
// - T2C[c][a] keeps c where c >= 254 or a <= c + 32, gives max(0, c - 184)
//   at a = 255 and max(0, c - max(8, a - c - 32)) otherwise; T2M the same
//   with the fall max(4, (a - c - 32) / 2);
// - TA[v] = min(255, 4v); TB[v] = max(0, v - 192); TC[0] = 0, TC[v] = v + 16
//   for 1 .. 239, 255 above; TD[v] = max(0, v - 128);
// - the mode table: black text on colour (pixel mode 3) wherever the K flag
//   index is 3, K only (mode 1) at flag indices (2, 2, 2, 2), two-colour
//   (mode 2, with a byte that selects no pair) at (5, 5, 5, 5); elsewhere per
//   channel (mode 0): C and M take tree A where their own flag index is 2, 3
//   or 5, and the edge shift (2) on the first 208 entries in table order
//   whose own flag index is 4 and (1) on the first 208 whose own flag index
//   is 6; Y takes the edge shift only, on the first 74 entries of each kind.
#include <algorithm>
#include <array>

#include "fineedge/edge_tables.h"

namespace tvra {
namespace {

using namespace colour_edge;

constexpr int32_t kEdgeShiftEntries = 208;        // C and M, per kind
constexpr int32_t kYellowEdgeShiftEntries = 74;   // Y, per kind

uint8_t CyanReplacement(int32_t c, int32_t a) {
    if (c >= 254 || a <= c + 32) return static_cast<uint8_t>(c);
    if (a == 255) return static_cast<uint8_t>(std::max(0, c - 184));
    return static_cast<uint8_t>(std::max(0, c - std::max(8, a - c - 32)));
}

uint8_t MagentaReplacement(int32_t c, int32_t a) {
    if (c >= 254 || a <= c + 32) return static_cast<uint8_t>(c);
    if (a == 255) return static_cast<uint8_t>(std::max(0, c - 184));
    return static_cast<uint8_t>(std::max(0, c - std::max(4, (a - c - 32) / 2)));
}

// The sub-mode of one channel in a per-channel entry, counting the edge
// shifts given so far.
struct SubModeRule {
    bool treeA;     // tree A where the own flag index is 2, 3 or 5
    int32_t limit;  // edge shifts per kind
    int32_t lighterSide = 0;
    int32_t darkerSide = 0;
    uint8_t Next(int32_t flag) {
        if (treeA && (flag == 2 || flag == 3 || flag == 5)) return 3;
        if (flag == 4 && lighterSide < limit) return ++lighterSide, 2;
        if (flag == 6 && darkerSide < limit) return ++darkerSide, 1;
        return 0;
    }
};

void FillModeTable(uint8_t* modes) {
    SubModeRule cyan{true, kEdgeShiftEntries};
    SubModeRule magenta{true, kEdgeShiftEntries};
    SubModeRule yellow{false, kYellowEdgeShiftEntries};
    for (int32_t i = 0; i < static_cast<int32_t>(kModeCount); ++i) {
        const int32_t fc = i >> 9, fm = (i >> 6) & 7, fy = (i >> 3) & 7, fk = i & 7;
        if (fk == 3) {
            modes[i] = 3;
        } else if (fc == 2 && fm == 2 && fy == 2 && fk == 2) {
            modes[i] = 1;
        } else if (fc == 5 && fm == 5 && fy == 5 && fk == 5) {
            modes[i] = 2;
        } else {
            modes[i] = static_cast<uint8_t>(cyan.Next(fc) << 6 | magenta.Next(fm) << 4 |
                                            yellow.Next(fy) << 2);
        }
    }
}

std::array<uint8_t, kSize> MakeColourTable() {
    std::array<uint8_t, kSize> table{};
    table[kShift] = 2;
    table[kThresholds + 0] = 31;
    table[kThresholds + 1] = 31;
    table[kThresholds + 2] = 31;
    table[kThresholds + 3] = 95;
    table[kKGate] = 235;
    for (int32_t i = 0; i < 3; ++i) table[kTextMargins + i] = 32;
    table[kSpread] = 32;
    for (int32_t v = 0; v < 256; ++v) {
        table[kTextGapK + v] = static_cast<uint8_t>(v == 0 ? 0 : v <= 239 ? v + 16 : 255);
        table[kTextDotK + v] = static_cast<uint8_t>(std::max(0, v - 192));
        table[kTextGrey + v] = static_cast<uint8_t>(std::min(255, 4 * v));
        if (v < 255) table[kTextOtherK + v] = static_cast<uint8_t>(std::max(0, v - 128));
        for (int32_t a = 0; a < 256; ++a) {
            table[kCyanPlane + 256 * v + a] = CyanReplacement(v, a);
            table[kMagentaPlane + 256 * v + a] = MagentaReplacement(v, a);
        }
    }
    FillModeTable(&table[kModeTable]);
    return table;
}

}  // namespace

const uint8_t* BuiltinColourEdgeTable() {
    static const std::array<uint8_t, kSize> table = MakeColourTable();
    return table.data();
}

}  // namespace tvra
