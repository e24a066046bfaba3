// A random planar KCMY band with its object plane, sized exactly (no
// guard bytes), its edge tables and dither object, and a line fill over it;
// levels cluster in runs and patches and favour the values at the steps'
// margins, so that flat areas, edges and margin cases all occur.
#pragma once

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "interface/pipeline_types.h"

namespace tvra::testing {

struct ColourIemBand {
    int32_t width = 0;
    int32_t lines = 0;
    int32_t above = 0;  // context lines
    int32_t below = 0;
    int64_t bytesPerLine = 0;
    std::unique_ptr<uint8_t[]> pixels;   // exact size
    std::unique_ptr<uint8_t[]> objects;  // exact size
    int64_t Rows() const { return int64_t{above} + lines + below; }

    ColorIemPlanarBand Planar(bool withObjects) const {
        ColorIemPlanarBand b;
        b.line0 = pixels.get() + above * bytesPerLine;
        b.bytesPerLine = bytesPerLine;
        b.planeStride = bytesPerLine * Rows();
        b.width = width;
        b.firstLine = -above;
        b.lastLine = lines - 1 + below;
        b.objectLine0 = withObjects ? objects.get() + int64_t{above} * width : nullptr;
        return b;
    }
};

inline uint8_t MarginLevel(std::mt19937& rng) {
    static const uint8_t kLevels[] = {0, 255, 255, 255, 15, 16, 23, 24, 0x3F, 0x40, 0x4F, 0x50, 200, 100};
    if (rng() % 3 == 0) return static_cast<uint8_t>(rng());
    return kLevels[rng() % std::size(kLevels)];
}

inline uint8_t RandomObject(std::mt19937& rng) {
    static const uint8_t kTypes[] = {0x3F, 0x3F, 0x3E, 0x3D, 0x3B, 0x37, 0x2B, 0x1B, 0x05, 0x00};
    return static_cast<uint8_t>(kTypes[rng() % std::size(kTypes)] | (rng() % 4) << 6);
}

// `smooth` 0 to 100: the chance in percent that a pixel repeats its left or
// upper neighbour.
inline ColourIemBand MakeColourIemBand(std::mt19937& rng, int32_t width, int32_t lines, int32_t above,
                                       int32_t below, int32_t extraBytes, int smooth) {
    ColourIemBand band;
    band.width = width;
    band.lines = lines;
    band.above = above;
    band.below = below;
    band.bytesPerLine = width + extraBytes;
    const int64_t rows = band.Rows();
    band.pixels.reset(new uint8_t[4 * rows * band.bytesPerLine]);
    band.objects.reset(new uint8_t[rows * width]);
    auto fill = [&](uint8_t* plane, int64_t stride, auto draw) {
        for (int64_t y = 0; y < rows; ++y) {
            for (int64_t x = 0; x < stride; ++x) {
                uint8_t& v = plane[y * stride + x];
                const int r = static_cast<int>(rng() % 100);
                if (r < smooth / 2 && x > 0) {
                    v = plane[y * stride + x - 1];
                } else if (r < smooth && y > 0) {
                    v = plane[(y - 1) * stride + x];
                } else {
                    v = draw();
                }
            }
        }
    };
    for (int p = 0; p < 4; ++p) {
        fill(band.pixels.get() + p * rows * band.bytesPerLine, band.bytesPerLine, [&] { return MarginLevel(rng); });
    }
    fill(band.objects.get(), width, [&] { return RandomObject(rng); });
    return band;
}

// Tables at their defaults with the margins the steps read drawn at random.
struct ColourIemTablesFixture {
    IemTables tables;
    CSSE2BiLevelColorDitherExObj dither;

    explicit ColourIemTablesFixture(std::mt19937& rng) {
        SetDefaultIemTables(&tables);
        static const uint8_t kMargins[] = {0, 1, 16, 255};
        tables.table1[0] = kMargins[rng() % 4];
        for (int t = 28; t < 32; ++t) tables.table1[t] = kMargins[rng() % 4];
        // Sharpening weights and factors, 0 and 255 among them, and a
        // table 3 that lists about one pattern in four.
        static const uint8_t kWeights[] = {0, 1, 4, 6, 10, 200, 255};
        for (int t = 80; t < 108; ++t) {
            tables.table1[t] = rng() % 2 ? kWeights[rng() % std::size(kWeights)] : static_cast<uint8_t>(rng());
        }
        for (auto& b : tables.table3) b = rng() % 4 == 0 ? static_cast<uint8_t>(1 + rng() % 255) : 0;
        dither.PointTo(tables);
    }
};

}  // namespace tvra::testing
