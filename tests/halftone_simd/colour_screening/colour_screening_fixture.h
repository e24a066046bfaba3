// Planar KCMY bands with context lines and an object plane, guarded planar
// output bands, and screen sets in the level-row layout, for the SSE2
// colour screening tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "tvra.h"
#include "halftone/screens/prepared_screen.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/halftone_records.h"
#include "halftone_simd/kernels/mono_screening_fixture.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra::test {

// Four planes of (above + lines + below) lines each, then the object plane
// of the same lines; d addresses the first own line, as a band slot hands
// the band on.
struct PlanarInput {
    PlanarInput(int32_t width, int32_t lines, int32_t above = 0, int32_t below = 0, int32_t pad = 0)
        : width(width), lines(lines), above(above), rows(above + lines + below) {
        stride = width + pad;
        planeBytes = static_cast<size_t>(stride) * rows;
        bytes.assign(4 * planeBytes + static_cast<size_t>(width) * rows, 0xFF);
        tags.assign(static_cast<size_t>(rows), 4);
        d.format = kKcmy8x4Pe8;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = stride;
        d.bufferSize = static_cast<int32_t>(bytes.size());
        d.data = bytes.data() + static_cast<size_t>(above) * stride;
        d.contextAbove = above;
        d.contextBelow = below;
        d.lineTags = tags.data() + above;
    }
    PlanarInput(const PlanarInput&) = delete;
    // Line y counts from the first own line (negative: context above).
    uint8_t& Level(int plane, int32_t x, int32_t y) {
        return bytes[plane * planeBytes + static_cast<size_t>(y + above) * stride + x];
    }
    uint8_t& Object(int32_t x, int32_t y) { return bytes[4 * planeBytes + static_cast<size_t>(y + above) * width + x]; }
    const uint8_t* ObjectPlane() const { return bytes.data() + 4 * planeBytes + static_cast<size_t>(above) * width; }
    uint8_t& Tag(int32_t y) { return tags[static_cast<size_t>(y + above)]; }

    int32_t width, lines, above, rows, stride;
    size_t planeBytes;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    BandDescriptor d{};
};

// Four output planes prefilled with 0xFF between two guards, with the
// band's side record.
struct PlanarOutput : GuardedOutput {
    PlanarOutput(int32_t format, int32_t width, int32_t lines, int32_t pad = 0)
        : GuardedOutput(format, width, 4 * lines, pad) {
        d.lines = lines;
        d.side = &side;
    }
    PlanarOutput(const PlanarOutput& other) : GuardedOutput(other), side(other.side) { d.side = &side; }
    bool Untouched() const {
        return std::all_of(d.data, d.data + d.bufferSize, [](uint8_t b) { return b == 0xFF; }) && GuardsKept();
    }
    uint8_t& Byte(int plane, int32_t line, int32_t at) {
        return d.data[(static_cast<size_t>(plane) * d.lines + line) * d.bytesPerLine + at];
    }
    BandSideRecord side{};
};

// Eight screens (default and alternate of K, C, M, Y) with column indices.
struct ColourScreens {
    PreparedScreen screens[kScreenCount];
    std::vector<uint16_t> columns[kScreenCount];
    ScreenSet Set(int32_t columnCount, const uint8_t* objectPlane) {
        ScreenSet set;
        for (int i = 0; i < kScreenCount; ++i) {
            if (!screens[i].HasThresholds()) continue;
            columns[i].assign(static_cast<size_t>(std::max(columnCount, 1)), 0);
            for (int32_t c = 0; c < columnCount; ++c) columns[i][c] = static_cast<uint16_t>(c % screens[i].cellWidth);
            set.screens[i] = &screens[i];
            set.columns[i] = columns[i].data();
        }
        set.objectPlane = objectPlane;
        return set;
    }
    // Random thresholds, unsorted, of one cell size per screen.
    void Random(int levels, std::mt19937& rng, const std::vector<std::pair<int32_t, int32_t>>& cells) {
        for (int i = 0; i < kScreenCount; ++i) {
            const auto [w, h] = cells[(static_cast<size_t>(i) + rng()) % cells.size()];
            std::vector<uint8_t> values(static_cast<size_t>(w) * h * levels);
            for (auto& v : values) v = static_cast<uint8_t>(rng());
            FillScreen(screens[i], w, h, levels, [&](int32_t x, int32_t r, int32_t k) {
                return values[(static_cast<size_t>(r) * w + x) * levels + k];
            });
        }
    }
    // Every threshold of every screen `t`.
    void Flat(int levels, uint8_t t) {
        for (auto& s : screens) FillScreen(s, 8, 2, levels, [&](int32_t, int32_t, int32_t) { return t; });
    }
};

}  // namespace tvra::test
