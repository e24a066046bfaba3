#include "halftone_simd/gray_iem/sse2_gray_iem_correct.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

constexpr uint8_t kType37 = 0xF7;  // object types as (byte OR 0xC0)
constexpr uint8_t kType1B = 0xDB;

// The tuning bytes of one edge level.
struct CorrectionParams {
    CorrectionParams(const uint8_t* t2, int e)
        : edgeStep(t2[kGrayIemEdgeStep]),
          nearTolerance(t2[kGrayIemNearTolerance]),
          flatLimit(t2[kGrayIemFlatLimit]),
          raiseGain(t2[kGrayIemRaiseGain]),
          lightFloor(t2[kGrayIemLightFloor + e]),
          oneGapFlags(t2[kGrayIemOneGapFlags]),
          wideGapFlags(t2[kGrayIemWideGapFlags]),
          object37Flags(t2[kGrayIemObject37Flags]),
          object1BFlags(t2[kGrayIemObject1BFlags]),
          oneGap(t2[kGrayIemOneGapStrength + e]),
          oneGapCorner(t2[kGrayIemOneGapCornerStrength + e]),
          wideGap(t2[kGrayIemWideGapStrength + e]),
          wideGapCorner(t2[kGrayIemWideGapCornerStrength + e]),
          object37(t2[kGrayIemObject37Strength + e]),
          object37Corner(t2[kGrayIemObject37CornerStrength + e]),
          object1B(t2[kGrayIemObject1BStrength + e]),
          object1BCorner(t2[kGrayIemObject1BCornerStrength + e]) {}
    uint8_t edgeStep, nearTolerance, flatLimit, raiseGain, lightFloor;
    uint8_t oneGapFlags, wideGapFlags, object37Flags, object1BFlags;
    uint8_t oneGap, oneGapCorner, wideGap, wideGapCorner, object37, object37Corner, object1B, object1BCorner;
};

// What the rules found for the block: the matched and the flagged pixels and,
// for each flagged pixel, the raise's target, strength and difference.
struct IemCorrectionState {
    uint32_t matched = 0;
    uint32_t flagged = 0;
    alignas(16) uint8_t targetLevels[16] = {};
    alignas(16) uint8_t strengths[16] = {};
    alignas(16) uint8_t differences[16] = {};
};

// ---- The single-direction classes, sixteen pixels at once ----------------

inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b)); }
// Pixels where a - b > t (no wrap).
inline uint32_t Exceeds(__m128i a, __m128i b, uint8_t t) { return SSE2PixelMask(SSE2ExceedsBy(a, b, t)); }
// Pixels where d < t.
inline uint32_t Below(__m128i d, uint8_t t) {
    return ~SSE2EqualMask(_mm_subs_epu8(_mm_set1_epi8(static_cast<char>(t)), d), 0) & 0xFFFF;
}

// A single direction: the step (dy, dx) toward the neighbour across, the
// side step (sy, sx) and the class bit of the write flags.
struct Direction {
    int dy, dx, sy, sx;
    uint8_t classBit;
};
constexpr Direction kLeft{0, -1, -1, 0, 0x01}, kRight{0, 1, -1, 0, 0x02};
constexpr Direction kAbove{-1, 0, 0, 1, 0x04}, kBelow{1, 0, 0, 1, 0x08};

// The single-direction rules for the pixels of `set`, all sixteen at once.
template <bool kEx>
void CorrectStraight(const IemBlockContext& ctx, const CorrectionParams& p, const Direction& u, uint32_t set,
                     IemCorrectionState& s) {
    const int32_t x = ctx.x, w = ctx.width;
    auto at = [&](int k, int side) {
        return SSE2LoadBorderedColumns(ctx.Row(k * u.dy + side * u.sy), x, w, k * u.dx + side * u.sx);
    };
    const __m128i own = at(0, 0);
    const __m128i n1 = at(1, 0), n2 = at(2, 0), n3 = at(3, 0);
    const uint8_t classBit = u.classBit;
    uint32_t rest = set;
    // The raise's bytes of the pixels matched here, kept in registers and
    // stored once.
    __m128i targets = _mm_setzero_si128(), strengths = _mm_setzero_si128(), differences = _mm_setzero_si128();
    uint32_t flagged = 0;
    auto take = [&](uint32_t pass, uint8_t flags, uint8_t strength, __m128i difference) {
        pass &= rest;
        if (pass == 0) return;
        s.matched |= pass;
        rest &= ~pass;
        if ((flags & classBit) == 0) return;
        flagged |= pass;
        const __m128i m = SSE2ByteMask(pass);
        targets = SSE2Select(m, n1, targets);
        strengths = SSE2Select(m, _mm_set1_epi8(static_cast<char>(strength)), strengths);
        differences = SSE2Select(m, difference, differences);
    };
    auto finish = [&] {
        if (flagged == 0) return;
        s.flagged |= flagged;
        const __m128i m = SSE2ByteMask(flagged);
        auto blend = [&](uint8_t* bytes, __m128i v) {
            __m128i* p = reinterpret_cast<__m128i*>(bytes);
            _mm_store_si128(p, SSE2Select(m, v, _mm_load_si128(p)));
        };
        blend(s.targetLevels, targets);
        blend(s.strengths, strengths);
        blend(s.differences, differences);
    };
    if constexpr (kEx) {
        const __m128i type = _mm_or_si128(SSE2LoadBorderedColumns(ctx.objectRows[IemBlockContext::kCurrentRow + u.dy], x, w, u.dx),
                                          _mm_set1_epi8(static_cast<char>(0xC0)));
        take(SSE2EqualMask(type, kType37), p.object37Flags, p.object37, _mm_setzero_si128());
        take(SSE2EqualMask(type, kType1B), p.object1BFlags, p.object1B, _mm_setzero_si128());
        if (rest == 0) return finish();
    }
    const __m128i farToOwn = AbsDiff(n2, own);
    take(Exceeds(n1, n2, p.edgeStep) & Below(farToOwn, p.flatLimit), p.oneGapFlags, p.oneGap, farToOwn);
    rest &= SSE2PixelMask(_mm_cmpeq_epi8(n1, n2));
    if (rest == 0) return finish();
    const __m128i thirdToOwn = AbsDiff(n3, own);
    take(Exceeds(n2, n3, p.edgeStep) & Below(thirdToOwn, p.flatLimit), p.wideGapFlags, p.wideGap, thirdToOwn);
    if (rest == 0) return finish();
    // Slanted gaps: the near diagonal beside N1 and the far diagonal on the
    // other side beyond N3.
    const __m128i nearPlus = at(1, 1), nearMinus = at(1, -1);
    const __m128i farPlus = at(3, 1), farMinus = at(3, -1);
    take(Exceeds(n2, farMinus, p.edgeStep) & Below(AbsDiff(nearPlus, own), p.nearTolerance) &
             Below(AbsDiff(nearPlus, farMinus), p.flatLimit),
         p.wideGapFlags, p.wideGap, AbsDiff(farMinus, own));
    take(Exceeds(n2, farPlus, p.edgeStep) & Below(AbsDiff(nearMinus, own), p.nearTolerance) &
             Below(AbsDiff(nearMinus, farPlus), p.flatLimit),
         p.wideGapFlags, p.wideGap, AbsDiff(farPlus, own));
    finish();
}

// ---- The corner classes, one pixel at a time ------------------------------

template <bool kEx>
class PixelCorrection {
public:
    PixelCorrection(const IemBlockContext& ctx, const CorrectionParams& p, IemCorrectionState& s, int i)
        : ctx_(ctx), p_(p), s_(s), i_(i), c_(ctx.x + i), own_(Level(0, 0)) {}

    // True when a rule matched pixel i.
    bool Run(uint32_t stepEdge) {
        const int cls = ctx_.codes[i_] & 0xF0;
        if (cls < 0x20 || cls > 0x90) return false;  // no rule for the other classes
        bit_ = static_cast<uint8_t>(1u << (cls / 16 - 2));
        switch (cls) {
            case 0x60: return Corner(1, 1, stepEdge);
            case 0x70: return Corner(-1, 1, stepEdge);
            case 0x80: return Corner(-1, -1, stepEdge);
            case 0x90: return Corner(1, -1, stepEdge);
            default: return false;
        }
    }

private:
    int Level(int dy, int dx) const { return ctx_.Row(dy)[std::clamp(c_ + dx, 0, ctx_.width - 1)]; }
    uint8_t Type(int dy, int dx) const {
        return static_cast<uint8_t>(ctx_.objectRows[IemBlockContext::kCurrentRow + dy][std::clamp(c_ + dx, 0, ctx_.width - 1)] |
                                    0xC0);
    }
    bool StepAbove(int a, int b) const { return a - b > p_.edgeStep; }
    bool Flat(int a) const { return std::abs(a - own_) < p_.flatLimit; }

    // A match; recorded for the raise when the rule's flags hold the class bit.
    bool Match(uint8_t flags, int target, uint8_t strength, int difference) {
        if (flags & bit_) {
            s_.flagged |= 1u << i_;
            s_.targetLevels[i_] = static_cast<uint8_t>(target);
            s_.strengths[i_] = strength;
            s_.differences[i_] = static_cast<uint8_t>(difference);
        }
        return true;
    }

    // Horizontal step hx, vertical step wy; the vertical part is tried only
    // when no horizontal test held.
    bool Corner(int hx, int wy, uint32_t stepEdge) {
        const bool g = (stepEdge >> i_) & 1;
        const int n1 = Level(0, hx), n2 = Level(0, 2 * hx), n3 = Level(0, 3 * hx);
        if constexpr (kEx) {
            const uint8_t type = Type(0, hx);
            if (type == kType37) return g && Match(p_.object37Flags, n1, p_.object37Corner, 0);
            if (type == kType1B) return g && Match(p_.object1BFlags, n1, p_.object1BCorner, 0);
        }
        if (StepAbove(n1, n2) && Flat(n2)) return g && Match(p_.oneGapFlags, n1, p_.oneGapCorner, std::abs(n2 - own_));
        if (n1 == n2 && StepAbove(n2, n3) && Flat(n3) && Flat(Level(wy, 3 * hx))) {
            return g && Match(p_.wideGapFlags, n1, p_.wideGapCorner, std::abs(n3 - own_));
        }
        const int m1 = Level(wy, 0), m2 = Level(2 * wy, 0), m3 = Level(3 * wy, 0);
        const bool v = m1 > p_.lightFloor && std::abs(Level(-2 * wy, 0) - own_) < p_.nearTolerance;
        if constexpr (kEx) {
            const uint8_t type = Type(wy, 0);
            if (type == kType37) return v && Match(p_.object37Flags, m1, p_.object37Corner, 0);
            if (type == kType1B) return v && Match(p_.object1BFlags, m1, p_.object1BCorner, 0);
        }
        if (StepAbove(m1, m2) && Flat(m2)) return v && Match(p_.oneGapFlags, m1, p_.oneGapCorner, std::abs(m2 - own_));
        if (v && m1 == m2 && StepAbove(m2, m3) && Flat(m3) && Flat(Level(3 * wy, hx))) {
            return Match(p_.wideGapFlags, m1, p_.wideGapCorner, std::abs(m3 - own_));
        }
        return false;
    }

    const IemBlockContext& ctx_;
    const CorrectionParams& p_;
    IemCorrectionState& s_;
    const int i_;
    const int32_t c_;
    const int own_;
    uint8_t bit_ = 0;
};

// ---- The raise -------------------------------------------------------------

// Full 32-bit products of unsigned 16-bit lanes, low four and high four.
inline void Multiply16(__m128i a, __m128i b, __m128i& low, __m128i& high) {
    const __m128i lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epu16(a, b);
    low = _mm_unpacklo_epi16(lo, hi);
    high = _mm_unpackhi_epi16(lo, hi);
}

// (a x b) >> 14 of unsigned 16-bit lanes, saturated to signed 16 bits.
inline __m128i MultiplyShift14(__m128i a, __m128i b) {
    __m128i low, high;
    Multiply16(a, b, low, high);
    return _mm_packs_epi32(_mm_srli_epi32(low, 14), _mm_srli_epi32(high, 14));
}

// d = (((target - L)+ x (target - floor)+ x strength) >> 14) x (flat -
// difference)+ x gain >> 14, in exact integers, then L + d up to 255. Pixels
// that were not flagged have a zero target and keep their level.
void SSE2MonoIemRaiseLevels(const IemCorrectionState& s, const CorrectionParams& p, uint8_t* levels) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(levels));
    const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(s.targetLevels));
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(s.strengths));
    const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(s.differences));
    const __m128i floor = _mm_set1_epi16(p.lightFloor), flat = _mm_set1_epi16(p.flatLimit);
    const __m128i gain = _mm_set1_epi16(p.raiseGain);
    __m128i raise[2];
    for (int h = 0; h < 2; ++h) {
        auto widen = [&](__m128i b) { return h == 0 ? _mm_unpacklo_epi8(b, zero) : _mm_unpackhi_epi8(b, zero); };
        const __m128i target = widen(t);
        const __m128i a = _mm_subs_epu16(target, widen(v));
        const __m128i b = _mm_subs_epu16(target, floor);
        const __m128i c = _mm_subs_epu16(flat, widen(f));
        const __m128i q = MultiplyShift14(_mm_mullo_epi16(a, b), widen(k));
        raise[h] = MultiplyShift14(q, _mm_mullo_epi16(c, gain));
    }
    const __m128i d = _mm_packus_epi16(raise[0], raise[1]);
    _mm_store_si128(reinterpret_cast<__m128i*>(levels), _mm_adds_epu8(v, d));
}

template <bool kEx>
uint32_t CorrectBlock(uint8_t* levels, IemBlockMasks& masks, const uint8_t* t2, const IemBlockContext& ctx) {
    const CorrectionParams p(t2, ctx.edgeLevel);
    IemCorrectionState s;
    uint32_t pending = masks.input & 0xFFFF;
    // The single directions sixteen pixels at once, the corners pixel by pixel.
    const __m128i classes = _mm_and_si128(SSE2Load16(ctx.codes), _mm_set1_epi8(static_cast<char>(0xF0)));
    const uint32_t straight[4] = {SSE2EqualMask(classes, 0x40), SSE2EqualMask(classes, 0x50),
                                  SSE2EqualMask(classes, 0x20), SSE2EqualMask(classes, 0x30)};
    const Direction* directions[4] = {&kAbove, &kBelow, &kLeft, &kRight};
    for (int k = 0; k < 4; ++k) {
        const uint32_t set = straight[k] & pending;
        if (set == 0) continue;
        CorrectStraight<kEx>(ctx, p, *directions[k], set, s);
        pending &= ~set;
    }
    for (uint32_t rest = pending; rest != 0; rest &= rest - 1) {
        const int i = std::countr_zero(rest);
        if (!PixelCorrection<kEx>(ctx, p, s, i).Run(masks.stepEdge)) pending &= ~(1u << i);
    }
    s.matched |= pending;
    if (s.flagged != 0) SSE2MonoIemRaiseLevels(s, p, levels);
    masks.flagged = s.flagged;
    masks.uncorrected = masks.active ^ s.matched;
    return s.flagged;
}

}  // namespace

uint32_t SSE2MonoIemCorrectBlockEx(uint8_t* levels, IemBlockMasks& masks, const uint8_t* table2,
                                   const IemBlockContext& ctx) {
    return CorrectBlock<true>(levels, masks, table2, ctx);
}

uint32_t SSE2MonoIemCorrectBlockNo(uint8_t* levels, IemBlockMasks& masks, const uint8_t* table2,
                                   const IemBlockContext& ctx) {
    return CorrectBlock<false>(levels, masks, table2, ctx);
}

}  // namespace tvra
