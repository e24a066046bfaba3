#include "halftone_simd/gray_iem/sse2_gray_iem_pattern_codes.h"

#include <emmintrin.h>

#include <utility>

#include "halftone/tables/iem_pattern_tables.h"
#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/colour_iem/sse2_pattern_numbers.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

// Pixels whose pattern number is one of kNumbers.
template <uint8_t... kNumbers>
uint32_t NumbersMask(__m128i n) {
    __m128i any = _mm_setzero_si128();
    ((any = _mm_or_si128(any, _mm_cmpeq_epi8(n, _mm_set1_epi8(static_cast<char>(kNumbers))))), ...);
    return SSE2PixelMask(any);
}

// The codes of two pattern numbers (the bytes of `pair`) as the bytes of a word.
inline int PairCodes(int pair) {
    const uint8_t* const table = IemPatternCodeTable.data();
    return table[pair & 0xFF] | table[pair >> 8] << 8;
}

// The codes of the 16 pattern numbers n, looked up two at a time.
template <int... kWords>
__m128i CodesOf(__m128i n, std::integer_sequence<int, kWords...>) {
    __m128i codes = _mm_setzero_si128();
    ((codes = _mm_insert_epi16(codes, PairCodes(_mm_extract_epi16(n, kWords)), kWords)), ...);
    return codes;
}

// The line-end sets: their pixels become a vertical one-pixel line when the
// diagonals say so.
inline uint32_t LowerLineEnds(__m128i n) { return NumbersMask<3, 6, 39>(n); }
inline uint32_t UpperLineEnds(__m128i n) { return NumbersMask<1, 2, 37>(n); }
inline uint32_t LeftLineEnds(__m128i n) { return NumbersMask<27, 31, 54>(n); }
inline uint32_t RightLineEnds(__m128i n) { return NumbersMask<9, 13, 18>(n); }
inline uint32_t Surrounded(__m128i n) { return NumbersMask<0>(n); }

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
        const uint32_t kept = taking & anyHigh;
        const uint32_t lineEnds =
            kept & ((lower & ((downLeft & downRight) | ~(upLeft | upRight))) |
                    (upper & ((upLeft & upRight) | ~(downLeft | downRight))) |
                    (leftEnds & ((upLeft & downLeft) | ~(upRight | downRight))) |
                    (rightEnds & ((upRight & downRight) | ~(upLeft | downLeft))));
        n = SSE2Select(SSE2ByteMask(lineEnds), _mm_set1_epi8(kIemDiagonalPattern), n);
        if (active == 0) return 0;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ctx.codes), CodesOf(n, std::make_integer_sequence<int, 8>()));
    return active;
}

}  // namespace tvra
