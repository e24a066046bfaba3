// Tetrahedral interpolation in the 17x17x17 tables. The cell of a pixel is
// split into six tetrahedra by the order of the three fractions; the output
// is the base node plus the fractions times the differences along the path
// V000 -> A -> B -> V111 that the order picks, rounded up in sixteenths and
// clamped. `InterpolateTetrahedral` (through `InterpolateCell`) reads any
// slot geometry. The fast form, for the standard four-channel tables only,
// is a second body: the same sum rewritten as weights of the four path nodes
// at constant corner offsets, in SSE2. The tests hold the two equal byte for
// byte over every cell and every order of the fractions.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "colour/lut_slot.h"

namespace tvra {

// Writes `slot.channels` bytes to `out`; always 1.
int32_t InterpolateTetrahedral(const LutSlot& slot, const uint8_t in[3], uint8_t out[]);

namespace tetrahedral {

// Selector of the tetrahedron: [f0 >= f1] + 2 [f0 >= f2] + 4 [f1 >= f2]. The
// values 5 and 2 cannot arise from consistent comparisons and share the
// corners of 7 and 3.
constexpr uint32_t Selector(uint32_t f0, uint32_t f1, uint32_t f2) {
    return (f0 >= f1 ? 1u : 0u) + (f0 >= f2 ? 2u : 0u) + (f1 >= f2 ? 4u : 0u);
}

// The corners A and B of the path for each selector, as bit triples
// (outer, middle, inner).
inline constexpr uint8_t kCornerA[8] = {0b001, 0b001, 0b100, 0b100, 0b010, 0b100, 0b010, 0b100};
inline constexpr uint8_t kCornerB[8] = {0b011, 0b101, 0b101, 0b101, 0b011, 0b110, 0b110, 0b110};

constexpr int32_t CornerOffset(uint32_t corner, int32_t outer, int32_t middle, int32_t inner) {
    return ((corner & 4) ? outer : 0) + ((corner & 2) ? middle : 0) + ((corner & 1) ? inner : 0);
}

// Corner offsets of one table geometry: A and B per selector, and V111.
struct PathOffsets {
    int32_t a[8];
    int32_t b[8];
    int32_t far;

    constexpr PathOffsets(int32_t outer, int32_t middle, int32_t inner) : a{}, b{}, far(outer + middle + inner) {
        for (int s = 0; s < 8; ++s) {
            a[s] = CornerOffset(kCornerA[s], outer, middle, inner);
            b[s] = CornerOffset(kCornerB[s], outer, middle, inner);
        }
    }
};

// Byte strides of red, green and blue in the standard CMYK tables.
inline constexpr int32_t kStandardStrides[3] = {1156, 68, 4};
inline constexpr PathOffsets kStandardCmykPath{kStandardStrides[0], kStandardStrides[1], kStandardStrides[2]};

// One cell: `base` is node (i0, i1, i2), f the three fractions, `shift` the
// bits of the cell index (8 - fraction bits).
inline void InterpolateCell(const uint8_t* base, uint32_t f0, uint32_t f1, uint32_t f2,
                            const PathOffsets& path, int shift, int channels, uint8_t* out) {
    const uint32_t s = Selector(f0, f1, f2);
    const int fMax = static_cast<int>(std::max({f0, f1, f2}));
    const int fMin = static_cast<int>(std::min({f0, f1, f2}));
    const int fMid = static_cast<int>(f0 + f1 + f2) - fMax - fMin;
    const uint8_t* a = base + path.a[s];
    const uint8_t* b = base + path.b[s];
    const uint8_t* v1 = base + path.far;
    for (int c = 0; c < channels; ++c) {
        const int v0 = base[c];
        const int sum = fMax * (a[c] - v0) + fMid * (b[c] - a[c]) + fMin * (v1[c] - b[c]);
        const int r = v0 + ((sum + 15) >> shift);
        out[c] = static_cast<uint8_t>(r <= 0 ? 0 : (r >= 255 ? 255 : r));
    }
}

// The fast form: 17x17x17 nodes of four bytes, four-bit fractions. The same
// sum written as weights of the four path nodes, w = (16 - fMax, fMax - fMid,
// fMid - fMin, fMin), all at least 0 and adding up to 16, so that
// V0 + ((sum + 15) >> 4) = (w0 V0 + w1 A + w2 B + w3 V111 + 15) >> 4 lies in
// 0 to 255 without clamping; the four channels go through SSE2 at once.
inline constexpr PathOffsets kStandardPath = kStandardCmykPath;
// Which fraction is largest, middle and smallest follows from the selector:
// the shift of its field in the fractions of a cell word.
inline constexpr uint8_t kMaxShift[8] = {8, 8, 0, 0, 4, 0, 4, 0};
inline constexpr uint8_t kMidShift[8] = {4, 0, 8, 8, 8, 4, 0, 4};
inline constexpr uint8_t kMinShift[8] = {0, 4, 4, 4, 0, 8, 8, 8};

// A pixel enters the fast form as its cell word: the byte offset of its base
// node in bits 0 to 15 and the fractions of red, green and blue in bits 16,
// 20 and 24. The word is the sum of one entry per channel; as every field
// keeps to its bits, distinct colours have distinct words.
struct CellWordTables {
    uint32_t channel[3][256];

    constexpr CellWordTables() : channel{} {
        for (int c = 0; c < 3; ++c) {
            for (uint32_t v = 0; v < 256; ++v) {
                channel[c][v] = (v >> 4) * static_cast<uint32_t>(kStandardStrides[c]) | (v & 15) << (16 + 4 * c);
            }
        }
    }
};
inline constexpr CellWordTables kCellWords{};

// For each fractions field of a cell word, the four weights (16 - fMax,
// fMax - fMid, fMid - fMin, fMin) as bytes; they are at most 16, so bits 5
// to 7 of the first byte hold the selector. One load then gives the pixel
// both its path and its weights.
struct WeightTable {
    uint32_t entry[4096];

    constexpr WeightTable() : entry{} {
        for (uint32_t f = 0; f < 4096; ++f) {
            const uint32_t s = Selector(f & 15, (f >> 4) & 15, f >> 8);
            const uint32_t fMax = (f >> kMaxShift[s]) & 15;
            const uint32_t fMid = (f >> kMidShift[s]) & 15;
            const uint32_t fMin = (f >> kMinShift[s]) & 15;
            entry[f] = (16 - fMax) | (s << 5) | (fMax - fMid) << 8 | (fMid - fMin) << 16 | fMin << 24;
        }
    }
};
inline constexpr WeightTable kWeights{};
inline constexpr uint32_t kWeightBits = 0x1F1F1F1F;

inline uint32_t StandardCellWord(uint32_t r, uint32_t g, uint32_t b) {
    return kCellWords.channel[0][r] + kCellWords.channel[1][g] + kCellWords.channel[2][b];
}

// The four vertices of a standard cell on path s, as lanes (V0, A) and
// (B, V111) per channel in 16-bit pairs.
struct StandardCellVertices {
    __m128i first, second;
};
[[gnu::always_inline]] inline StandardCellVertices LoadStandardCellVertices(const uint8_t* base, uint32_t s) {
    uint32_t n0, na, nb, n1;
    std::memcpy(&n0, base, 4);
    std::memcpy(&na, base + kStandardPath.a[s], 4);
    std::memcpy(&nb, base + kStandardPath.b[s], 4);
    std::memcpy(&n1, base + kStandardPath.far, 4);
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(n0)), _mm_cvtsi32_si128(static_cast<int>(na))),
                zero),
            _mm_unpacklo_epi8(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(nb)), _mm_cvtsi32_si128(static_cast<int>(n1))),
                zero)};
}

// The four channels of the pixel of cell word `word`, C (channel 0) in the
// lowest byte.
inline uint32_t InterpolateStandardCmykWord(const uint8_t* table, uint32_t word) {
    const uint8_t* base = table + (word & 0xFFFF);
    const uint32_t weights = kWeights.entry[word >> 16];
    const uint32_t s = (weights >> 5) & 7;
    const auto [first, second] = LoadStandardCellVertices(base, s);
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(weights & kWeightBits)), zero);
    const __m128i w01 = _mm_shuffle_epi32(w, 0x00);
    const __m128i w23 = _mm_shuffle_epi32(w, 0x55);
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(first, w01), _mm_madd_epi16(second, w23));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(15)), 4);
    sum = _mm_packs_epi32(sum, sum);
    sum = _mm_packus_epi16(sum, sum);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sum));
}

// The same sum for four pixels at once, the weights read as ready (wA, wB)
// pairs for pmaddwd: one row per pair of weights, at most 16 each.
struct WeightPairTable {
    alignas(16) int16_t pair[17 * 17][8];

    constexpr WeightPairTable() : pair{} {
        for (int a = 0; a <= 16; ++a) {
            for (int b = 0; b <= 16; ++b) {
                for (int l = 0; l < 8; l += 2) {
                    pair[17 * a + b][l] = static_cast<int16_t>(a);
                    pair[17 * a + b][l + 1] = static_cast<int16_t>(b);
                }
            }
        }
    }
};
inline constexpr WeightPairTable kWeightPairs{};

// For each fractions field: the byte offsets in `kWeightPairs` of the rows
// (w0, w1) and (w2, w3), in bits 0 to 12 and 13 to 25, and the selector
// from bit 26 up.
struct PathWeightTable {
    uint32_t entry[4096];

    constexpr PathWeightTable() : entry{} {
        for (uint32_t f = 0; f < 4096; ++f) {
            const uint32_t w = kWeights.entry[f];
            const uint32_t s = (w >> 5) & 7;
            const uint32_t first = 17 * (w & 31) + ((w >> 8) & 31);
            const uint32_t second = 17 * ((w >> 16) & 31) + (w >> 24);
            entry[f] = 16 * first | (16 * second) << 13 | s << 26;
        }
    }
};
inline constexpr PathWeightTable kPathWeights{};

// The weighted sums of one pixel, before rounding: C to K in 32-bit lanes.
[[gnu::always_inline]] inline __m128i StandardCmykSums(const uint8_t* table, uint32_t word) {
    const uint8_t* base = table + (word & 0xFFFF);
    const uint32_t entry = kPathWeights.entry[word >> 16];
    const uint32_t s = entry >> 26;
    const auto* pairs = reinterpret_cast<const uint8_t*>(kWeightPairs.pair);
    const auto [first, second] = LoadStandardCellVertices(base, s);
    const __m128i w01 = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs + (entry & 0x1FFF)));
    const __m128i w23 = _mm_load_si128(reinterpret_cast<const __m128i*>(pairs + ((entry >> 13) & 0x1FFF)));
    return _mm_add_epi32(_mm_madd_epi16(first, w01), _mm_madd_epi16(second, w23));
}

// Four pixels by their cell words: C, M, Y, K of each from the lowest byte
// up, the first pixel in the lowest word. The sums are at most 16 x 255, so
// they round in 16-bit lanes.
[[gnu::always_inline]] inline __m128i InterpolateStandardCmyk4(const uint8_t* table, uint32_t w0, uint32_t w1,
                                                                uint32_t w2, uint32_t w3) {
    const __m128i low = _mm_packs_epi32(StandardCmykSums(table, w0), StandardCmykSums(table, w1));
    const __m128i high = _mm_packs_epi32(StandardCmykSums(table, w2), StandardCmykSums(table, w3));
    const __m128i round = _mm_set1_epi16(15);
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(low, round), 4),
                            _mm_srli_epi16(_mm_add_epi16(high, round), 4));
}

inline void InterpolateStandardCmyk(const uint8_t* table, uint32_t r, uint32_t g, uint32_t b,
                                    uint8_t out[4]) {
    const uint32_t result = InterpolateStandardCmykWord(table, StandardCellWord(r, g, b));
    std::memcpy(out, &result, 4);
}

}  // namespace tetrahedral
}  // namespace tvra
