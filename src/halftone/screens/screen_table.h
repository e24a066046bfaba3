// The threshold-table format (a cell of thresholds with a 12-byte head) and
// the two builders that compose such a table from the parts of a colour-table
// file: a cell-order part (dot order within a dot cell and the order of the
// dot cells) or a matrix part, each mapped to thresholds through a curve.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tvra {

inline constexpr size_t kScreenTableHeadBytes = 12;
inline constexpr size_t kScreenCurveEntries = 256;
inline constexpr uint32_t kMaxScreenSide = 65535;

// A checked view of a threshold table: w x h pixels of n bytes after the head.
struct ScreenTableView {
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    int32_t bytesPerPixel = 0;  // 1, 4 or 16 by the levels word
    std::span<const uint8_t> pixels;

    // Threshold k of pixel (x, r).
    uint8_t Threshold(int32_t x, int32_t r, int32_t k) const {
        return pixels[(static_cast<size_t>(r) * width + x) * bytesPerPixel + k];
    }
};

// Bytes per pixel of a table with this levels word: 1, 4 (2 or 3) or 16 (15);
// 0 for any other value.
int32_t ScreenTableBytesPerPixel(int32_t levels);

// Empty when the head does not fit, a side is 0, the levels word is not 1, 3
// or 15, or the pixels do not fit the data.
std::optional<ScreenTableView> ParseScreenTable(std::span<const uint8_t> data);

// The threshold of a composed value through a curve of 256 ascending 16-bit
// entries (little-endian bytes): the first index of the quarter chosen by
// entries 63, 127 and 191 whose entry is not below the value, else 255.
uint8_t FindCurveLevel(std::span<const uint8_t> curve, int32_t value);

// Which levels words a cell-order builder accepts: the halftoning service
// also takes 2 levels (written as 3), the user-colour-table service does not.
enum class CellOrderLevels { kWithTwoLevels, kStrict };

// Composes a threshold table from a cell-order part's data and a curve (512
// bytes at least). Empty when the part is refused: a levels value not
// accepted, count 0, an empty or oversized screen, arrays that do not fit the
// data.
std::vector<uint8_t> BuildScreenFromCellOrder(std::span<const uint8_t> part,
                                              std::span<const uint8_t> curve,
                                              CellOrderLevels accepted);

// The same from a matrix part's data.
std::vector<uint8_t> BuildScreenFromMatrix(std::span<const uint8_t> part,
                                           std::span<const uint8_t> curve);

// Facts of a part that the loader needs besides the table.
struct CellOrderFacts {
    uint32_t dotCellWidth;  // a
    int32_t levels;         // L as stored
};
std::optional<CellOrderFacts> ReadCellOrderFacts(std::span<const uint8_t> part);

struct MatrixFacts {
    int32_t width;
    int32_t levels;
    uint32_t cellValue;  // 0: width x m
};
std::optional<MatrixFacts> ReadMatrixFacts(std::span<const uint8_t> part);

}  // namespace tvra
