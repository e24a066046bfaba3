// The neighbourhood of pixel i of a block as the level correction reads
// it: levels, darkness and object codes straight from the line context's
// planar rows, colorants counted C 0, M 1, Y 2, K 3 as the row slots.
#pragma once

#include <cstdint>

#include "halftone/edge/colour_iem_records.h"
#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {

struct PlanarIemNeighbourhood {
    const ColorIemContext& context;
    int32_t x;

    uint8_t Level(int dx, int dy, int slot) const { return context.rows[kColorIemCentreLine + dy][slot][x + dx]; }
    int Darkness(int dx, int dy) const {
        return IemDarkness(Level(dx, dy, kC), Level(dx, dy, kM), Level(dx, dy, kY), Level(dx, dy, kK));
    }
    uint8_t ObjectCode(int dx, int dy) const { return context.objectRows[kColorIemCentreLine + dy][x + dx] | 0xC0; }
};

}  // namespace tvra
