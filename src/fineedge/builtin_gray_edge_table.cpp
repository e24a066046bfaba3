#include <array>

#include "fineedge/edge_tables.h"

namespace tvra {
namespace {

// The built-in gray table: threshold 80, level limit 235, the pattern trees
// on for flag indices 2, 3 and 5, and per level v the replacements
// E0 = v, E1 = v - 128, E2 = v, E3 = v + 128, E4 = v, E5 = v - 64, E6 = E7 = 0
// (clamped to 0 .. 255).
constexpr std::array<uint8_t, gray_edge::kSize> MakeGrayTable() {
    using namespace gray_edge;
    std::array<uint8_t, kSize> table{};
    table[kThreshold] = 80;
    table[kLevelLimit] = 235;
    table[kModes + 2] = kModeTrees;
    table[kModes + 3] = kModeTrees;
    table[kModes + 5] = kModeTrees;
    for (int v = 1; v < 256; ++v) {
        uint8_t* row = &table[kLevels + kLevelRow * v];
        row[0] = static_cast<uint8_t>(v);
        row[1] = static_cast<uint8_t>(v > 128 ? v - 128 : 0);
        row[2] = static_cast<uint8_t>(v);
        row[3] = static_cast<uint8_t>(v + 128 < 255 ? v + 128 : 255);
        row[4] = static_cast<uint8_t>(v);
        row[5] = static_cast<uint8_t>(v > 64 ? v - 64 : 0);
    }
    return table;
}

constexpr std::array<uint8_t, gray_edge::kSize> kBuiltinGrayTable = MakeGrayTable();

}  // namespace

const uint8_t* BuiltinGrayEdgeTable() { return kBuiltinGrayTable.data(); }

}  // namespace tvra
