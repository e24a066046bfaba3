/*
 * Numbers each pixel of a block from its level and its four direct neighbours, drops flat pixels
 * and isolated dots from the candidates, and stores a code per number in ctx.codes. Only pixels
 * whose number is 0 or in a line-end set depend on the diagonals, which either drop the pixel or
 * change its number. The codes are stored last, so every early return of 0 leaves ctx.codes as it
 * was.
 */
#include "halftone_simd/gray_iem/sse2_gray_iem_pattern_codes.h"

#include <emmintrin.h>


#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/colour_iem/sse2_pattern_numbers.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

// The line-end sets: their pixels become a vertical one-pixel line when the
// diagonals say so.
inline uint32_t LowerLineEnds(__m128i n) { return SSE2NumbersMask<3, 6, 39>(n); }
inline uint32_t UpperLineEnds(__m128i n) { return SSE2NumbersMask<1, 2, 37>(n); }
inline uint32_t LeftLineEnds(__m128i n) { return SSE2NumbersMask<27, 31, 54>(n); }
inline uint32_t RightLineEnds(__m128i n) { return SSE2NumbersMask<9, 13, 18>(n); }
inline uint32_t Surrounded(__m128i n) { return SSE2NumbersMask<0>(n); }

}  // namespace

uint32_t SSE2MonoIemPatternCodes(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                                 uint32_t candidates) {
    const IemBlockReader at(ctx);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(levels));
    const __m128i left = at(0, -1), right = at(0, 1), below = at(1, 0), above = at(-1, 0);
    __m128i n = SSE2PatternNumbers(v, left, right, below, above);
    uint32_t active = candidates & ~SSE2FlatPatternMask(n) & 0xFFFF;
    if (active == 0) return 0;

    const uint32_t lower = LowerLineEnds(n), upper = UpperLineEnds(n);
    const uint32_t leftEnds = LeftLineEnds(n), rightEnds = RightLineEnds(n);
    const uint32_t taking = active & (lower | upper | leftEnds | rightEnds | Surrounded(n));
    if (taking != 0) {
        const uint8_t step = table2[kGrayIemDiagonalStep];
        auto high = [&](int dy, int dx) {
            return SSE2PixelMask(SSE2ExceedsBy(at(dy, dx), v, step));
        };
        const uint32_t upLeft = high(-1, -1), upRight = high(-1, 1);
        const uint32_t downLeft = high(1, -1), downRight = high(1, 1);
        const uint32_t anyHigh = upLeft | upRight | downLeft | downRight;
        const uint32_t dots = taking & ~anyHigh;
        active &= ~dots;
        // A surrounded pixel with a high diagonal stays active under its own number, since
        // lineEnds has no term for it.
        const uint32_t kept = taking & anyHigh;
        // A lower end turns into a line when both lower diagonals are high or neither upper one
        // is. With only downLeft high it does; with only upLeft high both tests fail and it keeps
        // its number. The other three ends use the same test, turned.
        const uint32_t lineEnds =
            kept & ((lower & ((downLeft & downRight) | ~(upLeft | upRight))) |
                    (upper & ((upLeft & upRight) | ~(downLeft | downRight))) |
                    (leftEnds & ((upLeft & downLeft) | ~(upRight | downRight))) |
                    (rightEnds & ((upRight & downRight) | ~(upLeft | downLeft))));
        n = SSE2Select(SSE2ByteMask(lineEnds), _mm_set1_epi8(kIemDiagonalPattern), n);
        if (active == 0) return 0;
    }
    // Inactive pixels get a code too, so the codes mean something only together with the returned
    // mask.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ctx.codes), SSE2PatternCodesOf(n));
    return active;
}

}  // namespace tvra
