// Preparation of threshold tables, byte tables and the built-in screens into
// a PreparedScreen, in the layout that the kernels of a service class read.
#pragma once

#include <cstdint>
#include <span>

#include "halftone/screens/prepared_screen.h"
#include "halftone/screens/screen_table.h"

namespace tvra {

// How multi-level thresholds lie in a prepared screen (1-bit screens have one
// layout for both). Interleaved: per pixel its thresholds then a 0 byte, 4 or
// 16 bytes, rows of 4w or 16w bytes. LevelRows: per screen row one row of
// rowStride bytes per threshold level, the cell row repeated to fill it.
enum class ScreenLayout { kInterleaved, kLevelRows };

// Each preparer first clears the screen, also when it then fails; 1 when the
// screen has thresholds. `levels` is 1, 3 or 15.
int32_t PrepareScreenFromTable(PreparedScreen* screen, const ScreenTableView& table,
                               int32_t levels, ScreenLayout layout);
int32_t PrepareScreenFromByteTable(PreparedScreen* screen, std::span<const uint8_t> byteTable,
                                   int32_t levels, ScreenLayout layout);

// By output format, then the cell-value rule (cell width x 1, 2 or 4 when
// below 128). 0 with the screen cleared for a format that is no halftone.
int32_t PrepareScreenForFormat(PreparedScreen* screen, std::span<const uint8_t> tableData,
                               int32_t format, ScreenLayout layout);
int32_t PrepareByteTableForFormat(PreparedScreen* screen, std::span<const uint8_t> byteTable,
                                  int32_t format, ScreenLayout layout);

// The built-in screen of the format's depth; cell value 0.
int32_t BuildDefaultScreen(PreparedScreen* screen, int32_t format, ScreenLayout layout);

// Stride of a wrapped row: the smallest multiple of 16 not below w + 16.
inline int32_t WrappedRowStride(int32_t width) { return (width + 31) & ~15; }

}  // namespace tvra
