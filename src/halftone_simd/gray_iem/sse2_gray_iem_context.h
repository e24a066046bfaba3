// What a gray edge-enhancement kernel hands every edge step of a block: the
// block's place, the band lines around it and the per-block scratch, and
// the reads of neighbour columns under the bordered rule (a column outside
// the line reads the nearest pixel inside it).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {

struct IemBlockContext {
    static constexpr int kRowCount = 7;  // lines y-3 to y+3
    static constexpr int kCurrentRow = 3;

    int32_t x = 0;          // column of the block's first pixel, a multiple of 16
    int32_t width = 0;      // pixels per line; columns outside read the nearest inside
    int32_t edgeLevel = 0;  // 0, 1 or 2
    // Line y + dy at rows[kCurrentRow + dy]; lines past the band's context
    // are the nearest line it has.
    const uint8_t* rows[kRowCount] = {};
    const uint8_t* objectRows[kRowCount] = {};  // null without object plane
    uint8_t* codes = nullptr;                    // the block's 16 pattern codes
    uint32_t typeMasks[7] = {};                  // per object type, without object plane 0

    const uint8_t* Row(int dy) const { return rows[kCurrentRow + dy]; }
};

// One block's pixel masks as the edge steps hand them on (bit i = pixel
// x + i); the kernel clears them for every block.
struct IemBlockMasks {
    uint32_t input = 0;          // the mask handed to the next step
    uint32_t active = 0;         // the pixels the classification kept
    uint32_t uncorrected = 0;    // active pixels that skip the correction
    uint32_t flagged = 0;
    uint32_t stepEdge = 0;       // active pixels of classes 0x20 to 0x90 that pass the step test
    uint32_t secondMap = 0;      // pixels that take the second map of a pair
    uint32_t leftClasses = 0;    // across is the left neighbour
    uint32_t rightClasses = 0;   // across is the right neighbour
    uint32_t preclassified = 0;  // always empty
    uint32_t aboveClass = 0;     // across is the pixel above
    uint32_t belowClass = 0;     // across is the pixel below
    uint32_t lineClass = 0;      // one-pixel lines
    uint8_t* neighbourLevels = nullptr;  // 16 bytes: the level across the edge
};

// Bytes of columns x + dx + i (i = 0 to 15) of `line`, each column clamped
// into the line.
inline __m128i SSE2LoadBorderedColumns(const uint8_t* line, int32_t x, int32_t width, int32_t dx) {
    const int32_t from = x + dx;
    if (from >= 0 && from + 16 <= width) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + from));
    }
    alignas(16) uint8_t bytes[16];
    for (int32_t i = 0; i < 16; ++i) bytes[i] = line[std::clamp(from + i, 0, width - 1)];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The bordered reads of one block, with the bounds decided once: a block
// whose reads (at most kReach columns either side) all lie inside the line
// loads straight from it.
class IemBlockReader {
public:
    static constexpr int kReach = 3;

    explicit IemBlockReader(const IemBlockContext& ctx)
        : ctx_(ctx), x_(ctx.x), width_(ctx.width), interior_(x_ >= kReach && x_ + 16 + kReach <= width_) {}

    // Columns x + dx + i of line y + dy.
    __m128i operator()(int dy, int dx) const { return Columns(ctx_.Row(dy), dx); }

    // Columns x + dx + i of `line`, a line of the band or of its object plane.
    __m128i Columns(const uint8_t* line, int dx) const {
        assert(dx >= -kReach && dx <= kReach);
        if (interior_) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x_ + dx));
        return SSE2LoadBorderedColumns(line, x_, width_, dx);
    }

private:
    const IemBlockContext& ctx_;
    const int32_t x_, width_;
    const bool interior_;
};

// The reads of corner pixels (classes 0x60 to 0x90) along each pixel's own
// steps: hx = +1 for 0x60 and 0x90, else -1; wy = +1 for 0x60 and 0x70,
// else -1.
class IemCornerSteps {
public:
    IemCornerSteps(const IemBlockReader& at, __m128i classes)
        : at_(at),
          right_(_mm_or_si128(Is(classes, 0x60), Is(classes, 0x90))),
          down_(_mm_or_si128(Is(classes, 0x60), Is(classes, 0x70))) {}

    // Columns hx * dx of line wy * dy.
    __m128i operator()(int dy, int dx) const {
        return dy == 0 ? Across(0, dx) : SSE2Select(down_, Across(dy, dx), Across(-dy, dx));
    }
    // 0xFF where hx = +1, and where wy = +1.
    __m128i Right() const { return right_; }
    __m128i Down() const { return down_; }

private:
    static __m128i Is(__m128i classes, uint8_t c) { return _mm_cmpeq_epi8(classes, _mm_set1_epi8(static_cast<char>(c))); }
    __m128i Across(int y, int dx) const { return dx == 0 ? at_(y, 0) : SSE2Select(right_, at_(y, dx), at_(y, -dx)); }

    const IemBlockReader& at_;
    const __m128i right_, down_;
};

// The reads of straight-edge pixels (classes 0x20 to 0x50: across is the
// left, right, upper or lower neighbour) along each pixel's own direction:
// k steps toward the pixel across, `side` steps beside that line.
class IemStraightSteps {
public:
    IemStraightSteps(const IemBlockReader& at, __m128i classes)
        : at_(at), left_(Is(classes, 0x20)), right_(Is(classes, 0x30)), above_(Is(classes, 0x40)) {}

    __m128i operator()(int k, int side) const {
        return SSE2Select(left_, at_(-side, -k),
                          SSE2Select(right_, at_(-side, k), SSE2Select(above_, at_(-k, side), at_(k, side))));
    }
    // 0xFF where across is the left, the right, the upper neighbour.
    __m128i Left() const { return left_; }
    __m128i Right() const { return right_; }
    __m128i Above() const { return above_; }

private:
    static __m128i Is(__m128i classes, uint8_t c) { return _mm_cmpeq_epi8(classes, _mm_set1_epi8(static_cast<char>(c))); }

    const IemBlockReader& at_;
    const __m128i left_, right_, above_;
};

}  // namespace tvra
