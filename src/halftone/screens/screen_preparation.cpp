/*
 * Turns a threshold table, a byte table or a built-in screen into the buffer that the kernels
 * read. The format-based entry points map the output format to a bit depth, the depth to a level
 * count, and hand over to the level-based preparers. These check their source and pass a lookup
 * function to one shared filler, which owns the size arithmetic and both layouts. Just the
 * built-in screen can skip the filler, when its stored bytes already have the wanted layout. The
 * cell value is set last, because it depends on the finished screen.
 */
#include "halftone/screens/screen_preparation.h"

#include <cstring>

#include "halftone/screens/builtin_screens.h"
#include "platform/byte_order.h"
#include "halftone/screens/screen_column_index.h"

namespace tvra {
namespace {

// Two little-endian 16-bit words: bytes per row, then rows.
constexpr size_t kByteTableHeadBytes = 4;

// A depth other than 1 or 2 counts as 4 bits, so callers must turn away depth 0 first.
int32_t LevelsOfBits(int32_t bits) {
    return bits == 1 ? kLevels1Bit : bits == 2 ? kLevels2Bit : kLevels4Bit;
}

// Fills `screen` with w x h pixels of `levels` thresholds, threshold(x, r, k)
// giving each, in the layout of the levels and class.
template <typename Threshold>
int32_t Fill(PreparedScreen* screen, int32_t width, int32_t height, int32_t levels,
             ScreenLayout layout, Threshold threshold) {
    screen->Clear();
    if (width < 1 || height < 1) return 0;
    // A 1-bit screen has one threshold per pixel, so it takes the wrapped row form whatever layout
    // is asked for.
    const bool interleaved = levels != kLevels1Bit && layout == ScreenLayout::kInterleaved;
    const int32_t bytesPerPixel = interleaved ? InterleavedBytesPerPixel(levels) : 1;
    // Column offsets are 16-bit entries: an interleaved row must keep every
    // pixel's offset below 65536.
    if (interleaved && int64_t{width - 1} * bytesPerPixel > 0xFFFF) return 0;
    // Width 20 gives a wrapped stride of 48. The surplus is at least 16 bytes, so a 16-byte read
    // starting at any column of the cell stays inside its row.
    const int64_t rowStride = interleaved ? int64_t{width} * bytesPerPixel : WrappedRowStride(width);
    const int64_t rowsPerScreenRow = interleaved || levels == kLevels1Bit ? 1 : levels;
    // A 20 x 10 cell with 3 levels takes 80 x 1 x 10 = 800 bytes interleaved, and 48 x 3 x 10 =
    // 1440 bytes as level rows.
    const int64_t size = rowStride * rowsPerScreenRow * height;
    AlignedBytes buffer = AllocateAlignedBytes(static_cast<size_t>(size));
    if (buffer == nullptr) return 0;
    uint8_t* out = buffer.get();
    for (int32_t r = 0; r < height; ++r) {
        if (interleaved) {
            for (int32_t x = 0; x < width; ++x) {
                for (int32_t k = 0; k < levels; ++k) *out++ = threshold(x, r, k);
                *out++ = 0;
            }
        } else {
            for (int64_t k = 0; k < rowsPerScreenRow; ++k) {
                // The modulo repeats the cell row up to the stride: for width 20 and stride 48,
                // columns 0-19 twice, then 0-7.
                for (int64_t i = 0; i < rowStride; ++i) {
                    *out++ = threshold(static_cast<int32_t>(i % width), r, static_cast<int32_t>(k));
                }
            }
        }
    }
    // The fields are set after the buffer is filled, so an early return leaves the screen cleared
    // rather than half described.
    screen->cellWidth = width;
    screen->cellHeight = height;
    screen->rowStride = static_cast<int32_t>(rowStride);
    screen->levels = levels;
    screen->size = static_cast<size_t>(size);
    screen->thresholds = std::move(buffer);
    return 1;
}

// At 4 bits a cell 31 wide gives 124 and is stored; one 32 wide gives 128 and leaves the cell
// value as it was.
void ApplyCellValueRule(PreparedScreen* screen, int32_t bits) {
    const int64_t value = int64_t{screen->cellWidth} * bits;
    if (screen->HasThresholds() && value < kCellValueLimit) {
        screen->cellValue = static_cast<int32_t>(value);
    }
}

}  // namespace

int32_t PrepareScreenFromTable(PreparedScreen* screen, const ScreenTableView& table,
                               int32_t levels, ScreenLayout layout) {
    if (screen == nullptr) return 0;
    // A table of another depth is refused, not converted.
    if (table.levels != levels) {
        screen->Clear();
        return 0;
    }
    return Fill(screen, table.width, table.height, levels, layout,
                [&](int32_t x, int32_t r, int32_t k) { return table.Threshold(x, r, k); });
}

int32_t PrepareScreenFromByteTable(PreparedScreen* screen, std::span<const uint8_t> byteTable,
                                   int32_t levels, ScreenLayout layout) {
    if (screen == nullptr) return 0;
    screen->Clear();
    if (!SpanHolds(byteTable, 0, kByteTableHeadBytes)) return 0;
    const int32_t rowBytes = ReadLe16(byteTable, 0);
    const int32_t height = ReadLe16(byteTable, 2);
    // Rows hold the thresholds of each pixel back to back with no padding byte, so 60 bytes at 3
    // levels are 20 pixels.
    if (rowBytes % levels != 0) return 0;
    const int32_t width = rowBytes / levels;
    // The lookup below has no bounds test of its own and relies on this one. A zero width or
    // height passes here and is refused by the filler.
    if (!SpanHolds(byteTable, kByteTableHeadBytes, int64_t{rowBytes} * height)) return 0;
    const std::span<const uint8_t> pixels = byteTable.subspan(kByteTableHeadBytes);
    return Fill(screen, width, height, levels, layout, [&](int32_t x, int32_t r, int32_t k) {
        return pixels[static_cast<size_t>(r) * rowBytes + static_cast<size_t>(x) * levels + k];
    });
}

int32_t PrepareScreenForFormat(PreparedScreen* screen, std::span<const uint8_t> tableData,
                               int32_t format, ScreenLayout layout) {
    if (screen == nullptr) return 0;
    screen->Clear();
    const int32_t bits = HalftoneOutputBits(format);
    if (bits == 0) return 0;
    const std::optional<ScreenTableView> table = ParseScreenTable(tableData);
    if (!table) return 0;
    const int32_t result = PrepareScreenFromTable(screen, *table, LevelsOfBits(bits), layout);
    // Does nothing after a failed preparation, since the screen then has no thresholds.
    ApplyCellValueRule(screen, bits);
    return result;
}

int32_t PrepareByteTableForFormat(PreparedScreen* screen, std::span<const uint8_t> byteTable,
                                  int32_t format, ScreenLayout layout) {
    if (screen == nullptr) return 0;
    screen->Clear();
    const int32_t bits = HalftoneOutputBits(format);
    if (bits == 0) return 0;
    const int32_t result = PrepareScreenFromByteTable(screen, byteTable, LevelsOfBits(bits), layout);
    ApplyCellValueRule(screen, bits);
    return result;
}

int32_t BuildDefaultScreen(PreparedScreen* screen, int32_t format, ScreenLayout layout) {
    if (screen == nullptr) return 0;
    screen->Clear();
    const int32_t bits = HalftoneOutputBits(format);
    if (bits == 0) return 0;
    const BuiltinScreen builtin = GetBuiltinScreen(bits);
    if (bits == 1 || layout == ScreenLayout::kLevelRows) {
        // Copied as stored.
        AlignedBytes buffer = AllocateAlignedBytes(builtin.bytes.size());
        if (buffer == nullptr) return 0;
        std::memcpy(buffer.get(), builtin.bytes.data(), builtin.bytes.size());
        screen->cellWidth = builtin.cellWidth;
        screen->cellHeight = builtin.cellHeight;
        screen->rowStride = builtin.rowStride;
        screen->levels = builtin.levels;
        screen->size = builtin.bytes.size();
        screen->thresholds = std::move(buffer);
        return 1;
    }
    // Level rows to the pixel-interleaved layout.
    const size_t levelRowsPerScreenRow = static_cast<size_t>(builtin.levels);
    return Fill(screen, builtin.cellWidth, builtin.cellHeight, builtin.levels, layout,
                [&](int32_t x, int32_t r, int32_t k) {
                    // x stays below the cell width, so the repeated tail of each stored row is not
                    // read.
                    return builtin.bytes[(r * levelRowsPerScreenRow + k) * builtin.rowStride + x];
                });
}

}  // namespace tvra
