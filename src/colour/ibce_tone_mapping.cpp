#include "colour/ibce_tone_mapping.h"

#include <algorithm>

#include "colour/ibce_tables.h"

namespace tvra {

void IbceToneMapping::SetLine(int64_t y) {
    const int32_t shift = s_.cellShift;
    by_ = y >> shift;
    wy1_ = y - (by_ << shift);
    wy0_ = (int64_t{1} << shift) - wy1_;
}

// A block outside the grid, or one whose class keeps it out, proposes v.
// Products are taken in 64 bits, so that tuning values from the page image
// cannot overflow them.
int32_t IbceToneMapping::Proposal(int64_t bx, int64_t by, int32_t v) const {
    if (bx < 0 || by < 0 || bx >= s_.blocksAcross || by >= s_.blocksDown) return v;
    const size_t at = static_cast<size_t>(by * s_.blocksAcross + bx);
    if (s_.Plane(kIbceBlockClass)[at] != 0) return v;
    const int32_t lo = (s_.Plane(kIbceDarkest)[at] * 3) >> 2;
    const int32_t hi = std::min(255, (s_.Plane(kIbceHalfMaximum)[at] * 10) >> 2);
    const int32_t mid = s_.Plane(kIbceMean)[at];
    const IbceTable& reciprocal = IbceReciprocalTable();
    int64_t p = v;
    if (lo < v && v <= hi && hi - lo >= 3) {
        int64_t m;
        if (v > mid) {
            const int32_t span = std::clamp(hi - mid, 0, 255);
            const int64_t t = std::min<int64_t>(255, (int64_t{v - mid} * reciprocal[span]) >> 8);
            m = ((IbceUpperCurve()[t] * int64_t{span}) >> 12) + mid;
        } else {
            const int32_t span = std::clamp(mid - lo, 0, 255);
            const int64_t t = std::clamp<int64_t>((int64_t{v - lo} * reciprocal[span]) >> 8, 0, 255);
            m = ((IbceLowerCurve()[t] * int64_t{span}) >> 12) + lo;
        }
        int64_t strength;
        if (mid >= s_.midLimit) {
            strength = s_.strengthBase + (mid < 180 ? 5 : 0);
        } else {
            strength = int64_t{s_.strengthBase} + (m < v ? s_.darkenStep : s_.lightenStep);
        }
        p = (((m - v) * strength) >> 4) + v;
    }
    return static_cast<int32_t>(p + (IbceShadowCurve()[v] - v));
}

int64_t IbceToneMapping::Factor(int32_t x, int32_t v) const {
    const int32_t shift = s_.cellShift;
    const int64_t bx = x >> shift;
    const int64_t wx1 = x - (bx << shift);
    const int64_t wx0 = (int64_t{1} << shift) - wx1;
    const int64_t blend = ((wx0 * Proposal(bx, by_, v) + wx1 * Proposal(bx + 1, by_, v)) * wy0_ +
                           (wx0 * Proposal(bx, by_ + 1, v) + wx1 * Proposal(bx + 1, by_ + 1, v)) * wy1_) >>
                          (2 * shift);
    return (blend * IbceReciprocalTable()[v] + 32) >> 6;
}

int32_t IbceToneMapping::MapGray(int32_t x, int32_t v) const {
    if (v < 1 || v > 250) return v;
    return static_cast<int32_t>(std::clamp<int64_t>((Factor(x, v) * v + 512) >> 10, 0, 255));
}

bool IbceToneMapping::MapColour(int32_t x, int32_t (&rgb)[3]) const {
    const int32_t y = (2 * rgb[0] + 5 * rgb[1] + rgb[2] + 4) >> 3;
    if (y < 1 || y > 250) return false;
    const int64_t k = Factor(x, y);
    for (int32_t& c : rgb) c = static_cast<int32_t>(std::clamp<int64_t>((k * c + 512) >> 10, 0, 255));
    return true;
}

}  // namespace tvra
