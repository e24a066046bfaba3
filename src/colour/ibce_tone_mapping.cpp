/*
 * Maps a level by blending what four neighbouring blocks propose for it. SetLine fixes the block
 * row and the vertical weights and refills the proposal tables when the row changes, so it has to
 * run before MapGray or MapColour. Factor turns the blend into a ratio, which both apply before
 * they clamp. The statistics are held by reference and must outlive the mapping.
 */
#include "colour/ibce_tone_mapping.h"

#include <algorithm>

#include "colour/ibce_tables.h"

namespace tvra {

namespace {

constexpr int32_t kLevels = 256;
constexpr int32_t kWidestTabled = 4096;  // block columns

}  // namespace

IbceToneMapping::IbceToneMapping(const IbceStatistics& statistics)
    : s_(statistics), reciprocal_(IbceReciprocalTable().data()) {
    // Without tables, Tabled works out each proposal on demand, with the same result.
    if (s_.blocksAcross < 0 || s_.blocksAcross > kWidestTabled) return;
    const size_t size = (static_cast<size_t>(s_.blocksAcross) + 1) * kLevels;
    rows_[0].resize(size);
    rows_[1].resize(size);
}

void IbceToneMapping::SetLine(int64_t y) {
    const int32_t shift = s_.cellShift;
    by_ = y >> shift;
    wy1_ = y - (by_ << shift);
    wy0_ = (int64_t{1} << shift) - wy1_;
    if (rows_[0].empty() || by_ == tabledRow_) return;
    for (int row = 0; row < 2; ++row) {
        for (int64_t bx = 0; bx <= s_.blocksAcross; ++bx) {
            int32_t* proposals = rows_[row].data() + bx * kLevels;
            for (int32_t v = 0; v < kLevels; ++v) proposals[v] = v >= 1 && v <= 250 ? Proposal(bx, by_ + row, v) : v;
        }
    }
    tabledRow_ = by_;
}


// A block outside the grid, or one whose class keeps it out, proposes v.
// Products are taken in 64 bits, so that tuning values from the page image
// cannot overflow them.
int32_t IbceToneMapping::Proposal(int64_t bx, int64_t by, int32_t v) const {
    if (bx < 0 || by < 0 || bx >= s_.blocksAcross || by >= s_.blocksDown) return v;
    const size_t at = static_cast<size_t>(by * s_.blocksAcross + bx);
    if (s_.Plane(kIbceBlockClass)[at] != 0) return v;
    const int32_t lo = (s_.Plane(kIbceDarkest)[at] * 3) >> 2;
    // The 0x80 of a white pixel alone pushes hi to 255.
    const int32_t hi = std::min(255, (s_.Plane(kIbceHalfMaximum)[at] * 10) >> 2);
    const int32_t mid = s_.Plane(kIbceMean)[at];
    const IbceTable& reciprocal = IbceReciprocalTable();
    // With the default tuning, darkest 40, half maximum 80 and mean 100 give lo 30 and hi 200.
    // Level 60 then has t 109 and m 51; strength 25 moves it by -15 to 45, and the shadow curve
    // adds 1.
    int64_t p = v;
    if (lo < v && v <= hi && hi - lo >= 3) {
        int64_t m;
        if (v > mid) {
            const int32_t span = std::clamp(hi - mid, 0, 255);
            // The product can reach 256 at the top of the span (64 x 1024 >> 8), one past the
            // curve's last entry.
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
    const int64_t blend = ((wx0 * Tabled(0, bx, v) + wx1 * Tabled(0, bx + 1, v)) * wy0_ +
                           (wx0 * Tabled(1, bx, v) + wx1 * Tabled(1, bx + 1, v)) * wy1_) >>
                          (2 * shift);
    // 65536 / v and >> 6 leave 1024 x blend / v: a blend of 46 for level 60 gives 785, which
    // MapGray turns back into 46.
    return (blend * reciprocal_[v] + 32) >> 6;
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
