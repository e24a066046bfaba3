#include "output/compress/transpose_bytes.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvra {

namespace {

// Tiles small enough that the source rows and destination rows of one tile
// stay in the first-level cache together.
constexpr size_t kTile = 32;

// The part [x0, x1) x [y0, y1) of the matrix, byte by byte.
void TransposeRect(uint8_t* destination, size_t w, const uint8_t* source, size_t h, size_t x0, size_t x1,
                   size_t y0, size_t y1) {
    for (size_t ty = y0; ty < y1; ty += kTile) {
        const size_t ty1 = std::min(y1, ty + kTile);
        for (size_t tx = x0; tx < x1; tx += kTile) {
            const size_t tx1 = std::min(x1, tx + kTile);
            for (size_t x = tx; x < tx1; ++x) {
                uint8_t* out = destination + x * h;
                const uint8_t* in = source + x;
                for (size_t y = ty; y < ty1; ++y) {
                    out[y] = in[y * w];
                }
            }
        }
    }
}

#if defined(__SSE2__)
constexpr size_t kBlock = 16;
constexpr size_t kLineBytes = 64;
constexpr size_t kPrefetchAhead = 4 * kLineBytes;

// One block of 16 x 16 bytes: four rounds of interleaving row i with row
// i + 8 leave the columns in the rows.
inline void TransposeBlock(uint8_t* destination, size_t h, const uint8_t* source, size_t w) {
    __m128i rows[kBlock];
    for (size_t i = 0; i < kBlock; ++i) {
        rows[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i * w));
    }
    for (int round = 0; round < 4; ++round) {
        __m128i mixed[kBlock];
        for (size_t i = 0; i < kBlock / 2; ++i) {
            mixed[2 * i] = _mm_unpacklo_epi8(rows[i], rows[i + 8]);
            mixed[2 * i + 1] = _mm_unpackhi_epi8(rows[i], rows[i + 8]);
        }
        std::copy_n(mixed, kBlock, rows);
    }
    for (size_t i = 0; i < kBlock; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i * h), rows[i]);
    }
}
#endif

}  // namespace

void TransposeBytes(uint8_t* destination, int32_t width, const uint8_t* source, int32_t height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
#if defined(__SSE2__)
    const size_t blockWidth = w - w % kBlock;
    const size_t blockHeight = h - h % kBlock;
    for (size_t y = 0; y < blockHeight; y += kBlock) {
        for (size_t x = 0; x < blockWidth; x += kBlock) {
            // The 16 lines are read as 16 streams at once; fetching each a
            // few cache lines ahead keeps the loads from waiting.
            if (x % kLineBytes == 0) {
                for (size_t i = 0; i < kBlock; ++i) {
                    _mm_prefetch(reinterpret_cast<const char*>(source + (y + i) * w + x + kPrefetchAhead),
                                 _MM_HINT_T0);
                }
            }
            TransposeBlock(destination + x * h + y, h, source + y * w + x, w);
        }
    }
    // The columns right of the blocks, then the lines below them.
    TransposeRect(destination, w, source, h, blockWidth, w, 0, h);
    TransposeRect(destination, w, source, h, 0, blockWidth, blockHeight, h);
#else
    TransposeRect(destination, w, source, h, 0, w, 0, h);
#endif
}

}  // namespace tvra
