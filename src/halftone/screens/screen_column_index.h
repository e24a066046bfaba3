// Per-column offsets into a screen's threshold rows, so that the kernels look
// a column's thresholds up instead of taking the column modulo the cell width.
#pragma once

#include <cstdint>
#include <memory>

#include "halftone/screens/prepared_screen.h"

namespace tvra {

// One per screen; its table grows only and is refilled when the cell width or
// the spacing of the entries changes.
struct ScreenColumnCache {
    int32_t cellWidth = 0;
    int32_t capacity = 0;
    int32_t bytesPerPixel = 0;  // spacing the entries were filled with
    std::unique_ptr<uint16_t[]> table;
};

// The column index of at least `count` entries: entry i = (i mod w) x
// bytesPerPixel. Null for a null screen or cache, a screen without cell
// width, a count below 1, or no memory (the cache is then left empty).
const uint16_t* FillScreenColumnIndex(const PreparedScreen* screen, int32_t count,
                                      ScreenColumnCache* cache, int32_t bytesPerPixel);

// Bytes per pixel of a screen in the pixel-interleaved layout: 4 for 3
// levels, 16 for 15, else 1.
int32_t InterleavedBytesPerPixel(int32_t levels);

}  // namespace tvra
