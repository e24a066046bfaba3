// The two edge-table layouts of the fine-edge stage: which byte of a table
// holds which tuning value. Tables come from the colour-table file (after a
// leading 16-bit word of their payload) or are the built-in ones.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

// The gray edge table: thresholds, options, a mode per flag index and
// eight replacement levels per input level.
namespace gray_edge {
inline constexpr size_t kSize = 17048;
inline constexpr size_t kThreshold = 0;     // T: difference of the classification
inline constexpr size_t kLevelLimit = 1;    // only levels below it are changed by the trees
inline constexpr size_t kFarOption = 2;     // F2: the far pixel does not matter
inline constexpr size_t kEnable = 3;        // 1: the stage runs with ID_FINEEDGE off
inline constexpr size_t kGapOption4 = 4;    // F4 .. F7: options of the gap tests
inline constexpr size_t kGapOption5 = 5;
inline constexpr size_t kGapOption6 = 6;
inline constexpr size_t kGapOption7 = 7;
inline constexpr size_t kModes = 153;       // one per flag index, bits 0 and 1
inline constexpr size_t kLevels = 409;      // row v: 65 bytes, E0 .. E7 first
inline constexpr size_t kLevelRow = 65;

// Pattern modes of the gray table.
inline constexpr uint8_t kModeTrees = 1;
inline constexpr uint8_t kModeSolidEdge = 2;
}  // namespace gray_edge

// The colour edge table: thresholds and limits, sixteen one-dimensional
// tables, the mode table, two two-dimensional tables and the black-text
// tables.
namespace colour_edge {
inline constexpr size_t kSize = 201480;
inline constexpr size_t kShift = 0;          // S: blend shift (low five bits)
inline constexpr size_t kThresholds = 1;     // tC, tM, tY, tK
inline constexpr size_t kKGate = 5;          // KG: trees A act only above it
inline constexpr size_t kTextMargins = 6;    // dC, dM, dY
inline constexpr size_t kLines = 9;          // L0 .. L15, 256 bytes each
inline constexpr size_t kTextGapK = 0x8009;  // TC
inline constexpr size_t kSpread = 0x8109;
inline constexpr size_t kKOnlyLimit = 0x810A;  // KL1
inline constexpr size_t kPairLimits = 0x810B;  // CLo, CHi, MLo, MHi, YLo, YHi
inline constexpr size_t kPairDifference1 = 0x8111;  // D1
inline constexpr size_t kPairDifference2 = 0x8112;  // D2
inline constexpr size_t kShiftKLimit = 0x8209;      // KL2
inline constexpr size_t kFarOption = 0x820C;        // FA
inline constexpr size_t kEnable = 0x820D;           // EN
inline constexpr size_t kModeTable = 0x10009;       // 4096 mode bytes
inline constexpr size_t kCyanPlane = 0x11009;       // T2C[c][a]
inline constexpr size_t kMagentaPlane = 0x21009;    // T2M[c][a]
inline constexpr size_t kTextDotK = 0x31009;        // TB
inline constexpr size_t kTextGrey = 0x31109;        // TA
inline constexpr size_t kTextOtherK = 0x31209;      // TD (255 entries)
inline constexpr size_t kModeCount = 4096;
}  // namespace colour_edge

// The built-in tables, used in place.
const uint8_t* BuiltinGrayEdgeTable();
const uint8_t* BuiltinColourEdgeTable();

}  // namespace tvra
