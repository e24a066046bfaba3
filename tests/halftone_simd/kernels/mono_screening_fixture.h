// Gray bands, guarded output bands and level-row screens for the SSE2 gray
// kernel tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "halftone/screens/prepared_screen.h"
#include "halftone/screens/screen_preparation.h"
#include "halftone/setup/halftone_records.h"
#include "interface/aligned_bytes.h"
#include "interface/pixel_format.h"

namespace tvra::test {

// A gray band of its own lines, with an object plane after the gray plane
// when `format` carries one; lines may be padded past the width.
struct GrayInput {
    // above, below: context lines before and after the band's own lines,
    // in both planes.
    GrayInput(int32_t format, int32_t width, int32_t lines, int32_t pad = 0, int32_t above = 0, int32_t below = 0)
        : above(above), below(below) {
        const bool objects = format != kGray8;
        const int64_t all = int64_t{above} + lines + below;
        const size_t plane = static_cast<size_t>((width + pad) * all);
        bytes.assign(plane + (objects ? static_cast<size_t>(width * all) : 0), 255);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(plane), bytes.end(), 0xFF);
        tags.assign(static_cast<size_t>(lines), 1);
        d.format = format;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = width + pad;
        d.bufferSize = static_cast<int32_t>(bytes.size());
        d.data = bytes.data() + static_cast<size_t>(above) * d.bytesPerLine;
        d.lineTags = tags.data();
        d.contextAbove = above;
        d.contextBelow = below;
        if (objects) objectPlane = bytes.data() + plane + static_cast<size_t>(above) * width;
    }
    // y from -above to lines + below - 1.
    uint8_t& Level(int32_t x, int32_t y) { return d.data[static_cast<std::ptrdiff_t>(y) * d.bytesPerLine + x]; }
    uint8_t& Object(int32_t x, int32_t y) { return objectPlane[static_cast<std::ptrdiff_t>(y) * d.width + x]; }
    int32_t above, below;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tags;
    BandDescriptor d{};
    uint8_t* objectPlane = nullptr;
};

// An output band prefilled with 0xFF between two guards of another value.
struct GuardedOutput {
    static constexpr size_t kGuard = 64;
    static constexpr uint8_t kGuardByte = 0x5A;
    GuardedOutput(int32_t format, int32_t width, int32_t lines, int32_t pad = 0) {
        d.format = format;
        d.width = width;
        d.lines = lines;
        d.bytesPerLine = static_cast<int32_t>(GetBytesPerLine(width, format)) + pad;
        d.bufferSize = d.bytesPerLine * lines;
        bytes.assign(static_cast<size_t>(d.bufferSize) + 2 * kGuard, kGuardByte);
        std::fill_n(bytes.begin() + kGuard, d.bufferSize, 0xFF);
        d.data = bytes.data() + kGuard;
    }
    GuardedOutput(const GuardedOutput& other) : bytes(other.bytes), d(other.d) { d.data = bytes.data() + kGuard; }
    bool GuardsKept() const {
        return std::all_of(bytes.begin(), bytes.begin() + kGuard, [](uint8_t b) { return b == kGuardByte; }) &&
               std::all_of(bytes.end() - kGuard, bytes.end(), [](uint8_t b) { return b == kGuardByte; });
    }
    std::vector<uint8_t> Band() const { return {d.data, d.data + d.bufferSize}; }
    std::vector<uint8_t> bytes;
    BandDescriptor d{};
};

// A screen in the SSE2 layout: per screen row `levels` rows of thresholds,
// each cyclic over the stride.
inline void FillScreen(PreparedScreen& s, int32_t width, int32_t height, int32_t levels,
                       const std::function<uint8_t(int32_t x, int32_t r, int32_t k)>& threshold) {
    s.Clear();
    s.cellWidth = width;
    s.cellHeight = height;
    s.levels = levels;
    s.rowStride = WrappedRowStride(width);
    s.size = static_cast<size_t>(s.rowStride) * levels * height;
    s.thresholds = AllocateAlignedBytes(s.size);
    for (int32_t r = 0; r < height; ++r) {
        for (int32_t k = 0; k < levels; ++k) {
            uint8_t* row = s.thresholds.get() + (static_cast<size_t>(r) * levels + k) * s.rowStride;
            for (int32_t i = 0; i < s.rowStride; ++i) row[i] = threshold(i % width, r, k);
        }
    }
}

// Default and alternate screens with their column indexes for one output width.
struct ScreenPair {
    PreparedScreen screens[2];
    std::vector<uint16_t> columns[2];
    ScreenSet Set(int32_t outputWidth, const uint8_t* objectPlane) {
        ScreenSet set;
        for (int i = 0; i < 2; ++i) {
            columns[i].assign(static_cast<size_t>(std::max(outputWidth, 1)), 0);
            for (int32_t c = 0; c < outputWidth; ++c) {
                columns[i][c] = static_cast<uint16_t>(c % screens[i].cellWidth);
            }
            set.screens[i] = &screens[i];
            set.columns[i] = columns[i].data();
        }
        set.objectPlane = objectPlane;
        return set;
    }
};

}  // namespace tvra::test
