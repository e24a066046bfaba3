// Seven lines of a planar KCMY band around pixel 5 of one block, with its
// object row, edge tables at their defaults and the records of the block:
// a small picture for the per-pixel steps' worked examples.
#pragma once

#include <cstring>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_tables.h"
#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra::testing {

struct PlanarPicture {
    static constexpr int kPixel = 5;
    static constexpr int kMargin = 3;
    uint8_t lines[kColorIemPlanes][7][kColorIemBlockPixels + 2 * kMargin];
    uint8_t objects[7][kColorIemBlockPixels + 2 * kMargin] = {};
    IemTables tables;
    CSSE2BiLevelColorDitherExObj dither;
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays{};

    // Every pixel at the given levels (K, C, M, Y), object code 0xC0.
    PlanarPicture(uint8_t k, uint8_t c, uint8_t m, uint8_t y) {
        const uint8_t ground[4] = {k, c, m, y};
        SetDefaultIemTables(&tables);
        dither.PointTo(tables);
        for (int p = 0; p < kColorIemPlanes; ++p) {
            std::memset(lines[p], ground[p], sizeof lines[p]);
            for (int dy = -3; dy <= 3; ++dy) context.rows[kColorIemCentreLine + dy][RowSlot(p)] = lines[p][dy + 3] + kMargin;
            std::memset(arrays.levels[p], 0xFF, kColorIemBlockPixels);
            block.levels[p] = arrays.levels[p];
            block.pixelFlags[p] = arrays.flags[p];
            context.patternCodes[p] = arrays.codes[p];
        }
        for (int dy = -3; dy <= 3; ++dy) context.objectRows[kColorIemCentreLine + dy] = objects[dy + 3] + kMargin;
        context.edgeEnhance = 1;
    }
    uint8_t& At(int plane, int dx, int dy) { return lines[plane][dy + 3][kMargin + kPixel + dx]; }
    void SetPixel(int dx, int dy, uint8_t v) {
        for (int p = 0; p < kColorIemPlanes; ++p) At(p, dx, dy) = v;
    }
    uint8_t& Object(int dx, int dy) { return objects[dy + 3][kMargin + kPixel + dx]; }
};

}  // namespace tvra::testing
