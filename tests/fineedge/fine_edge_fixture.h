// Pages of gray or CMYK pixels, the fine-edge kernels run over a whole page
// (white beyond it), and colour-table files that carry edge tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/cts_table_id.h"
#include "colour/cts_writer.h"
#include "fineedge/edge_tables.h"
#include "fineedge/fine_edge_band.h"
#include "support/temp_dir.h"

namespace tvra::test {

struct EdgePage {
    EdgePage(int32_t w, int32_t h, int32_t pixelBytes)
        : width(w), lines(h), bytesPerPixel(pixelBytes), bytes(static_cast<size_t>(w) * h * pixelBytes, 255) {}
    uint8_t* At(int32_t x, int32_t y) {
        return &bytes[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
    }
    const uint8_t* At(int32_t x, int32_t y) const {
        return &bytes[(static_cast<size_t>(y) * width + x) * bytesPerPixel];
    }
    EdgePage MirroredLeftRight() const {
        EdgePage m(width, lines, bytesPerPixel);
        for (int32_t y = 0; y < lines; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                std::memcpy(m.At(width - 1 - x, y), At(x, y), bytesPerPixel);
            }
        }
        return m;
    }
    EdgePage MirroredTopBottom() const {
        EdgePage m(width, lines, bytesPerPixel);
        for (int32_t y = 0; y < lines; ++y) {
            std::memcpy(m.At(0, lines - 1 - y), At(0, y), static_cast<size_t>(width) * bytesPerPixel);
        }
        return m;
    }
    int32_t width, lines, bytesPerPixel;
    std::vector<uint8_t> bytes;
};

// A gray page from rows of characters: '.' white, 'o' the level 100 that
// the cases smooth, '#' 0, 'l' 200, 'm' 150, 'd' 30.
inline EdgePage GrayArt(const std::vector<std::string>& rows) {
    EdgePage page(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), 1);
    for (int32_t y = 0; y < page.lines; ++y) {
        for (int32_t x = 0; x < page.width; ++x) {
            uint8_t level = 255;
            switch (rows[y][x]) {
                case 'o': level = 100; break;
                case '#': level = 0; break;
                case 'l': level = 200; break;
                case 'm': level = 150; break;
                case 'd': level = 30; break;
                default: break;
            }
            *page.At(x, y) = level;
        }
    }
    return page;
}

// The kernel over the whole page, with white lines above and below it.
inline EdgePage RunKernel(FineEdgeKernel kernel, const EdgePage& page, const uint8_t* table) {
    std::vector<uint8_t> white(static_cast<size_t>(page.width) * page.bytesPerPixel, 255);
    FineEdgeInput in;
    in.data = page.bytes.data();
    in.stride = int64_t{page.width} * page.bytesPerPixel;
    in.width = page.width;
    in.lines = page.lines;
    in.whiteLine = white.data();
    EdgePage result(page.width, page.lines, page.bytesPerPixel);
    BandDescriptor out{};
    out.width = page.width;
    out.lines = page.lines;
    out.bytesPerLine = static_cast<int32_t>(in.stride);
    out.data = result.bytes.data();
    EXPECT_EQ(kernel(in, out, table), 1);
    return result;
}

// A copy of a built-in table.
inline std::vector<uint8_t> TableCopy(const uint8_t* table, size_t size) {
    return std::vector<uint8_t>(table, table + size);
}

// A colour-table file holding the tables as payloads (a leading 16-bit
// word, then the table), each under its own first key byte (0 matches
// every ID_FINEEDGE setting).
struct EdgeTableEntry {
    CtsTableId id;
    uint8_t keyByte;
    std::vector<uint8_t> table;
};
inline std::string EdgeTableFile(const std::string& path, const std::vector<EdgeTableEntry>& entries) {
    CCTSWriter writer;
    for (const EdgeTableEntry& entry : entries) {
        std::vector<uint8_t> payload{0x34, 0x12};
        payload.insert(payload.end(), entry.table.begin(), entry.table.end());
        std::vector<uint8_t> key(12, 0);
        key[0] = entry.keyByte;
        writer.AddTable(entry.id, key, payload);
    }
    EXPECT_TRUE(writer.WriteFile(path, CtsByteOrder::Native));
    return path;
}

}  // namespace tvra::test
