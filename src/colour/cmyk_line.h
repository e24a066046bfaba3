// One line of a CMYK output band as the kernels write it: chunky C, M, Y, K
// pixels, or the planes K, C, M, Y. Values travel packed in a word, C in the
// lowest byte.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "colour/colour_band.h"

namespace tvra {

struct ChunkyLine {
    uint8_t* p;
    ChunkyLine(const ColourBand& band, int32_t line) : p(band.Line(line)) {}
    // The packed word's lowest byte is C: stored as it stands on a
    // little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    void Put(int32_t x, uint32_t cmyk) const { std::memcpy(p + 4 * x, &cmyk, 4); }
    uint32_t Get(int32_t x) const {
        uint32_t cmyk;
        std::memcpy(&cmyk, p + 4 * x, 4);
        return cmyk;
    }
    // C, M and Y from the low three bytes of `cmy`; K is left as it is.
    void PutCmy(int32_t x, uint32_t cmy) const { std::memcpy(p + 4 * x, &cmy, 3); }
    void PutK(int32_t x, uint8_t k) const { p[4 * x + 3] = k; }
    // Sixteen pixels from x, four to a vector as in `Put`; where `keep` is
    // set the pixel keeps the bytes it has.
    void PutSixteen(int32_t x, const __m128i (&cmyk)[4], const __m128i (&keep)[4], bool anyKept) const {
        for (int q = 0; q < 4; ++q) {
            auto* at = reinterpret_cast<__m128i*>(p + 4 * (x + 4 * q));
            __m128i v = cmyk[q];
            if (anyKept) v = _mm_or_si128(_mm_and_si128(keep[q], _mm_loadu_si128(at)), _mm_andnot_si128(keep[q], v));
            _mm_storeu_si128(at, v);
        }
    }
};

struct PlanarLine {
    uint8_t* k;
    uint8_t* c;
    uint8_t* m;
    uint8_t* y;
    PlanarLine(const ColourBand& band, int32_t line)
        : k(band.PlaneLine(0, line)), c(band.PlaneLine(1, line)),
          m(band.PlaneLine(2, line)), y(band.PlaneLine(3, line)) {}
    void Put(int32_t x, uint32_t cmyk) const {
        PutCmy(x, cmyk);
        k[x] = static_cast<uint8_t>(cmyk >> 24);
    }
    uint32_t Get(int32_t x) const {
        return uint32_t{c[x]} | uint32_t{m[x]} << 8 | uint32_t{y[x]} << 16 | uint32_t{k[x]} << 24;
    }
    void PutCmy(int32_t x, uint32_t cmy) const {
        c[x] = static_cast<uint8_t>(cmy);
        m[x] = static_cast<uint8_t>(cmy >> 8);
        y[x] = static_cast<uint8_t>(cmy >> 16);
    }
    void PutK(int32_t x, uint8_t value) const { k[x] = value; }
    // Sixteen pixels from x given as packed words, four to a vector: turned
    // into the four planes and stored sixteen bytes to a plane.
    void PutSixteen(int32_t x, const __m128i (&cmyk)[4], const __m128i (&keep)[4], bool anyKept) const {
        const auto eight = [](__m128i first, __m128i second, __m128i& cm, __m128i& yk) {
            const __m128i t0 = _mm_unpacklo_epi8(first, second), t1 = _mm_unpackhi_epi8(first, second);
            const __m128i u0 = _mm_unpacklo_epi8(t0, t1), u1 = _mm_unpackhi_epi8(t0, t1);
            cm = _mm_unpacklo_epi8(u0, u1);  // C of the eight pixels, then M
            yk = _mm_unpackhi_epi8(u0, u1);  // Y, then K
        };
        __m128i cm0, yk0, cm1, yk1;
        eight(cmyk[0], cmyk[1], cm0, yk0);
        eight(cmyk[2], cmyk[3], cm1, yk1);
        const __m128i keepBytes =
            _mm_packs_epi16(_mm_packs_epi32(keep[0], keep[1]), _mm_packs_epi32(keep[2], keep[3]));
        const auto store = [&](uint8_t* plane, __m128i v) {
            auto* at = reinterpret_cast<__m128i*>(plane + x);
            if (anyKept) v = _mm_or_si128(_mm_and_si128(keepBytes, _mm_loadu_si128(at)), _mm_andnot_si128(keepBytes, v));
            _mm_storeu_si128(at, v);
        };
        store(c, _mm_unpacklo_epi64(cm0, cm1));
        store(m, _mm_unpackhi_epi64(cm0, cm1));
        store(y, _mm_unpacklo_epi64(yk0, yk1));
        store(k, _mm_unpackhi_epi64(yk0, yk1));
    }
};

}  // namespace tvra
