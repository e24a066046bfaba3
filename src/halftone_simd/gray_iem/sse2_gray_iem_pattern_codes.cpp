#include "halftone_simd/gray_iem/sse2_gray_iem_pattern_codes.h"

#include <emmintrin.h>

#include "halftone/tables/iem_pattern_tables.h"
#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/colour_iem/sse2_pattern_numbers.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

// Pixels whose pattern number is one of `numbers`.
template <size_t N>
uint32_t NumbersMask(__m128i n, const uint8_t (&numbers)[N]) {
    uint32_t mask = 0;
    for (uint8_t v : numbers) mask |= SSE2EqualMask(n, v);
    return mask;
}

// The line-end sets: their pixels become a vertical one-pixel line when the
// diagonals say so.
constexpr uint8_t kLowerLineEnds[] = {3, 6, 39};
constexpr uint8_t kUpperLineEnds[] = {1, 2, 37};
constexpr uint8_t kLeftLineEnds[] = {27, 31, 54};
constexpr uint8_t kRightLineEnds[] = {9, 13, 18};
constexpr uint8_t kSurrounded[] = {0};

}  // namespace

uint32_t SSE2MonoIemPatternCodes(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                                 uint32_t candidates) {
    const int32_t x = ctx.x, w = ctx.width;
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(levels));
    const __m128i left = SSE2LoadBorderedColumns(ctx.Row(0), x, w, -1);
    const __m128i right = SSE2LoadBorderedColumns(ctx.Row(0), x, w, 1);
    const __m128i below = SSE2LoadBorderedColumns(ctx.Row(1), x, w, 0);
    const __m128i above = SSE2LoadBorderedColumns(ctx.Row(-1), x, w, 0);
    __m128i n = SSE2PatternNumbers(v, left, right, below, above);
    uint32_t active = candidates & ~SSE2FlatPatternMask(n) & 0xFFFF;
    if (active == 0) return 0;

    const uint32_t lower = NumbersMask(n, kLowerLineEnds), upper = NumbersMask(n, kUpperLineEnds);
    const uint32_t leftEnds = NumbersMask(n, kLeftLineEnds), rightEnds = NumbersMask(n, kRightLineEnds);
    const uint32_t taking = active & (lower | upper | leftEnds | rightEnds | NumbersMask(n, kSurrounded));
    if (taking != 0) {
        const uint8_t step = table2[kGrayIemDiagonalStep];
        auto high = [&](int dy, int dx) {
            return SSE2PixelMask(SSE2ExceedsBy(SSE2LoadBorderedColumns(ctx.Row(dy), x, w, dx), v, step));
        };
        const uint32_t upLeft = high(-1, -1), upRight = high(-1, 1);
        const uint32_t downLeft = high(1, -1), downRight = high(1, 1);
        const uint32_t anyHigh = upLeft | upRight | downLeft | downRight;
        const uint32_t dots = taking & ~anyHigh;
        active &= ~dots;
        const uint32_t kept = taking & anyHigh;
        const uint32_t lineEnds =
            kept & ((lower & ((downLeft & downRight) | ~(upLeft | upRight))) |
                    (upper & ((upLeft & upRight) | ~(downLeft | downRight))) |
                    (leftEnds & ((upLeft & downLeft) | ~(upRight | downRight))) |
                    (rightEnds & ((upRight & downRight) | ~(upLeft | downLeft))));
        if (lineEnds != 0) n = SSE2Select(SSE2ByteMask(lineEnds), _mm_set1_epi8(kIemDiagonalPattern), n);
        if (active == 0) return 0;
    }
    alignas(16) uint8_t numbers[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(numbers), n);
    uint8_t* const codes = ctx.codes;
    for (int i = 0; i < 16; ++i) codes[i] = IemPatternCodeTable[numbers[i]];
    return active;
}

}  // namespace tvra
