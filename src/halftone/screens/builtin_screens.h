// The screens used when the colour-table file offers none: one per output
// depth, for every colorant and for default and alternate screens alike.
#pragma once

#include <cstdint>
#include <span>

namespace tvra {

struct BuiltinScreen {
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t rowStride;
    int32_t levels;
    // As stored: 1-bit rows of 96 bytes; 2- and 4-bit screens as level rows,
    // each of 48 bytes holding the 24 thresholds of one level twice.
    std::span<const uint8_t> bytes;
};

// The built-in screen for 1-, 2- or 4-bit output; bits must be 1, 2 or 4.
BuiltinScreen GetBuiltinScreen(int32_t bits);

}  // namespace tvra
