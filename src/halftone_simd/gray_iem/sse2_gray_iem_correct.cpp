#include "halftone_simd/gray_iem/sse2_gray_iem_correct.h"

#include <emmintrin.h>


#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"
#include "halftone_simd/primitives/sse2_block_masks.h"

namespace tvra {
namespace {

constexpr uint8_t kType37 = 0xF7;  // object types as (byte OR 0xC0)
constexpr uint8_t kType1B = 0xDB;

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

// The matches of a set of pixels, kept in registers and stored into the
// state once: every rule decides the pixels it passes that no earlier rule
// decided. `classBits` holds each pixel's class bit of the write flags.
class MatchRecorder {
public:
    MatchRecorder(uint32_t set, __m128i classBits) : rest_(set), classBits_(classBits) {}

    uint32_t Rest() const { return rest_; }
    // Pixels outside `kept` leave unmatched.
    void Keep(uint32_t kept) { rest_ &= kept; }

    // The undecided pixels of `pass` are decided; those of `gate` match and,
    // when the rule's flags hold the class bit, are raised toward `target`.
    void Take(uint32_t pass, uint32_t gate, uint8_t flags, __m128i target, uint8_t strength, __m128i difference) {
        pass &= rest_;
        rest_ &= ~pass;
        pass &= gate;
        matched_ |= pass;
        pass &= ~SSE2EqualMask(_mm_and_si128(classBits_, _mm_set1_epi8(static_cast<char>(flags))), 0);
        if (pass == 0) return;
        flagged_ |= pass;
        const __m128i m = SSE2ByteMask(pass);
        targets_ = SSE2Select(m, target, targets_);
        strengths_ = SSE2Select(m, _mm_set1_epi8(static_cast<char>(strength)), strengths_);
        differences_ = SSE2Select(m, difference, differences_);
    }

    void Finish(IemCorrectionState& s) const {
        s.matched |= matched_;
        if (flagged_ == 0) return;
        s.flagged |= flagged_;
        const __m128i m = SSE2ByteMask(flagged_);
        auto blend = [&](uint8_t* bytes, __m128i v) {
            __m128i* p = reinterpret_cast<__m128i*>(bytes);
            _mm_store_si128(p, SSE2Select(m, v, _mm_load_si128(p)));
        };
        blend(s.targetLevels, targets_);
        blend(s.strengths, strengths_);
        blend(s.differences, differences_);
    }

private:
    uint32_t rest_;
    const __m128i classBits_;
    uint32_t matched_ = 0, flagged_ = 0;
    __m128i targets_ = _mm_setzero_si128(), strengths_ = _mm_setzero_si128(), differences_ = _mm_setzero_si128();
};

// Object types as (byte OR 0xC0).
inline __m128i ObjectTypes(__m128i bytes) { return _mm_or_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))); }

// The single-direction rules for the straight pixels of `set` (classes 0x20
// to 0x50), all sixteen at once. A pixel's neighbours are numbered from it
// toward the neighbour across (N1 to N3) and to either side of that line;
// the write-flag bits of left, right, above and below are 1, 2, 4 and 8.
template <bool kEx>
void CorrectStraights(const IemBlockContext& ctx, const IemCorrectionParams& p, __m128i classes, uint32_t set,
                      IemCorrectionState& s) {
    const IemBlockReader reader(ctx);
    const IemStraightSteps at(reader, classes);
    const __m128i left = at.Left(), right = at.Right(), above = at.Above();
    const __m128i classBits = SSE2Select(
        left, _mm_set1_epi8(1), SSE2Select(right, _mm_set1_epi8(2), SSE2Select(above, _mm_set1_epi8(4), _mm_set1_epi8(8))));
    const __m128i own = reader(0, 0);
    const __m128i n1 = at(1, 0), n2 = at(2, 0), n3 = at(3, 0);
    const __m128i zero = _mm_setzero_si128();
    constexpr uint32_t kAll = 0xFFFF;
    MatchRecorder r(set, classBits);
    if constexpr (kEx) {
        auto types = [&](int dy, int dx) {
            return reader.Columns(ctx.objectRows[IemBlockContext::kCurrentRow + dy], dx);
        };
        const __m128i type = ObjectTypes(
            SSE2Select(left, types(0, -1), SSE2Select(right, types(0, 1), SSE2Select(above, types(-1, 0), types(1, 0)))));
        r.Take(SSE2EqualMask(type, kType37), kAll, p.object37Flags, n1, p.object37, zero);
        r.Take(SSE2EqualMask(type, kType1B), kAll, p.object1BFlags, n1, p.object1B, zero);
        if (r.Rest() == 0) return r.Finish(s);
    }
    const __m128i farToOwn = AbsDiff(n2, own);
    r.Take(Exceeds(n1, n2, p.edgeStep) & Below(farToOwn, p.flatLimit), kAll, p.oneGapFlags, n1, p.oneGap, farToOwn);
    r.Keep(SSE2PixelMask(_mm_cmpeq_epi8(n1, n2)));
    if (r.Rest() == 0) return r.Finish(s);
    const __m128i thirdToOwn = AbsDiff(n3, own);
    r.Take(Exceeds(n2, n3, p.edgeStep) & Below(thirdToOwn, p.flatLimit), kAll, p.wideGapFlags, n1, p.wideGap,
           thirdToOwn);
    if (r.Rest() == 0) return r.Finish(s);
    // Slanted gaps: the near diagonal beside N1 and the far diagonal on the
    // other side beyond N3.
    const __m128i nearPlus = at(1, 1), nearMinus = at(1, -1);
    const __m128i farPlus = at(3, 1), farMinus = at(3, -1);
    r.Take(Exceeds(n2, farMinus, p.edgeStep) & Below(AbsDiff(nearPlus, own), p.nearTolerance) &
               Below(AbsDiff(nearPlus, farMinus), p.flatLimit),
           kAll, p.wideGapFlags, n1, p.wideGap, AbsDiff(farMinus, own));
    r.Take(Exceeds(n2, farPlus, p.edgeStep) & Below(AbsDiff(nearMinus, own), p.nearTolerance) &
               Below(AbsDiff(nearMinus, farPlus), p.flatLimit),
           kAll, p.wideGapFlags, n1, p.wideGap, AbsDiff(farPlus, own));
    r.Finish(s);
}

// ---- The corner classes ----------------------------------------------------

// The corner rules for the corner pixels of `set` (classes 0x60 to 0x90),
// all sixteen at once. Class 0x60 steps right and down, 0x70 left and down,
// 0x80 left and up, 0x90 right and up; the write-flag bits are 0x10 to
// 0x80. The horizontal tests come first, the vertical ones only for the
// pixels no horizontal test decided. A horizontal match needs the step-edge
// bit, a vertical one a light pixel across and a near pixel on the other
// side.
template <bool kEx>
void CorrectCorners(const IemBlockContext& ctx, const IemCorrectionParams& p, __m128i classes, uint32_t set,
                    uint32_t stepEdge, IemCorrectionState& s) {
    const IemBlockReader at(ctx);
    auto is = [&](uint8_t c) { return _mm_cmpeq_epi8(classes, _mm_set1_epi8(static_cast<char>(c))); };
    const __m128i c60 = is(0x60), c70 = is(0x70), c80 = is(0x80);
    const __m128i classBits =
        SSE2Select(c60, _mm_set1_epi8(0x10),
                   SSE2Select(c70, _mm_set1_epi8(0x20),
                              SSE2Select(c80, _mm_set1_epi8(0x40), _mm_set1_epi8(static_cast<char>(0x80)))));
    const IemCornerSteps step(at, classes);
    auto types = [&](int dy, int dx) {
        auto line = [&](int y) { return ctx.objectRows[IemBlockContext::kCurrentRow + y]; };
        return ObjectTypes(dy == 0 ? SSE2Select(step.Right(), at.Columns(line(0), dx), at.Columns(line(0), -dx))
                                   : SSE2Select(step.Down(), at.Columns(line(dy), 0), at.Columns(line(-dy), 0)));
    };
    const __m128i own = at(0, 0), zero = _mm_setzero_si128();
    auto flat = [&](__m128i a) { return Below(AbsDiff(a, own), p.flatLimit); };
    MatchRecorder r(set, classBits);
    const __m128i n1 = step(0, 1), n2 = step(0, 2), n3 = step(0, 3);
    if constexpr (kEx) {
        const __m128i type = types(0, 1);
        r.Take(SSE2EqualMask(type, kType37), stepEdge, p.object37Flags, n1, p.object37Corner, zero);
        r.Take(SSE2EqualMask(type, kType1B), stepEdge, p.object1BFlags, n1, p.object1BCorner, zero);
    }
    r.Take(Exceeds(n1, n2, p.edgeStep) & flat(n2), stepEdge, p.oneGapFlags, n1, p.oneGapCorner, AbsDiff(n2, own));
    const uint32_t sameNear = SSE2PixelMask(_mm_cmpeq_epi8(n1, n2));
    if ((sameNear & r.Rest()) != 0) {
        r.Take(sameNear & Exceeds(n2, n3, p.edgeStep) & flat(n3) & flat(step(1, 3)), stepEdge, p.wideGapFlags, n1,
               p.wideGapCorner, AbsDiff(n3, own));
    }
    if (r.Rest() == 0) return r.Finish(s);
    const __m128i m1 = step(1, 0), m2 = step(2, 0), m3 = step(3, 0);
    const uint32_t vertical = SSE2PixelMask(SSE2GreaterU8(m1, _mm_set1_epi8(static_cast<char>(p.lightFloor)))) &
                              Below(AbsDiff(step(-2, 0), own), p.nearTolerance);
    if constexpr (kEx) {
        const __m128i type = types(1, 0);
        r.Take(SSE2EqualMask(type, kType37), vertical, p.object37Flags, m1, p.object37Corner, zero);
        r.Take(SSE2EqualMask(type, kType1B), vertical, p.object1BFlags, m1, p.object1BCorner, zero);
    }
    r.Take(Exceeds(m1, m2, p.edgeStep) & flat(m2), vertical, p.oneGapFlags, m1, p.oneGapCorner, AbsDiff(m2, own));
    const uint32_t wide = vertical & SSE2PixelMask(_mm_cmpeq_epi8(m1, m2)) & r.Rest();
    if (wide != 0) {
        r.Take(wide & Exceeds(m2, m3, p.edgeStep) & flat(m3) & flat(step(3, 1)), 0xFFFF, p.wideGapFlags, m1,
               p.wideGapCorner, AbsDiff(m3, own));
    }
    r.Finish(s);
}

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
void SSE2MonoIemRaiseLevels(const IemCorrectionState& s, const IemCorrectionParams& p, uint8_t* levels) {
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
uint32_t CorrectBlock(uint8_t* levels, IemBlockMasks& masks, const IemCorrectionParams& p, const IemBlockContext& ctx) {
    IemCorrectionState s;
    uint32_t pending = masks.input & 0xFFFF;
    const __m128i classes = _mm_and_si128(SSE2Load16(ctx.codes), _mm_set1_epi8(static_cast<char>(0xF0)));
    const uint32_t straight = pending & (SSE2EqualMask(classes, 0x20) | SSE2EqualMask(classes, 0x30) |
                                         SSE2EqualMask(classes, 0x40) | SSE2EqualMask(classes, 0x50));
    if (straight != 0) CorrectStraights<kEx>(ctx, p, classes, straight, s);
    const uint32_t corners = pending & (SSE2EqualMask(classes, 0x60) | SSE2EqualMask(classes, 0x70) |
                                        SSE2EqualMask(classes, 0x80) | SSE2EqualMask(classes, 0x90));
    if (corners != 0) CorrectCorners<kEx>(ctx, p, classes, corners, masks.stepEdge, s);
    if (s.flagged != 0) SSE2MonoIemRaiseLevels(s, p, levels);
    masks.flagged = s.flagged;
    masks.uncorrected = masks.active ^ s.matched;
    return s.flagged;
}

}  // namespace

uint32_t SSE2MonoIemCorrectBlockEx(uint8_t* levels, IemBlockMasks& masks, const IemCorrectionParams& params,
                                   const IemBlockContext& ctx) {
    return CorrectBlock<true>(levels, masks, params, ctx);
}

uint32_t SSE2MonoIemCorrectBlockNo(uint8_t* levels, IemBlockMasks& masks, const IemCorrectionParams& params,
                                   const IemBlockContext& ctx) {
    return CorrectBlock<false>(levels, masks, params, ctx);
}

}  // namespace tvra
