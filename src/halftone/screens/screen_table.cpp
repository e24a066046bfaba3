/*
 * Reads threshold tables and composes them from colour-table parts. Both builders follow one path:
 * check the part's head and the curve, check that the arrays fit, allocate a zeroed table, write
 * its head, then turn each pixel's composed value into thresholds through the curve. A refused
 * part or a failed allocation gives an empty vector. Their output has the head and pixel layout
 * that the parser accepts, so a composed table can be used like a stored one.
 */
#include "halftone/screens/screen_table.h"

#include <cstring>

#include "platform/byte_order.h"

namespace tvra {
namespace {

// The array offsets stored in a cell-order part count from here, in 16-bit units.
constexpr size_t kCellOrderArraysOffset = 48;
constexpr size_t kMatrixValuesOffset = 32;

// Both sides are written twice, at bytes 0-3 and 4-7, followed by levels at 8 and count at 10. The
// words are cut to 16 bits, so callers must keep the sides within 65535.
void WriteHead(std::vector<uint8_t>& table, uint32_t width, uint32_t height, uint32_t levels,
               uint32_t count) {
    const uint16_t words[6] = {static_cast<uint16_t>(width),  static_cast<uint16_t>(height),
                               static_cast<uint16_t>(width),  static_cast<uint16_t>(height),
                               static_cast<uint16_t>(levels), static_cast<uint16_t>(count)};
    for (int i = 0; i < 6; ++i) StoreLe16(table.data() + 2 * i, words[i]);
}

// A zeroed table for w x h pixels of n bytes, or empty when it cannot be had.
std::vector<uint8_t> AllocateTable(uint64_t width, uint64_t height, uint64_t bytesPerPixel) {
    std::vector<uint8_t> table;
    const uint64_t size = kScreenTableHeadBytes + width * height * bytesPerPixel;
    // Failure can't be mistaken for success, since a real table holds at least its 12 head bytes.
    try {
        table.assign(size, 0);
    } catch (const std::bad_alloc&) {
        table.clear();
    }
    return table;
}

bool CurveFits(std::span<const uint8_t> curve) { return curve.size() >= 2 * kScreenCurveEntries; }

}  // namespace

int32_t ScreenTableBytesPerPixel(int32_t levels) {
    switch (levels) {
        case 1:
            return 1;
        case 2:
        case 3:
            return 4;
        case 15:
            return 16;
        default:
            return 0;
    }
}

std::optional<ScreenTableView> ParseScreenTable(std::span<const uint8_t> data) {
    if (!SpanHolds(data, 0, kScreenTableHeadBytes)) return std::nullopt;
    ScreenTableView view;
    view.width = ReadLe16(data, 0);
    view.height = ReadLe16(data, 2);
    view.levels = ReadLe16(data, 8);
    // Two levels are refused here; the cell-order builder writes such a screen with levels word 3.
    if (view.levels != 1 && view.levels != 3 && view.levels != 15) return std::nullopt;
    view.bytesPerPixel = ScreenTableBytesPerPixel(view.levels);
    if (view.width == 0 || view.height == 0) return std::nullopt;
    // Widened to 64 bits first: two 16-bit sides times 16 bytes can pass 32 bits, and a wrapped
    // size would pass the check below.
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(view.width)} *
                           static_cast<uint32_t>(view.height) * view.bytesPerPixel;
    if (!SpanHolds(data, kScreenTableHeadBytes, bytes)) return std::nullopt;
    view.pixels = data.subspan(kScreenTableHeadBytes, bytes);
    return view;
}

// Two comparisons pick a quarter, then at most 64 entries are scanned. With entries 4 x i and
// value 301, entry 127 (508) is not below it but entry 63 (252) is, so the scan starts at 64 and
// stops at 76 (304). A negative value gives 0, which the builders use when a difference drops
// below zero.
uint8_t FindCurveLevel(std::span<const uint8_t> curve, int32_t value) {
    auto entry = [&](int i) { return static_cast<int32_t>(ReadLe16(curve, 2 * i)); };
    int first;
    if (value > entry(127)) {
        first = value > entry(191) ? 192 : 128;
    } else {
        first = value > entry(63) ? 64 : 0;
    }
    for (int i = first; i < first + 64; ++i) {
        if (value <= entry(i)) return static_cast<uint8_t>(i);
    }
    // Reached just from the last quarter; in the others the closing entry is known to be no less
    // than the value.
    return 255;
}

// Needs only the head to fit, so facts can come back for a part that the builder refuses. Levels
// may be 2 here.
std::optional<CellOrderFacts> ReadCellOrderFacts(std::span<const uint8_t> part) {
    if (!SpanHolds(part, 0, kCellOrderArraysOffset)) return std::nullopt;
    return CellOrderFacts{ReadLe32(part, 0), ReadLe16(part, 28)};
}

std::optional<MatrixFacts> ReadMatrixFacts(std::span<const uint8_t> part) {
    if (!SpanHolds(part, 0, kMatrixValuesOffset)) return std::nullopt;
    return MatrixFacts{ReadLe16(part, 0), ReadLe16(part, 12), ReadLe32(part, 28)};
}

std::vector<uint8_t> BuildScreenFromCellOrder(std::span<const uint8_t> part,
                                              std::span<const uint8_t> curve,
                                              CellOrderLevels accepted) {
    if (!SpanHolds(part, 0, kCellOrderArraysOffset) || !CurveFits(curve)) return {};
    const uint32_t a = ReadLe32(part, 0);
    const uint32_t b = ReadLe32(part, 4);
    const uint32_t c = ReadLe32(part, 8);
    const uint32_t d = ReadLe32(part, 12);
    const uint32_t e = ReadLe32(part, 16);
    // A stored offset of 10 means byte 48 + 20 = 68.
    const uint64_t dotOrderOffset = kCellOrderArraysOffset + 2 * uint64_t{ReadLe32(part, 20)};
    const uint64_t cellOrderOffset = kCellOrderArraysOffset + 2 * uint64_t{ReadLe32(part, 24)};
    const int32_t levels = ReadLe16(part, 28);
    const uint32_t count = ReadLe16(part, 32);

    int32_t bytesPerPixel = ScreenTableBytesPerPixel(levels);
    if (levels == 2 && accepted == CellOrderLevels::kStrict) bytesPerPixel = 0;
    if (bytesPerPixel == 0 || count == 0) return {};
    const int32_t levelsWord = levels == 2 ? 3 : levels;
    // The products are formed in 64 bits so that an oversized screen can't wrap to a small side.
    // The limit also lets both sides fit the 16-bit head words.
    const uint64_t width = uint64_t{a} * d;
    const uint64_t height = uint64_t{b} * e;
    if (width == 0 || height == 0 || width > kMaxScreenSide || height > kMaxScreenSide) return {};
    // The pixel loops index both arrays without further tests.
    if (!SpanHolds(part, dotOrderOffset, 2 * uint64_t{a} * b) ||
        !SpanHolds(part, cellOrderOffset, 2 * uint64_t{d} * e)) {
        return {};
    }
    std::vector<uint8_t> table = AllocateTable(width, height, bytesPerPixel);
    if (table.empty()) return {};
    WriteHead(table, static_cast<uint32_t>(width), static_cast<uint32_t>(height), levelsWord,
              count);

    const uint32_t cells = d * e;  // M
    const uint32_t dotPixels = a * b;
    for (uint32_t je = 0; je < e; ++je) {
        // Each row of dot cells starts c pixels further right than the one before, wrapping at the
        // screen's edge: with c = 3 and width 8, row 3 starts at 9 % 8 = 1.
        const uint64_t shift = (uint64_t{je} * c) % width;
        for (uint32_t jb = 0; jb < b; ++jb) {
            const uint64_t row = uint64_t{je} * b + jb;
            for (uint32_t id = 0; id < d; ++id) {
                const uint32_t q = ReadLe16(part, cellOrderOffset + 2 * (uint64_t{je} * d + id));
                for (uint32_t ia = 0; ia < a; ++ia) {
                    const uint32_t p = ReadLe16(part, dotOrderOffset + 2 * (uint64_t{jb} * a + ia));
                    const uint64_t x = (shift + uint64_t{id} * a + ia) % width;
                    // 32-bit arithmetic, as the composed values are defined.
                    const uint32_t v = static_cast<uint32_t>(levels) * cells * (dotPixels - p) - q;
                    uint8_t* out = table.data() + kScreenTableHeadBytes +
                                   (row * width + x) * static_cast<uint64_t>(bytesPerPixel);
                    // Two levels fill three thresholds by using the first twice. With M = 4, 16
                    // dot pixels, p = 5 and q = 2, v is 2 x 4 x 11 - 2 = 86, so the bytes come
                    // from 86, 86 and 82.
                    if (levels == 2) {
                        out[0] = out[1] = FindCurveLevel(curve, static_cast<int32_t>(v));
                        out[2] = FindCurveLevel(curve, static_cast<int32_t>(v - cells));
                    } else {
                        // Successive thresholds lie M apart. The same numbers with 3 levels give v
                        // = 130 and thresholds from 130, 126 and 122; the fourth byte keeps its
                        // zero.
                        for (int32_t k = 0; k < levels; ++k) {
                            out[k] = FindCurveLevel(
                                curve, static_cast<int32_t>(v - static_cast<uint32_t>(k) * cells));
                        }
                    }
                }
            }
        }
    }
    return table;
}

std::vector<uint8_t> BuildScreenFromMatrix(std::span<const uint8_t> part,
                                           std::span<const uint8_t> curve) {
    if (!SpanHolds(part, 0, kMatrixValuesOffset) || !CurveFits(curve)) return {};
    const uint32_t width = ReadLe16(part, 0);
    const uint32_t height = ReadLe16(part, 4);
    const uint32_t step = ReadLe32(part, 8);
    const int32_t levels = ReadLe16(part, 12);
    const uint32_t count = ReadLe16(part, 16);
    const uint32_t mode = ReadLe32(part, 20);
    // Tested before the bytes-per-pixel lookup, which would let 2 levels through.
    if (levels != 1 && levels != 3 && levels != 15) return {};
    const int32_t bytesPerPixel = ScreenTableBytesPerPixel(levels);
    const uint64_t pixels = uint64_t{width} * height;
    if (count == 0 || pixels == 0) return {};
    if (!SpanHolds(part, kMatrixValuesOffset, 2 * pixels)) return {};
    std::vector<uint8_t> table = AllocateTable(width, height, bytesPerPixel);
    if (table.empty()) return {};
    WriteHead(table, width, height, levels, count);
    for (uint64_t i = 0; i < pixels; ++i) {
        const uint32_t v = ReadLe16(part, kMatrixValuesOffset + 2 * i);
        uint8_t* out = table.data() + kScreenTableHeadBytes + i * bytesPerPixel;
        // In mode 0 each level lowers the value by the step. With v = 100 and step 30, level 4 is
        // -20: the unsigned difference wraps, the cast makes it negative again, and the curve
        // gives 0.
        if (mode == 0) {
            for (int32_t k = 0; k < levels; ++k) {
                out[k] = FindCurveLevel(curve, static_cast<int32_t>(v - k * step));
            }
        } else {
            // In any other mode only the first threshold follows the matrix; the rest are fixed at
            // 1.
            out[0] = FindCurveLevel(curve, static_cast<int32_t>(v));
            for (int32_t k = 1; k < levels; ++k) out[k] = 1;
        }
    }
    return table;
}

}  // namespace tvra
