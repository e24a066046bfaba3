/*
 * Codes each row of a band as the bytes that differ from the row above it, the first row against
 * the caller's seed row. Each row is a two-byte count followed by commands, and each command skips
 * unchanged bytes and replaces 1 to 8. On success the band's last row becomes the new seed; on
 * failure the seed row is untouched.
 */
#include "output/compress/delta_row.h"

#include <cstring>

#include "output/compress/code_output.h"

namespace tvra {
namespace {

// A command for `count` (1 to 8) replaced bytes after `offset` unchanged
// ones, then the bytes.
void WriteCommand(BoundedOutput& out, int64_t offset, const uint8_t* bytes, int64_t count) {
    // The top three bits hold count - 1 and the low five the offset, where 31 means that more
    // offset bytes follow.
    const auto head = static_cast<uint8_t>((count - 1) << 5);
    if (offset < 31) {
        out.Put(static_cast<uint8_t>(head | offset));
    } else {
        out.Put(static_cast<uint8_t>(head | 31));
        int64_t rest = offset - 31;
        for (; rest >= 255; rest -= 255) out.Put(255);
        // A byte below 255 ends the offset, even if it is 0: offset 31 gives 31, 0 and offset 300
        // gives 31, 255, 14.
        out.Put(static_cast<uint8_t>(rest));
    }
    out.Put(bytes, count);
}

}  // namespace

int32_t CompressDeltaRow(uint8_t* output, int32_t capacity, int32_t n, const uint8_t* source,
                         int32_t rowBytes, uint8_t* seedRow) {
    if (n < 0 || rowBytes <= 0 || n % rowBytes != 0) return -1;
    if (n == 0) return 0;
    if (source == nullptr || seedRow == nullptr) return -1;
    BoundedOutput out(output, capacity);
    const int32_t rows = n / rowBytes;
    // The seed row changes only once the whole band is known to fit.
    const uint8_t* seed = seedRow;
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = source + static_cast<int64_t>(r) * rowBytes;
        const int64_t countAt = out.size();
        // Room for the row's byte count, known only after its commands are written.
        out.Fill(0, 2);
        int64_t unchanged = 0;
        int64_t x = 0;
        while (x < rowBytes) {
            if (row[x] == seed[x]) {
                ++unchanged;
                ++x;
                continue;
            }
            int64_t end = x + 1;
            while (end < rowBytes && row[end] != seed[end]) ++end;
            int64_t offset = unchanged;
            // Only the first command of a run carries the offset: 20 changed bytes become commands
            // of 8, 8 and 4.
            for (; end - x >= 8; x += 8, offset = 0) WriteCommand(out, offset, row + x, 8);
            if (end > x) WriteCommand(out, offset, row + x, end - x);
            x = end;
            unchanged = 0;
        }
        // Must precede the writes through At, which check no bounds; the two count bytes may not
        // have fitted.
        if (out.overflow()) return -1;
        // Unchanged bytes at the row's end need no command, so a row equal to its seed has count
        // 0.
        const int64_t commandBytes = out.size() - countAt - 2;
        if (commandBytes > 0xFFFF) return -1;  // the row's count field cannot hold it
        out.At(countAt)[0] = static_cast<uint8_t>(commandBytes);
        out.At(countAt)[1] = static_cast<uint8_t>(commandBytes >> 8);
        seed = row;
    }
    std::memcpy(seedRow, source + static_cast<int64_t>(rows - 1) * rowBytes, static_cast<size_t>(rowBytes));
    return static_cast<int32_t>(out.size());
}

int64_t DeltaRowBound(int64_t n, int32_t rowBytes) {
    if (rowBytes <= 0) return 0;
    // Count field, data bytes, command heads and extra offset bytes: a row of 32 gives 2 + 32 + 4
    // + 2 = 40.
    const int64_t perRow = 2 + int64_t{rowBytes} + (rowBytes + 7) / 8 + (rowBytes + 30) / 31;
    return n / rowBytes * perRow;
}

}  // namespace tvra
