// The forward DCT with quantisation in SSE2, equal bit for bit to the plain
// form. Every product is formed by _mm_madd_epi16 on 16-bit halves: a value
// x times a 13-bit constant C, shifted right by 13, is split as
// (x >> 13) * C + (((x & 8191) * C) >> 13), both parts within 32 bits.
// The column pass runs over the eight columns at once, the work array is
// transposed, the row pass runs over the eight rows at once, and the rounded
// coefficients are transposed back before quantisation.
#include <emmintrin.h>

#include "output/compress/jpeg/jpeg_fdct.h"

namespace tvra {

namespace {

// Eight 32-bit values as two halves: lanes 0-3 and 4-7.
struct Wide {
    __m128i lo;
    __m128i hi;
};

[[gnu::always_inline]] inline Wide Add(Wide a, Wide b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
[[gnu::always_inline]] inline Wide Sub(Wide a, Wide b) { return {_mm_sub_epi32(a.lo, b.lo), _mm_sub_epi32(a.hi, b.hi)}; }
[[gnu::always_inline]] inline Wide Neg(Wide a) { return Sub({_mm_setzero_si128(), _mm_setzero_si128()}, a); }

// Pairs (c1, c2) in every 32-bit lane for _mm_madd_epi16.
[[gnu::always_inline]] inline __m128i Pair(int16_t c1, int16_t c2) {
    return _mm_set1_epi32(static_cast<int32_t>(static_cast<uint16_t>(c1) | static_cast<uint32_t>(static_cast<uint16_t>(c2)) << 16));
}

// The 16-bit pair (x, y) of each 32-bit lane, x and y fitting 16 bits.
[[gnu::always_inline]] inline __m128i Interleave(__m128i x, __m128i y) {
    return _mm_or_si128(_mm_and_si128(x, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(y, 16));
}

// floor(x * c1 / 8192) + floor(y * c2 / 8192) for four lanes.
[[gnu::always_inline]] inline __m128i MulPair13(__m128i x, __m128i y, int16_t c1, int16_t c2) {
    const __m128i whole = _mm_madd_epi16(Interleave(_mm_srai_epi32(x, 13), _mm_srai_epi32(y, 13)), Pair(c1, c2));
    const __m128i mask = _mm_set1_epi32(8191);
    const __m128i fractions = Interleave(_mm_and_si128(x, mask), _mm_and_si128(y, mask));
    const __m128i fx = _mm_srai_epi32(_mm_madd_epi16(fractions, Pair(c1, 0)), 13);
    const __m128i fy = _mm_srai_epi32(_mm_madd_epi16(fractions, Pair(0, c2)), 13);
    return _mm_add_epi32(whole, _mm_add_epi32(fx, fy));
}

[[gnu::always_inline]] inline Wide MulPair13(Wide x, Wide y, int16_t c1, int16_t c2) {
    return {MulPair13(x.lo, y.lo, c1, c2), MulPair13(x.hi, y.hi, c1, c2)};
}

// x * c1 + y * c2 for 16-bit x and y (eight lanes) into 32 bits.
[[gnu::always_inline]] inline Wide Madd16(__m128i x, __m128i y, int16_t c1, int16_t c2) {
    const __m128i pair = Pair(c1, c2);
    return {_mm_madd_epi16(_mm_unpacklo_epi16(x, y), pair), _mm_madd_epi16(_mm_unpackhi_epi16(x, y), pair)};
}

// The odd outputs 1, 3, 5, 7 from a, e, b, c.
[[gnu::always_inline]] inline void OddPart(Wide a, Wide e, Wide b, Wide c, Wide* out1, Wide* out3, Wide* out5, Wide* out7) {
    *out1 = MulPair13(a, b, 2260, 11363);
    *out3 = MulPair13(c, Neg(e), 9633, 6436);
    *out5 = MulPair13(e, c, 9633, 6436);
    *out7 = MulPair13(b, Neg(a), 2260, 11363);
}

[[gnu::always_inline]] inline void Transpose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

// rows[k] holds row k; afterwards rows[j] holds column j.
[[gnu::always_inline]] inline void Transpose8(Wide rows[8]) {
    Transpose4(rows[0].lo, rows[1].lo, rows[2].lo, rows[3].lo);
    Transpose4(rows[4].hi, rows[5].hi, rows[6].hi, rows[7].hi);
    Transpose4(rows[0].hi, rows[1].hi, rows[2].hi, rows[3].hi);
    Transpose4(rows[4].lo, rows[5].lo, rows[6].lo, rows[7].lo);
    for (int i = 0; i < 4; ++i) {
        const __m128i swap = rows[i].hi;
        rows[i].hi = rows[i + 4].lo;
        rows[i + 4].lo = swap;
    }
}

[[gnu::always_inline]] inline void Transpose8x16(__m128i r[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

[[gnu::always_inline]] inline Wide Widen(__m128i x) {
    return {_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16), _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16)};
}

[[gnu::always_inline]] inline Wide ShiftLeft13(Wide x) { return {_mm_slli_epi32(x.lo, 13), _mm_slli_epi32(x.hi, 13)}; }

// M(8192 u + 5793 x, c1) + M(8192 v + 5793 y, c2) for 16-bit u, v, x, y.
[[gnu::always_inline]] inline __m128i OddHalf(__m128i uv, __m128i xy, int16_t c1, int16_t c2, int16_t high1,
                                               int16_t high2, int16_t low1, int16_t low2) {
    const __m128i whole = _mm_add_epi32(_mm_madd_epi16(uv, Pair(c1, c2)), _mm_madd_epi16(xy, Pair(high1, high2)));
    const __m128i f1 = _mm_srai_epi32(_mm_madd_epi16(xy, Pair(low1, 0)), 13);
    const __m128i f2 = _mm_srai_epi32(_mm_madd_epi16(xy, Pair(0, low2)), 13);
    return _mm_add_epi32(whole, _mm_add_epi32(f1, f2));
}

[[gnu::always_inline]] inline Wide OddColumnOutput(__m128i u, __m128i v, __m128i x, __m128i y, int16_t c1,
                                                    int16_t c2) {
    const int32_t k1 = 5793 * c1, k2 = 5793 * c2;
    const auto high1 = static_cast<int16_t>(k1 >> 13), high2 = static_cast<int16_t>(k2 >> 13);
    const auto low1 = static_cast<int16_t>(k1 & 8191), low2 = static_cast<int16_t>(k2 & 8191);
    return {OddHalf(_mm_unpacklo_epi16(u, v), _mm_unpacklo_epi16(x, y), c1, c2, high1, high2, low1, low2),
            OddHalf(_mm_unpackhi_epi16(u, v), _mm_unpackhi_epi16(x, y), c1, c2, high1, high2, low1, low2)};
}

}  // namespace

void PackSse2Reciprocals(const uint32_t* reciprocals, uint32_t* packed) {
    for (int i = 0; i < 64; ++i) {
        packed[i] = (reciprocals[i] >> 2 & 0xFFFFu) | (reciprocals[i] & 3u) << 16;
    }
}

void ForwardDctQuantizeSse2(int16_t* coefficients, const uint8_t* samples, const uint32_t* reciprocals) {
    alignas(16) uint32_t packed[64];
    PackSse2Reciprocals(reciprocals, packed);
    ForwardDctQuantizeSse2Packed(coefficients, samples, packed);
}

void ForwardDctQuantizeSse2Packed(int16_t* coefficients, const uint8_t* samples, const uint32_t* packed) {
    const __m128i zero = _mm_setzero_si128();
    __m128i x[8];
    for (int r = 0; r < 8; ++r) {
        x[r] = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + 8 * r)), zero);
    }
    // Columns, all eight at once; sums and differences fit 16 bits.
    const __m128i bias = _mm_set1_epi16(256);
    const __m128i s07 = _mm_sub_epi16(_mm_add_epi16(x[0], x[7]), bias);
    const __m128i s16 = _mm_sub_epi16(_mm_add_epi16(x[1], x[6]), bias);
    const __m128i s25 = _mm_sub_epi16(_mm_add_epi16(x[2], x[5]), bias);
    const __m128i s34 = _mm_sub_epi16(_mm_add_epi16(x[3], x[4]), bias);
    const __m128i d07 = _mm_sub_epi16(x[0], x[7]), d16 = _mm_sub_epi16(x[1], x[6]);
    const __m128i d25 = _mm_sub_epi16(x[2], x[5]), d34 = _mm_sub_epi16(x[3], x[4]);
    Wide w[8];
    w[0] = ShiftLeft13(Widen(_mm_add_epi16(_mm_add_epi16(s07, s16), _mm_add_epi16(s25, s34))));
    w[4] = ShiftLeft13(Widen(_mm_sub_epi16(_mm_add_epi16(s07, s34), _mm_add_epi16(s16, s25))));
    const __m128i even1 = _mm_sub_epi16(s07, s34), even2 = _mm_sub_epi16(s16, s25);
    w[2] = Madd16(even1, even2, 10703, 4433);
    w[6] = Madd16(even1, even2, 4433, -10703);
    // The odd part without forming a, e, b and c: with a = 8192 d34 -
    // 5793 (d25 - d16) and K = 5793 C = 8192 Kh + Kl, M(a, C) is
    // C d34 + (d16 - d25) Kh + floor((d16 - d25) Kl / 8192); the same for
    // the others. Every factor fits 16 bits.
    const __m128i cross = _mm_sub_epi16(d16, d25), sum = _mm_add_epi16(d16, d25);
    const __m128i negCross = _mm_sub_epi16(zero, cross), negSum = _mm_sub_epi16(zero, sum);
    w[1] = OddColumnOutput(d34, d07, cross, sum, 2260, 11363);
    w[3] = OddColumnOutput(d07, _mm_sub_epi16(zero, d34), negSum, cross, 9633, 6436);
    w[5] = OddColumnOutput(d34, d07, negCross, negSum, 9633, 6436);
    w[7] = OddColumnOutput(d07, _mm_sub_epi16(zero, d34), sum, negCross, 2260, 11363);

    // Rows of the work array, all eight at once: y[j] holds column j.
    Transpose8(w);
    const Wide* y = w;
    const Wide r07 = Add(y[0], y[7]), r16 = Add(y[1], y[6]), r25 = Add(y[2], y[5]), r34 = Add(y[3], y[4]);
    const Wide q07 = Sub(y[0], y[7]), q16 = Sub(y[1], y[6]), q25 = Sub(y[2], y[5]), q34 = Sub(y[3], y[4]);
    Wide z[8];
    z[0] = Add(Add(r07, r16), Add(r25, r34));
    z[4] = Sub(Add(r07, r34), Add(r16, r25));
    z[2] = MulPair13(Sub(r07, r34), Sub(r16, r25), 10703, 4433);
    z[6] = MulPair13(Sub(r07, r34), Sub(r25, r16), 4433, 10703);
    const auto times5793 = [](Wide v) {
        const __m128i k = Pair(5793, 0);
        return Wide{_mm_madd_epi16(_mm_and_si128(_mm_srai_epi32(v.lo, 13), _mm_set1_epi32(0xFFFF)), k),
                    _mm_madd_epi16(_mm_and_si128(_mm_srai_epi32(v.hi, 13), _mm_set1_epi32(0xFFFF)), k)};
    };
    const Wide t1 = times5793(Sub(q25, q16)), t2 = times5793(Add(q25, q16));
    OddPart(Sub(q34, t1), Add(q34, t1), Add(q07, t2), Sub(q07, t2), &z[1], &z[3], &z[5], &z[7]);

    // Round to F, back to rows of coefficients, quantise: F * R as
    // 4F * (R >> 2) + F * (R & 3), both factors within 16 bits.
    const __m128i half = _mm_set1_epi32(32768);
    __m128i f[8];
    for (int u = 0; u < 8; ++u) {
        f[u] = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(z[u].lo, half), 16),
                               _mm_srai_epi32(_mm_add_epi32(z[u].hi, half), 16));
    }
    Transpose8x16(f);
    for (int v = 0; v < 8; ++v) {
        const __m128i* row = reinterpret_cast<const __m128i*>(packed + 8 * v);
        const __m128i k0 = _mm_loadu_si128(row), k1 = _mm_loadu_si128(row + 1);
        const __m128i f4 = _mm_slli_epi16(f[v], 2);
        const __m128i q0 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(f4, f[v]), k0), half), 16);
        const __m128i q1 = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(f4, f[v]), k1), half), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(coefficients + 8 * v), _mm_packs_epi32(q0, q1));
    }
}

}  // namespace tvra
