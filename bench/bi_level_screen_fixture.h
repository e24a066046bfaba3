// A 1-bit 16 x 16 screen for the colour benchmarks, phase-shifted per
// screen index, with its column index for an output width.
#pragma once

#include <cstdint>
#include <vector>

#include "halftone/screens/prepared_screen.h"

namespace tvra {

struct Screen16 {
    PreparedScreen screen;
    std::vector<uint16_t> columns;
    Screen16(int shift, int outputWidth) {
        screen.cellWidth = 16;
        screen.cellHeight = 16;
        screen.rowStride = 32;
        screen.levels = 1;
        screen.size = 32 * 16;
        screen.thresholds = AllocateAlignedBytes(screen.size);
        for (int r = 0; r < 16; ++r)
            for (int i = 0; i < 32; ++i)
                screen.thresholds[r * 32 + i] =
                    static_cast<uint8_t>(((i % 16) * 16 + r * 7 + shift * 37) % 255 + 1);
        for (int i = 0; i < outputWidth; ++i) columns.push_back(static_cast<uint16_t>(i % 16));
    }
};

}  // namespace tvra
