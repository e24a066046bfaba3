#include "output/compress/transpose_bytes.h"

#include <algorithm>
#include <cstddef>

namespace tvra {

namespace {

// Tiles small enough that the source rows and destination rows of one tile
// stay in the first-level cache together.
constexpr int32_t kTile = 32;

}  // namespace

void TransposeBytes(uint8_t* destination, int32_t width, const uint8_t* source, int32_t height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    for (size_t y0 = 0; y0 < h; y0 += kTile) {
        const size_t y1 = std::min(h, y0 + kTile);
        for (size_t x0 = 0; x0 < w; x0 += kTile) {
            const size_t x1 = std::min(w, x0 + kTile);
            for (size_t x = x0; x < x1; ++x) {
                uint8_t* out = destination + x * h;
                const uint8_t* in = source + x;
                for (size_t y = y0; y < y1; ++y) {
                    out[y] = in[y * w];
                }
            }
        }
    }
}

}  // namespace tvra
