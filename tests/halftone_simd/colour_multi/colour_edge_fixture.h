// Random planar KCMY bands with their context lines and object plane in one
// buffer, guarded planar output bands, level-major screens of 1, 3 or 15
// thresholds per pixel with their column indexes, and random edge settings,
// for the edge-enhanced SSE2 colour kernel tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "halftone/screens/prepared_screen.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/halftone_records.h"
#include "halftone_simd/colour_multi/colour_edge_reference.h"
#include "halftone_simd/colour_iem/colour_iem_band_fixture.h"
#include "interface/aligned_bytes.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra::testing {

using reference::EdgeFamily;

struct EdgeShape {
    int32_t format;
    int bits;        // output bits per output pixel
    int thresholds;  // per output value
    int across;      // output pixels per input pixel
    int down;        // output lines per input line; 0: two input lines to one
};

inline EdgeShape ShapeOf(EdgeFamily f) {
    switch (f) {
        case EdgeFamily::kHalfHeight: return {kKcmy2x4, 2, 1, 1, 0};
        case EdgeFamily::kSame2Bit: return {kKcmy2x4, 2, 3, 1, 1};
        case EdgeFamily::kFourBit: return {kKcmy4x4, 4, 15, 1, 1};
        case EdgeFamily::kDouble2Bit: return {kKcmy2x4, 2, 3, 2, 2};
        case EdgeFamily::kBiSame: return {kKcmy1x4, 1, 1, 1, 1};
        case EdgeFamily::kBiWide: return {kKcmy1x4, 1, 1, 2, 1};
        case EdgeFamily::kBiDouble: return {kKcmy1x4, 1, 1, 2, 2};
    }
    return {};
}

// A planar band as the halftoning service hands it over: data at the first
// own line, four planes then the object plane in one buffer of exact size.
struct EdgeInput {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    BandDescriptor d{};
    const uint8_t* objects = nullptr;  // own line 0 of the object plane

    EdgeInput(std::mt19937& rng, int32_t width, int32_t lines, int32_t above, int32_t below, int smooth) {
        ColourIemBand band = MakeColourIemBand(rng, width, lines, above, below, static_cast<int32_t>(rng() % 3), smooth);
        static const uint8_t kObjects[] = {0xFF, 0x3F, 0x7F, 0x37, 0xB7, 0x3D, 0x3E, 0x01, 0x00};
        const int64_t rows = band.Rows();
        for (int64_t i = 0; i < rows * width; ++i) {
            if (rng() % 4 == 0) band.objects[i] = kObjects[rng() % std::size(kObjects)];
        }
        // Whole blocks of one object byte: blank, type 0x3F, alternate.
        for (int64_t y = 0; y < rows; ++y) {
            for (int32_t x = 0; x + 16 <= width; x += 16) {
                if (rng() % 6 == 0) std::memset(&band.objects[y * width + x], kObjects[rng() % 5], 16);
            }
        }
        const int64_t plane = rows * band.bytesPerLine;
        bytes.resize(static_cast<size_t>(4 * plane + rows * width));
        std::memcpy(bytes.data(), band.pixels.get(), static_cast<size_t>(4 * plane));
        std::memcpy(bytes.data() + 4 * plane, band.objects.get(), static_cast<size_t>(rows * width));
        tags.resize(static_cast<size_t>(lines));
        for (auto& t : tags) t = rng() % 6 == 0 ? 0 : 4;
        d.format = kKcmy8x4Pe8;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = static_cast<int32_t>(band.bytesPerLine);
        d.bufferSize = static_cast<int32_t>(bytes.size());
        d.data = bytes.data() + above * band.bytesPerLine;
        d.contextAbove = above;
        d.contextBelow = below;
        d.lineTags = tags.data();
        objects = bytes.data() + 4 * plane + int64_t{above} * width;
    }

    // Own lines first .. first + count - 1 of `band`, with `above` and
    // `below` of its lines around them as context lines.
    EdgeInput(const EdgeInput& band, int32_t first, int32_t count, int32_t above, int32_t below) {
        const BandDescriptor& b = band.d;
        const int64_t rows = int64_t{above} + count + below;
        const int64_t stride = b.bytesPerLine;
        const int64_t fromPlane = stride * (int64_t{b.lines} + b.contextAbove + b.contextBelow);
        bytes.resize(static_cast<size_t>(4 * rows * stride + rows * b.width));
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t line = first - above + r;
            for (int p = 0; p < 4; ++p) {
                std::memcpy(&bytes[static_cast<size_t>((p * rows + r) * stride)], b.data + p * fromPlane + line * stride,
                            static_cast<size_t>(stride));
            }
            std::memcpy(&bytes[static_cast<size_t>(4 * rows * stride + r * b.width)], band.objects + line * b.width,
                        static_cast<size_t>(b.width));
        }
        tags.assign(band.tags.begin() + first, band.tags.begin() + first + count);
        d = b;
        d.lines = count;
        d.bufferSize = static_cast<int32_t>(bytes.size());
        d.data = bytes.data() + above * stride;
        d.contextAbove = above;
        d.contextBelow = below;
        d.lineTags = tags.data();
        objects = bytes.data() + 4 * rows * stride + int64_t{above} * b.width;
    }
};

// Four output planes prefilled with 0xFF between guards.
struct EdgeOutput {
    static constexpr size_t kGuard = 48;
    static constexpr uint8_t kGuardByte = 0x5A;
    std::vector<uint8_t> bytes;
    BandSideRecord side;
    BandDescriptor d{};

    EdgeOutput(const EdgeShape& shape, int32_t width, int32_t lines, int32_t pad) {
        d.format = shape.format;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = (width * shape.bits + 7) / 8 + pad;
        d.bufferSize = 4 * d.bytesPerLine * lines;
        bytes.assign(static_cast<size_t>(d.bufferSize) + 2 * kGuard, kGuardByte);
        std::fill_n(bytes.begin() + kGuard, d.bufferSize, 0xFF);
        d.data = bytes.data() + kGuard;
        d.side = &side;
    }
    EdgeOutput(const EdgeOutput& o) : bytes(o.bytes), side(o.side), d(o.d) {
        d.data = bytes.data() + kGuard;
        d.side = &side;
    }
    uint8_t* Line(int p, int32_t line) { return d.data + (int64_t{p} * d.lines + line) * d.bytesPerLine; }
};

// The eight screens of a band with random, unsorted thresholds.
struct EdgeScreens {
    PreparedScreen screens[kScreenCount];
    std::vector<uint16_t> columns[kScreenCount];
    ScreenSet set;

    EdgeScreens(std::mt19937& rng, int thresholds, int32_t outputWidth, const uint8_t* objects) {
        static const int32_t kCellWidths[] = {5, 24, 1, 16, 7};
        for (int i = 0; i < kScreenCount; ++i) {
            PreparedScreen& s = screens[i];
            s.cellWidth = kCellWidths[rng() % std::size(kCellWidths)];
            s.cellHeight = 1 + static_cast<int32_t>(rng() % 5);
            s.levels = thresholds;
            s.rowStride = WrappedRowStride(s.cellWidth);
            s.size = static_cast<size_t>(s.rowStride) * thresholds * s.cellHeight;
            s.thresholds = AllocateAlignedBytes(s.size);
            std::vector<uint8_t> cell(static_cast<size_t>(s.cellWidth) * thresholds * s.cellHeight);
            for (auto& t : cell) t = static_cast<uint8_t>(rng());
            for (int32_t r = 0; r < s.cellHeight * thresholds; ++r) {
                for (int32_t c = 0; c < s.rowStride; ++c) {
                    s.thresholds.get()[r * s.rowStride + c] = cell[static_cast<size_t>(r) * s.cellWidth + c % s.cellWidth];
                }
            }
            columns[i].resize(static_cast<size_t>(std::max(outputWidth, 1)));
            for (int32_t c = 0; c < outputWidth; ++c) columns[i][c] = static_cast<uint16_t>(c % s.cellWidth);
            set.screens[i] = &s;
            set.columns[i] = columns[i].data();
        }
        set.objectPlane = objects;
    }
};

// The edge tables with random margins and fixup parameters.
struct EdgeTables : ColourIemTablesFixture {
    EdgeTables(std::mt19937& rng, int bits) : ColourIemTablesFixture(rng) {
        tables.params[0] = 1;
        for (int i = 2; i <= 4; ++i) tables.params[i] = static_cast<uint8_t>(rng());
        for (int i = 5; i <= 10; ++i) tables.params[i] = static_cast<uint8_t>(rng() % ((1 << bits) + 1));
        dither.PointTo(tables);
    }
};

}  // namespace tvra::testing
