// The block correction, pixel by pixel, from its rules: every class through
// one evaluation with its directions, the raise in plain integers.
#include <algorithm>
#include <cstdlib>

#include "halftone_simd/gray_iem/gray_iem_reference.h"

namespace tvra::reference {
namespace {

// Corrects one block of 16 pixels in two passes. GrayCorrect takes the class from the high nibble
// of each code and turns it into direction steps, and Pixel::Single or Pixel::Corner then reads
// the neighbouring lines and returns a Decision. The decisions are collected in arrays, and only
// afterwards does the second pass raise the levels. The codes and the input, active and stepEdge
// masks must already be filled in, while flagged and uncorrected are results of this step.
struct Step {
    int dy, dx;
};

// What a rule decided for a pixel.
struct Decision {
    bool matched = false;
    int flags = 0;  // the rule's write-flag byte
    int target = 0, strength = 0, difference = 0;
};

// A decision built here counts as matched even if its flag byte later forbids the write; a default
// Decision means that no rule held.
Decision Match(int flags, int target, int strength, int difference) { return {true, flags, target, strength, difference}; }

class Pixel {
public:
    Pixel(const IemBlockContext& ctx, const uint8_t* t2, bool ex, int i)
        : ctx_(ctx), t2_(t2), ex_(ex), e_(ctx.edgeLevel), c_(ctx.x + i), p_(L({0, 0}, {0, 0})) {}

    // Adds ka times a and kb times b and reads the level there. With a = {0, 1}, b = {-1, 0}, ka =
    // 3 and kb = -1 it reads line y+1, three columns right. Columns are clamped into the line, but
    // lines are not, so the context must supply every line reached.
    int L(Step a, Step b, int ka = 1, int kb = 1) const {
        const int dy = ka * a.dy + kb * b.dy, dx = ka * a.dx + kb * b.dx;
        return ctx_.Row(dy)[std::clamp(c_ + dx, 0, ctx_.width - 1)];
    }
    // Setting the two top bits makes object bytes that differ only there compare equal, so 0x1B
    // and 0x5B both become 0xDB.
    int Type(Step a) const {
        return ctx_.objectRows[3 + a.dy][std::clamp(c_ + a.dx, 0, ctx_.width - 1)] | 0xC0;
    }
    // The difference is signed and the bound strict: a must be the lighter one, by more than
    // t2_[0].
    bool Gap(int a, int b) const { return a - b > t2_[0]; }
    bool Flat(int q, int to) const { return std::abs(q - to) < t2_[9]; }
    bool Near(int q) const { return std::abs(q - p_) < t2_[1]; }

    // Neighbour across at u, side step s.
    Decision Single(Step u, Step s) const {
        const Step none{0, 0};
        const int n1 = L(u, none), n2 = L(u, none, 2), n3 = L(u, none, 3);
        // The object rules come before the level tests and need no gap. Their difference of 0
        // leaves the full t2_[9] as a factor in the raise.
        if (ex_ && Type(u) == 0xF7) return Match(t2_[18], n1, t2_[27 + e_], 0);
        if (ex_ && Type(u) == 0xDB) return Match(t2_[19], n1, t2_[31 + e_], 0);
        if (Gap(n1, n2) && Flat(n2, p_)) return Match(t2_[16], n1, t2_[19 + e_], std::abs(n2 - p_));
        if (n1 != n2) return {};
        if (Gap(n2, n3) && Flat(n3, p_)) return Match(t2_[17], n1, t2_[23 + e_], std::abs(n3 - p_));
        // The far pixel may also lie one step to the side. It then pairs with the near pixel on
        // the opposite side, fMinus with qPlus and fPlus with qMinus.
        const int qPlus = L(u, s), qMinus = L(u, s, 1, -1);
        const int fPlus = L(u, s, 3, 1), fMinus = L(u, s, 3, -1);
        if (Gap(n2, fMinus) && Near(qPlus) && Flat(qPlus, fMinus)) return Match(t2_[17], n1, t2_[23 + e_], std::abs(fMinus - p_));
        if (Gap(n2, fPlus) && Near(qMinus) && Flat(qMinus, fPlus)) return Match(t2_[17], n1, t2_[23 + e_], std::abs(fPlus - p_));
        return {};
    }

    Decision Corner(Step h, Step w, bool g) const {
        const Step none{0, 0};
        const int n1 = L(h, none), n2 = L(h, none, 2), n3 = L(h, none, 3);
        const int m1 = L(w, none), m2 = L(w, none, 2), m3 = L(w, none, 3);
        // The factor -2 puts r two steps from the pixel on the side away from w.
        const int xh = L(h, w, 3, 1), xv = L(w, h, 3, 1), r = L(w, none, -2);
        const int strengthOne = t2_[21 + e_], strengthTwo = t2_[25 + e_];
        const int strength37 = t2_[29 + e_], strength1B = t2_[33 + e_];
        // Horizontal part: a test that holds decides, with G.
        const bool h37 = ex_ && Type(h) == 0xF7, h1B = !h37 && ex_ && Type(h) == 0xDB;
        const bool hOne = !h37 && !h1B && Gap(n1, n2) && Flat(n2, p_);
        const bool hTwo = !h37 && !h1B && !hOne && n1 == n2 && Gap(n2, n3) && Flat(n3, p_) && Flat(xh, p_);
        if (h37 || h1B || hOne || hTwo) {
            if (!g) return {};
            if (h37) return Match(t2_[18], n1, strength37, 0);
            if (h1B) return Match(t2_[19], n1, strength1B, 0);
            if (hOne) return Match(t2_[16], n1, strengthOne, std::abs(n2 - p_));
            return Match(t2_[17], n1, strengthTwo, std::abs(n3 - p_));
        }
        // The stepEdge bit of a corner class covers only its horizontal neighbour, so the vertical
        // part makes its own step test here.
        const bool v = m1 > t2_[11 + e_] && Near(r);
        if (ex_ && Type(w) == 0xF7) return v ? Match(t2_[18], m1, strength37, 0) : Decision{};
        if (ex_ && Type(w) == 0xDB) return v ? Match(t2_[19], m1, strength1B, 0) : Decision{};
        if (Gap(m1, m2) && Flat(m2, p_)) return v ? Match(t2_[16], m1, strengthOne, std::abs(m2 - p_)) : Decision{};
        if (m1 == m2 && Gap(m2, m3) && Flat(m3, p_) && Flat(xv, p_) && v) {
            return Match(t2_[17], m1, strengthTwo, std::abs(m3 - p_));
        }
        return {};
    }

private:
    const IemBlockContext& ctx_;
    const uint8_t* t2_;
    bool ex_;
    int e_;
    int32_t c_;
    int p_;
};

}  // namespace

uint32_t GrayCorrect(bool ex, uint8_t* levels, IemBlockMasks& masks, const uint8_t* t2, const IemBlockContext& ctx) {
    const int e = ctx.edgeLevel;
    uint32_t matched = 0, flagged = 0;
    int target[16] = {}, strength[16] = {}, difference[16] = {};
    for (int i = 0; i < 16; ++i) {
        if (!((masks.input >> i) & 1)) continue;
        const Pixel p(ctx, t2, ex, i);
        const int cls = ctx.codes[i] & 0xF0;
        const bool g = (masks.stepEdge >> i) & 1;
        Decision d;
        switch (cls) {
            case 0x20: d = p.Single({0, -1}, {-1, 0}); break;
            case 0x30: d = p.Single({0, 1}, {-1, 0}); break;
            case 0x40: d = p.Single({-1, 0}, {0, 1}); break;
            case 0x50: d = p.Single({1, 0}, {0, 1}); break;
            case 0x60: d = p.Corner({0, 1}, {1, 0}, g); break;
            case 0x70: d = p.Corner({0, -1}, {1, 0}, g); break;
            case 0x80: d = p.Corner({0, -1}, {-1, 0}, g); break;
            case 0x90: d = p.Corner({0, 1}, {-1, 0}, g); break;
            default: break;
        }
        if (!d.matched) continue;
        matched |= 1u << i;
        // Class 0x20 uses bit 0 and class 0x90 bit 7; 0x60 gives 6 - 2 = 4, mask 0x10. Other
        // classes never match, so the shift cannot be negative.
        if (d.flags & (1 << (cls / 16 - 2))) {
            flagged |= 1u << i;
            target[i] = d.target, strength[i] = d.strength, difference[i] = d.difference;
        }
    }
    for (int i = 0; i < 16; ++i) {
        if (!((flagged >> i) & 1)) continue;
        // Target 255, level 60, floor 200 and strength 100 give 195 * 55 * 100 = 1072500, and the
        // shift by 14 leaves q = 65. A target at or below the level gives a raise of 0, yet the
        // pixel stays flagged.
        const long long a = std::max(target[i] - levels[i], 0), b = std::max(target[i] - t2[11 + e], 0);
        const long long c = std::max(t2[9] - difference[i], 0);
        const long long q = (a * b * strength[i]) >> 14;
        const long long d = std::min<long long>((q * c * t2[10]) >> 14, 255);
        levels[i] = static_cast<uint8_t>(std::min<long long>(levels[i] + d, 255));
    }
    masks.flagged = flagged;
    // With input a subset of active, this leaves the active pixels that no rule matched. A match
    // without its write flag is therefore in neither mask.
    masks.uncorrected = masks.active ^ matched;
    return flagged;
}

}  // namespace tvra::reference
