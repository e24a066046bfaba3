/*
 * Builds the table of byte offsets that repeats with the cell width and keeps it in the caller's
 * cache, so that calls with the same width and spacing reuse it. The cache owns the table: a
 * returned pointer is good only until a later call has to grow it.
 */
#include "halftone/screens/screen_column_index.h"

#include <new>

namespace tvra {

int32_t InterleavedBytesPerPixel(int32_t levels) {
    if (levels == kLevels2Bit) return 4;
    if (levels == kLevels4Bit) return 16;
    return 1;
}

const uint16_t* FillScreenColumnIndex(const PreparedScreen* screen, int32_t count,
                                      ScreenColumnCache* cache, int32_t bytesPerPixel) {
    if (screen == nullptr || cache == nullptr || count < 1) return nullptr;
    const int32_t width = screen->cellWidth;
    if (width < 1) return nullptr;
    // Growing drops the old table first, and the new one is always filled below, since its entries
    // start out uninitialized.
    if (cache->capacity < count) {
        *cache = ScreenColumnCache{};
        cache->table.reset(new (std::nothrow) uint16_t[static_cast<size_t>(count)]);
        if (cache->table == nullptr) return nullptr;
        cache->capacity = count;
    } else if (cache->cellWidth == width && cache->bytesPerPixel == bytesPerPixel) {
        return cache->table.get();
    }
    cache->cellWidth = width;
    cache->bytesPerPixel = bytesPerPixel;
    // The whole table is refilled so that later bands of any width up to the
    // capacity find the new spacing.
    int32_t column = 0;
    // Width 24 with 4 bytes per pixel gives 0, 4, ... 92, then 0 again.
    for (int32_t i = 0; i < cache->capacity; ++i) {
        cache->table[i] = static_cast<uint16_t>(column * bytesPerPixel);
        if (++column == width) column = 0;
    }
    return cache->table.get();
}

}  // namespace tvra
