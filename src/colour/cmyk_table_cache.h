// What the CMYK kernels share: a table read through the interpolation of
// any table, the four colorant curves as packed words, a one-entry cache of
// the last conversion through a table, and the record of which planes a
// band uses.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "colour/colour_conversion_state.h"
#include "colour/tetrahedral_interpolation.h"
#include "interface/pipeline_types.h"

namespace tvra {

// Table evaluation: the fast form needs the standard geometry. `Key` names
// the colour for the cache of the last conversion (distinct colours, distinct
// keys); the call gives C, M, Y, K packed from the lowest byte up.
struct FastCmykLut {
    const uint8_t* table;
    static uint32_t Key(uint32_t r, uint32_t g, uint32_t b) { return tetrahedral::StandardCellWord(r, g, b); }
    uint32_t operator()(uint32_t key, uint32_t, uint32_t, uint32_t) const {
        return tetrahedral::InterpolateStandardCmykWord(table, key);
    }
};
// Any table, through the interpolation of any geometry.
struct SlotCmykLut {
    const LutSlot* slot;
    static uint32_t Key(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
    uint32_t operator()(uint32_t, uint32_t r, uint32_t g, uint32_t b) const {
        const uint8_t in[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
        uint8_t out[4];
        InterpolateTetrahedral(*slot, in, out);
        uint32_t packed;
        std::memcpy(&packed, out, 4);
        return packed;
    }
};

// The AND of every value written per plane and the OR of the K values below
// 255, from which the band record tells which planes the band uses.
struct PlaneUse {
    uint32_t andCmyk = 0xFFFFFFFF;  // C, M, Y, K from the lowest byte up
    uint8_t kOr = 0;

    void Add(uint32_t cmyk) {
        andCmyk &= cmyk;
        AddK(static_cast<uint8_t>(cmyk >> 24));
    }
    void AddK(uint8_t k) {
        andCmyk &= 0x00FFFFFFu | (uint32_t{k} << 24);
        kOr |= k < 255 ? k : 0;
    }
    void Record(BandSideRecord* side, bool withSolid) const {
        if (side == nullptr) return;
        side->cEmpty = (andCmyk & 0xFF) == 0xFF;
        side->mEmpty = ((andCmyk >> 8) & 0xFF) == 0xFF;
        side->yEmpty = ((andCmyk >> 16) & 0xFF) == 0xFF;
        side->kEmpty = (andCmyk >> 24) == 0xFF;
        if (side->cEmpty + side->mEmpty + side->yEmpty + side->kEmpty == 3) {
            side->bandClass = 2;
            if (kOr <= 1 && side->kEmpty == 0) side->bandClass = 1;
        }
        if (withSolid && kOr <= 1) side->kSolid = 1;
    }
};

// The same record gathered four pixels at a time: the AND of the values and
// the OR of the K values below 255, over the pixels whose lane of `keep` is
// clear.
struct PlaneUseFour {
    __m128i andCmyk = _mm_set1_epi32(-1);
    __m128i kOr = _mm_setzero_si128();

    void Add(__m128i cmyk, __m128i keep) {
        const __m128i ones = _mm_set1_epi32(-1);
        andCmyk = _mm_and_si128(andCmyk, _mm_or_si128(cmyk, keep));
        const __m128i written = _mm_andnot_si128(keep, cmyk);
        kOr = _mm_or_si128(kOr, _mm_andnot_si128(_mm_cmpeq_epi8(written, ones), written));
    }
    void FoldInto(PlaneUse& use) const {
        alignas(16) uint32_t a[4], o[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a), andCmyk);
        _mm_store_si128(reinterpret_cast<__m128i*>(o), kOr);
        use.andCmyk &= a[0] & a[1] & a[2] & a[3];
        use.kOr |= static_cast<uint8_t>((o[0] | o[1] | o[2] | o[3]) >> 24);
    }
};

// The four colorant curves as words with each colorant already in its byte,
// so that the four look-ups of a pixel combine with ORs.
struct CurveWords {
    uint32_t words[4][256];

    explicit CurveWords(const ColorConversionState& state) {
        for (int c = 0; c < 4; ++c) {
            const ToneCurve& curve = state.Curve(kCurveCyan + c);
            for (int v = 0; v < 256; ++v) words[c][v] = uint32_t{curve[v]} << (8 * c);
        }
    }
    uint32_t Apply(uint32_t cmyk) const {
        return words[0][cmyk & 0xFF] | words[1][(cmyk >> 8) & 0xFF] | words[2][(cmyk >> 16) & 0xFF] |
               words[3][cmyk >> 24];
    }
};

// The last colour converted through one table, with its values after the
// curves. Starts empty (the keys of colours keep to their low 28 bits, so
// none is the starting key): the first colour of a band, white included,
// goes through the table like any other.
// `WithCurves` false leaves the values as the table gives them: for tables
// whose four curves are all the identity, or whose curves are applied apart.
template <class Lut, bool WithCurves = true>
struct CachedTable {
    static constexpr uint32_t kNoColour = 0xFFFFFFFF;
    Lut lut;
    const CurveWords* curves;  // null without curves
    uint32_t key = kNoColour;
    uint32_t value = 0xFFFFFFFF;  // C, M, Y, K from the lowest byte up
    int32_t conversions = 0;      // count of table look-ups

    CachedTable(Lut l, const CurveWords* c) : lut(l), curves(c) {}
    // The four values packed in one word, so that they are stored at once.
    [[gnu::always_inline]] uint32_t Convert(uint32_t r, uint32_t g, uint32_t b, PlaneUse& use) {
        const uint32_t k = Lut::Key(r, g, b);
        if (k != key) {
            const uint32_t packed = lut(k, r, g, b);
            if constexpr (WithCurves) {
                value = curves->Apply(packed);
            } else {
                value = packed;
            }
            use.Add(value);
            key = k;
            ++conversions;
        }
        return value;
    }
};

}  // namespace tvra
