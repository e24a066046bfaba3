// A threshold screen as the kernels read it: a cell of thresholds that tiles
// the page, in the layout of the service class that prepared it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/aligned_bytes.h"

namespace tvra {

// Thresholds per pixel for 1-, 2- and 4-bit output.
inline constexpr int32_t kLevels1Bit = 1;
inline constexpr int32_t kLevels2Bit = 3;
inline constexpr int32_t kLevels4Bit = 15;

// Cell values are kept only below this.
inline constexpr int32_t kCellValueLimit = 128;

struct PreparedScreen {
    int32_t cellWidth = 0;   // pixels
    int32_t cellHeight = 0;  // screen rows
    int32_t rowStride = 0;   // bytes from one threshold row to the next
    int32_t levels = 0;      // thresholds per pixel: 1, 3 or 15
    int32_t cellValue = 0;   // period in output bits when below 128, else 0
    AlignedBytes thresholds; // null = no screen
    size_t size = 0;         // bytes in `thresholds`

    bool HasThresholds() const { return thresholds != nullptr; }
    void Clear() { *this = PreparedScreen{}; }
};

// Output depth of a halftoned format; 0 for a format that is no halftone.
int32_t HalftoneOutputBits(int32_t format);

// True when the screen has thresholds, every row of its cell lies inside its
// buffer in the pixel-interleaved layout of its levels, and the first
// `count` entries of `columns` name whole pixels inside a row.
bool ScreenReadsStayInside(const PreparedScreen& screen, const uint16_t* columns, int32_t count);

}  // namespace tvra
