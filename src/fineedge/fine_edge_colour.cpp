// The colour fine-edge kernels: "ON" (FineEdgeColor, a 5x5 window) and
// automatic (FineEdgeColorAuto, 7x7) are one body. Each channel of a CMYK
// pixel is classified on its own; the four flag indices pick a mode byte
// that treats the pixel per channel (mode 0), as a black edge (1), as an
// edge of a two-colour mixture (2) or as black text on colour (3).
#include <algorithm>
#include <cstring>

#include "fineedge/edge_pattern_table.h"
#include "fineedge/edge_tables.h"
#include "fineedge/fine_edge_band.h"

namespace tvra {
namespace {

using namespace colour_edge;

// Each line of the band is walked with a window of row pointers into the input. Unchanging pixels
// drop out early, and the rest get one edge pattern per channel, whose flag indices look up the
// mode byte. The mode function starts from a copy of the pixel, and the trees it calls read their
// neighbours from the input window, so neither channel order nor pixels already written affect a
// result. Levels run from 0, full ink, to 255, no ink, so "lighter" means a larger number. The 5x5
// and 7x7 kernels differ through the Auto template flag, which also decides whether pixels three
// steps away may be read.
constexpr int32_t kBytesPerPixel = 4;
constexpr int32_t kRows = 3;  // the window holds three lines each way
constexpr int32_t kWhite = 255;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;
enum Channel : int32_t { kC = 0, kM = 1, kY = 2, kK = 3 };

struct ColourWindow {
    const uint8_t* const* rows;  // rows[kRows] is the pixel's line
    int32_t x;
    // Nothing is checked here: dy must stay within 3 lines and dx within the margin the kernel
    // leaves at each end of a line, 2 columns for ON and 3 for automatic.
    const uint8_t* Pixel(int32_t dx, int32_t dy) const {
        return rows[kRows + dy] + int64_t{x + dx} * kBytesPerPixel;
    }
    int32_t Ch(int32_t dx, int32_t dy, int32_t ch) const { return Pixel(dx, dy)[ch]; }
    // Copying the bytes avoids an unaligned read. The word is compared only as a whole or byte by
    // byte, so the byte order of the machine does not matter.
    uint32_t Word(int32_t dx, int32_t dy) const {
        uint32_t word;
        std::memcpy(&word, Pixel(dx, dy), sizeof word);
        return word;
    }
    // White means all four channels are 255. A single channel at 255 is tested through Ch instead,
    // and the two tests are not interchangeable in the trees.
    bool White(int32_t dx, int32_t dy) const { return Word(dx, dy) == kWhitePixel; }
    bool White(EdgeStep s) const { return White(s.dx, s.dy); }
};

// The single values are unpacked once per band, while the larger tables are read in place, so the
// table must outlive this object.
struct ColourTuning {
    const uint8_t* table;
    // Only the low five bits count, which keeps the shift below the width of a 32-bit integer.
    int32_t shift;
    int32_t threshold[4];
    int32_t kGate;
    int32_t margin[3];
    int32_t spread;
    int32_t kOnlyLimit;
    int32_t cLo, cHi, mLo, mHi, yLo, yHi;
    int32_t difference1, difference2;
    int32_t shiftKLimit;
    bool farOption;
    explicit ColourTuning(const uint8_t* t)
        : table(t),
          shift(t[kShift] & 31),
          threshold{t[kThresholds], t[kThresholds + 1], t[kThresholds + 2], t[kThresholds + 3]},
          kGate(t[kKGate]),
          margin{t[kTextMargins], t[kTextMargins + 1], t[kTextMargins + 2]},
          spread(t[kSpread]),
          kOnlyLimit(t[kKOnlyLimit]),
          cLo(t[kPairLimits]),
          cHi(t[kPairLimits + 1]),
          mLo(t[kPairLimits + 2]),
          mHi(t[kPairLimits + 3]),
          yLo(t[kPairLimits + 4]),
          yHi(t[kPairLimits + 5]),
          difference1(t[kPairDifference1]),
          difference2(t[kPairDifference2]),
          shiftKLimit(t[kShiftKLimit]),
          farOption(t[kFarOption] != 0) {}
    // k is the number of the table, 0 to 15, not a black level.
    uint8_t Line(int32_t k, int32_t level) const { return table[kLines + 256 * k + level]; }
    // Any channel other than C gets the M plane, so Y must be turned away before this call, as
    // TreeA does. Level picks the row and average the column.
    uint8_t Plane(int32_t ch, int32_t level, int32_t average) const {
        return table[(ch == kC ? kCyanPlane : kMagentaPlane) + 256 * level + average];
    }
    uint8_t Mode(int32_t index) const { return table[kModeTable + index]; }
    uint8_t TextGrey(int32_t level) const { return table[kTextGrey + level]; }
    uint8_t TextDotK(int32_t level) const { return table[kTextDotK + level]; }
    uint8_t TextGapK(int32_t level) const { return table[kTextGapK + level]; }
    // 255 entries: a black-text K is always below 255.
    uint8_t TextOtherK(int32_t level) const { return table[kTextOtherK + std::min(level, 254)]; }
    // c moved towards n by (n - c) >> S.
    int32_t Blend(int32_t c, int32_t n) const { return c + ((n - c) >> shift); }
};

// A step to the left or right gives a vertical one and the other way round. Its sign is fixed, so
// which end of the edge is called 1 or 2 does not depend on the side.
EdgeStep Across(EdgeStep s) { return s.dx != 0 ? EdgeStep{0, 1} : EdgeStep{1, 0}; }

// Exactly one diagonal pair of the channel continues the level while the
// other pair is 255.
bool OneDiagonalPair(const ColourWindow& w, int32_t ch, int32_t c) {
    const bool falling = w.Ch(-1, -1, ch) == c && w.Ch(1, 1, ch) == c && w.Ch(1, -1, ch) == kWhite &&
                         w.Ch(-1, 1, ch) == kWhite;
    const bool rising = w.Ch(1, -1, ch) == c && w.Ch(-1, 1, ch) == c && w.Ch(-1, -1, ch) == kWhite &&
                        w.Ch(1, 1, ch) == kWhite;
    // Both can hold only when c is itself 255, since each needs the other's corners to be 255. The
    // inequality rejects that case as well as the one where neither holds.
    return falling != rising;
}

// Counts exact matches among all eight neighbours, without a threshold. Callers look for a count
// of 2, as in the middle of a line one pixel wide.
int32_t EqualNeighbours(const ColourWindow& w, int32_t ch, int32_t c) {
    int32_t equal = 0;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && w.Ch(dx, dy, ch) == c) ++equal;
        }
    }
    return equal;
}

bool AnyCrossWhite(const ColourWindow& w) {
    return w.White(-1, 0) || w.White(1, 0) || w.White(0, -1) || w.White(0, 1);
}

// Exactly one of the vertical and the horizontal pair continues the level.
bool OneStraightPair(const ColourWindow& w, int32_t ch, int32_t c) {
    const bool vertical = w.Ch(0, -1, ch) == c && w.Ch(0, 1, ch) == c;
    const bool horizontal = w.Ch(-1, 0, ch) == c && w.Ch(1, 0, ch) == c;
    // A crossing, where both pairs continue, fails just as a line end does.
    return vertical != horizontal;
}

// The named pixels of a side class in one channel: s the step towards the
// lighter side, p the step across it; G1, G2 beside the lighter neighbour
// N1; F1, F2 two steps towards the lighter side and two across, E1, E2 two
// across from the pixel.
struct SidePixels {
    // For a pixel lighter on its left, s is (-1, 0) and p is (0, 1). N1 is then the left
    // neighbour, G1 and G2 lie above and below it, F1 and F2 are at (-2, -2) and (-2, 2), and E1
    // and E2 at (0, -2) and (0, 2). All stay within the 5x5 window.
    SidePixels(const ColourWindow& window, int32_t channel, uint8_t edgeClass)
        : w(window), ch(channel), s(SideStep(edgeClass)), p(Across(s)) {
        n1 = w.Ch(s.dx, s.dy, ch);
        g1 = w.Ch(s.dx - p.dx, s.dy - p.dy, ch);
        g2 = w.Ch(s.dx + p.dx, s.dy + p.dy, ch);
        f1 = w.Ch(2 * s.dx - 2 * p.dx, 2 * s.dy - 2 * p.dy, ch);
        f2 = w.Ch(2 * s.dx + 2 * p.dx, 2 * s.dy + 2 * p.dy, ch);
        e1 = w.Ch(-2 * p.dx, -2 * p.dy, ch);
        e2 = w.Ch(2 * p.dx, 2 * p.dy, ch);
    }
    // A one-pixel gap: G1 and G2 white and N2 the pixel's level again.
    bool Gap(int32_t c) const { return g1 == kWhite && g2 == kWhite && w.Ch(2 * s.dx, 2 * s.dy, ch) == c; }
    const ColourWindow& w;
    int32_t ch;
    // p is computed from s, so s has to stay declared before it.
    EdgeStep s, p;
    int32_t n1, g1, g2, f1, f2, e1, e2;
};

// The named pixels of a corner class in one channel: s towards the lighter
// corner Q; H1, H2 along the line, V1, V2 along the column.
struct CornerPixels {
    CornerPixels(const ColourWindow& window, int32_t channel, uint8_t edgeClass)
        : w(window), ch(channel), s(CornerStep(edgeClass)) {
        q = w.Ch(s.dx, s.dy, ch);
        h1 = w.Ch(s.dx, 0, ch);
        v1 = w.Ch(0, s.dy, ch);
        h2 = w.Ch(2 * s.dx, 0, ch);
        v2 = w.Ch(0, 2 * s.dy, ch);
    }
    // K1 or K2 continues the level, and so does Q.
    bool Continued(int32_t c) const {
        return (w.Ch(s.dx, 2 * s.dy, ch) == c || w.Ch(2 * s.dx, s.dy, ch) == c) && q == c;
    }
    const ColourWindow& w;
    int32_t ch;
    EdgeStep s;
    int32_t q, h1, v1, h2, v2;
};

// Tree A of C, M or Y: replacements from the two-dimensional tables (C, M)
// or L0 (Y). `yellowCornerFallback`: the corner without a lighter corner
// pixel gives L11 to Y.
template <bool Auto>
int32_t TreeA(const ColourWindow& w, int32_t ch, uint8_t edgeClass, const ColourTuning& g,
              bool yellowCornerFallback) {
    const int32_t c = w.Ch(0, 0, ch);
    const int32_t t = g.threshold[ch];
    const bool yellow = ch == kY;
    // The average of the four diagonal neighbours tells how light the surroundings are. Diagonals
    // of 255, 255, 100 and 190 give 800 / 4 = 200; for C at c = 100 the built-in plane then holds
    // 100 - (200 - 100 - 32) = 32, so the pixel gets darker.
    const auto replacement = [&]() -> int32_t {
        if (yellow) return g.Line(0, c);
        const int32_t average =
            (w.Ch(-1, -1, ch) + w.Ch(1, -1, ch) + w.Ch(-1, 1, ch) + w.Ch(1, 1, ch)) / 4;
        return g.Plane(ch, c, average);
    };
    if (edgeClass == kEdgeDot) {
        if (!OneDiagonalPair(w, ch, c) || (yellow && !w.White(0, -1))) return c;
        return replacement();
    }
    if (edgeClass == kEdgeLine) {
        // C and M are replaced on every line pattern, while Y also needs a straight run through
        // the pixel and a fully white neighbour.
        if (!yellow) return replacement();
        return OneStraightPair(w, ch, c) && AnyCrossWhite(w) ? g.Line(0, c) : c;
    }
    if (IsSideClass(edgeClass)) {
        const SidePixels side(w, ch, edgeClass);
        // In a one-pixel gap between two strokes the pixel is lightened towards white instead of
        // darkened, which helps keep the gap open. This must come before the edge tests, which
        // could otherwise send the pixel to the replacement.
        if (side.Gap(c)) return w.White(side.s) ? g.Blend(c, side.n1) : c;
        // The edge counts when both far pixels are lighter by more than the threshold, or when at
        // either end the far pixel has exactly the level of the one two across from the centre.
        if (!((side.f1 - c > t && side.f2 - c > t) || side.f1 == side.e1 || side.f2 == side.e2)) {
            return c;
        }
        // Auto has to be tested first. The 5x5 kernel keeps a margin of only 2 columns, so a read
        // three steps out could leave the line.
        if (Auto && !(w.Ch(3 * side.s.dx, 3 * side.s.dy, ch) - c > t || g.farOption)) return c;
        return replacement();
    }
    if (IsCornerClass(edgeClass)) {
        const CornerPixels corner(w, ch, edgeClass);
        const EdgeStep s = corner.s;
        if (corner.Continued(c)) {
            // At least one direct neighbour on the lighter side must be 255, but not both pixels
            // two steps out. The blend goes towards H1 in either case.
            const bool open = (corner.v1 == kWhite || corner.h1 == kWhite) &&
                              !(corner.v2 == kWhite && corner.h2 == kWhite);
            return open ? g.Blend(c, corner.h1) : c;
        }
        if (corner.q - c > t) {
            if (Auto && !(w.Ch(3 * s.dx, 3 * s.dy, ch) - c > t || g.farOption)) return c;
            return replacement();
        }
        return yellow && yellowCornerFallback ? g.Line(11, c) : c;
    }
    return c;
}

// Tree A2 of the two-colour mode: the channel's own pair of
// one-dimensional tables.
int32_t TreeA2(const ColourWindow& w, int32_t ch, uint8_t edgeClass, const ColourTuning& g) {
    const int32_t c = w.Ch(0, 0, ch);
    const int32_t x1 = g.Line(9 + ch, c), x2 = g.Line(13 + ch, c);
    if (edgeClass == kEdgeDot) {
        if (!OneDiagonalPair(w, ch, c)) return c;
        return w.White(0, -1) ? x2 : x1;
    }
    if (edgeClass == kEdgeLine) {
        if (!OneStraightPair(w, ch, c)) return c;
        return AnyCrossWhite(w) ? x2 : x1;
    }
    if (IsSideClass(edgeClass)) {
        const SidePixels side(w, ch, edgeClass);
        if (side.Gap(c)) return w.White(side.s) ? g.Blend(c, side.n1) : c;
        // Stricter than TreeA: two far pixels that are merely lighter do not qualify, and one end
        // has to match exactly.
        if (side.f1 != side.e1 && side.f2 != side.e2) return c;
        const EdgeStep s = side.s, p = side.p;
        const bool open = w.White(s) && w.White(s.dx - p.dx, s.dy - p.dy) &&
                          w.White(s.dx + p.dx, s.dy + p.dy);
        return open ? x2 : x1;
    }
    if (IsCornerClass(edgeClass)) {
        const CornerPixels corner(w, ch, edgeClass);
        const EdgeStep s = corner.s;
        if (corner.Continued(c)) {
            if ((corner.v1 < kWhite && corner.h1 < kWhite) || (corner.v2 == kWhite && corner.h2 == kWhite)) {
                return c;
            }
            return g.Blend(c, corner.h1);
        }
        if (edgeClass == kEdgeCornerLeftBelow) return w.White(-1, 0) ? x2 : x1;
        const bool open = (w.White(0, s.dy) || w.White(s.dx, 0)) && w.White(s.dx, s.dy);
        return open ? x2 : x1;
    }
    return c;
}

// Tree B of C, M or Y: the edge shifts by one pixel.
template <bool Auto>
int32_t TreeB(const ColourWindow& w, int32_t ch, uint8_t edgeClass, const ColourTuning& g, int32_t k) {
    const int32_t c = w.Ch(0, 0, ch);
    // A limit of 0, as in the built-in table, makes this false for every K. Otherwise a dark
    // enough K forces the shift without the flatness tests below.
    const bool blackBelowLimit = k < g.shiftKLimit;
    if (IsSideClass(edgeClass)) {
        const EdgeStep s = SideStep(edgeClass);
        const EdgeStep p = Across(s);
        const int32_t opposite = w.Ch(-s.dx, -s.dy, ch);
        // The darker neighbour must continue on at least one side, so an isolated dark pixel does
        // not spread.
        if (opposite != w.Ch(-s.dx - p.dx, -s.dy - p.dy, ch) &&
            opposite != w.Ch(-s.dx + p.dx, -s.dy + p.dy, ch)) {
            return c;
        }
        const int32_t across = w.Ch(s.dx - 2 * p.dx, s.dy - 2 * p.dy, ch) +
                               w.Ch(s.dx + 2 * p.dx, s.dy + 2 * p.dy, ch);
        if constexpr (!Auto) {
            // The average must come back to c, which shows the lighter side is flat. With c = 200
            // and all three pixels at 200, (400 + 400) / 4 = 200, and an opposite level of 40 is
            // taken over. The division drops the remainder, so sums of 800 to 803 pass.
            const int32_t average = (2 * w.Ch(s.dx, s.dy, ch) + across) / 4;
            return average == c || blackBelowLimit ? opposite : c;
        } else {
            // Yellow above and below takes the second pixel off the centre
            // column.
            const bool shifted = ch == kY && s.dx == 0;
            const int32_t second = shifted ? w.Ch(-2, 2 * s.dy, ch) : w.Ch(2 * s.dx, 2 * s.dy, ch);
            const int32_t average = (w.Ch(s.dx, s.dy, ch) + second + across) / 4;
            const bool run = average == c && w.Ch(3 * s.dx, 3 * s.dy, ch) == c;
            return run || blackBelowLimit ? opposite : c;
        }
    }
    if (IsCornerClass(edgeClass)) {
        const EdgeStep s = CornerStep(edgeClass);
        // The four pixels lie two steps out around the lighter corner. The shift needs their
        // average to exceed the level diagonally behind the pixel by more than the threshold; the
        // level taken over is that of the horizontal neighbour on the darker side.
        const int32_t average = (w.Ch(0, 2 * s.dy, ch) + w.Ch(s.dx, 2 * s.dy, ch) +
                                 w.Ch(2 * s.dx, s.dy, ch) + w.Ch(2 * s.dx, 0, ch)) / 4;
        const int32_t far = w.Ch(-s.dx, -s.dy, ch);
        const int32_t shiftedIn = w.Ch(-s.dx, 0, ch);
        if constexpr (!Auto) {
            return average - far <= g.threshold[ch] && !blackBelowLimit ? c : shiftedIn;
        } else {
            const bool run = w.Ch(3 * s.dx, 3 * s.dy, ch) == c && average - far > g.threshold[ch];
            return run || blackBelowLimit ? shiftedIn : c;
        }
    }
    return c;
}

// Holds the levels as integers until the kernel narrows them. Every mode starts from a copy of the
// pixel, so channels it does not touch pass through.
struct Levels {
    int32_t v[4];
};

Levels Copy(const ColourWindow& w) {
    const uint8_t* p = w.Pixel(0, 0);
    return {{p[0], p[1], p[2], p[3]}};
}

// Pixel mode 0: C, M and Y by their sub-modes, K kept.
template <bool Auto>
Levels PerChannel(const ColourWindow& w, const uint8_t (&classes)[4], uint8_t mode,
                  const ColourTuning& g) {
    Levels out = Copy(w);
    const int32_t k = out.v[kK];
    for (int32_t ch = kC; ch <= kY; ++ch) {
        // C is in bits 7 and 6, M in 5 and 4, Y in 3 and 2. For 0xC8 the fields are 3, 0 and 2: C
        // goes to tree A, M stays and Y goes to tree B. Fields 1 and 2 lead to the same tree here.
        const int32_t sub = (mode >> (6 - 2 * ch)) & 3;
        if (sub == 3) {
            // Tree A acts only where there is little or no black, with the built-in gate at K of
            // 236 and above. Tree B has no such gate.
            if (k > g.kGate) out.v[ch] = TreeA<Auto>(w, ch, classes[ch], g, true);
        } else if (sub != 0) {
            out.v[ch] = TreeB<Auto>(w, ch, classes[ch], g, k);
        }
    }
    return out;
}

// The solid-edge rule of the automatic K-only mode: a pixel beside a solid
// black column (or row) with white beyond it becomes black.
Levels SolidBlackEdge(const ColourWindow& w, uint8_t kClass) {
    Levels out = Copy(w);
    const auto pureBlack = [&](int32_t dx, int32_t dy) {
        return w.Ch(dx, dy, kC) == kWhite && w.Ch(dx, dy, kM) == kWhite && w.Ch(dx, dy, kY) == kWhite &&
               w.Ch(dx, dy, kK) == 0;
    };
    bool solid = false;
    if (kClass == kEdgeLighterRight) {
        solid = pureBlack(-1, -1) && pureBlack(-1, 0) && pureBlack(-1, 1) && w.White(1, 0) &&
                w.White(2, 0) && w.White(3, 0);
    } else if (kClass == kEdgeLighterBelow) {
        solid = pureBlack(-1, -1) && pureBlack(0, -1) && pureBlack(1, -1) && w.White(0, 1) &&
                w.White(0, 2) && w.White(0, 3);
    }
    if (solid) out.v[kK] = 0;
    return out;
}

// Pixel mode 1: only K changes, through L2 .. L7.
template <bool Auto>
Levels KOnly(const ColourWindow& w, uint8_t kClass, uint8_t mode, const ColourTuning& g) {
    Levels out = Copy(w);
    const int32_t k = out.v[kK];
    // A limit of 0, as in the built-in table, switches the whole mode off. A K of 255 always stops
    // here.
    if (k >= g.kOnlyLimit) return out;
    // The top two bits, which hold the C field in mode 0, choose the solid-edge rule here.
    if (Auto && (mode & 0xC0) != 0) return SolidBlackEdge(w, kClass);
    const int32_t t = g.threshold[kK];
    const auto kAt = [&](int32_t dx, int32_t dy) { return w.Ch(dx, dy, kK); };
    // Stays -1 when no test matches, and K is then kept.
    int32_t table = -1;
    if (kClass == kEdgeDot) {
        if (OneDiagonalPair(w, kK, k)) table = w.White(0, -1) ? 3 : 2;
    } else if (IsSideClass(kClass)) {
        const EdgeStep s = SideStep(kClass);
        const EdgeStep p = Across(s);
        const int32_t g1 = kAt(s.dx - p.dx, s.dy - p.dy), g2 = kAt(s.dx + p.dx, s.dy + p.dy);
        const bool n1White = kAt(s.dx, s.dy) == kWhite;
        if (g1 == kWhite && g2 == kWhite && kAt(2 * s.dx, 2 * s.dy) == k) {
            // Odd tables go with white next to the pixel and even ones with its absence: 2 and 3
            // for dots and lines, 4 and 5 for gaps, 6 and 7 for edges.
            table = n1White ? 5 : 4;
        } else if (!(g1 - k <= t && g2 - k <= t)) {
            // Unlike in TreeA, a far pixel that fails does not cancel the change but only moves it
            // from L7 to L6. The test is for exactly 255, not for a difference above the
            // threshold.
            const bool far = !Auto || kAt(3 * s.dx, 3 * s.dy) == kWhite || g.farOption;
            table = n1White && far ? 7 : 6;
        }
    } else if (IsCornerClass(kClass)) {
        const EdgeStep s = CornerStep(kClass);
        const bool open = kAt(s.dx, 0) == kWhite || kAt(0, s.dy) == kWhite;
        const bool kHolds = kAt(s.dx, 2 * s.dy) == k || kAt(2 * s.dx, s.dy) == k;
        if (kHolds && kAt(s.dx, s.dy) == k) {
            table = open ? 5 : 4;
        } else if (!(kAt(0, 2 * s.dy) - k <= t && kAt(2 * s.dx, 0) - k <= t)) {
            const bool far = !Auto || kAt(3 * s.dx, 3 * s.dy) == kWhite || g.farOption;
            table = open && far ? 7 : 6;
        }
    } else if (kClass == kEdgeLine) {
        if (EqualNeighbours(w, kK, k) == 2) {
            const bool closed = kAt(1, 0) != kWhite && kAt(0, 1) != kWhite && kAt(-1, 0) != kWhite &&
                                kAt(0, -1) < kWhite;
            table = closed ? 2 : 3;
        }
    }
    if (table >= 0) out.v[kK] = g.Line(table, k);
    return out;
}

// Pixel mode 2: one channel pair, each channel by its own action
// (0 unchanged, 1 tree A, 2 tree A2).
template <bool Auto>
Levels TwoColour(const ColourWindow& w, const uint8_t (&classes)[4], uint8_t mode,
                 const ColourTuning& g) {
    Levels out = Copy(w);
    if (out.v[kK] <= g.kGate) return out;
    int32_t first = 0, second = 0, firstAction = 0, secondAction = 0;
    int32_t firstLo = 0, firstHi = 0, secondLo = 0, secondHi = 0, fallDifference = 0;
    // The two colour fields set to 3 name the pair: 0xF2 is 11 11 00 10, so C and M; 0xCE is C and
    // Y, 0x3E is M and Y. Other bytes, such as the built-in 0x02, leave the pixel as it is.
    switch (mode) {
        case 0xF2:
            first = kC, second = kM, firstLo = g.cLo, firstHi = g.cHi, secondLo = g.mLo,
            secondHi = g.mHi, fallDifference = g.difference1;
            break;
        case 0xCE:
            first = kC, second = kY, firstLo = g.cLo, firstHi = g.cHi, secondLo = g.yLo,
            secondHi = g.yHi, fallDifference = g.difference2;
            break;
        case 0x3E:
            first = kM, second = kY, firstLo = g.mLo, firstHi = g.mHi, secondLo = g.yLo,
            secondHi = g.yHi, fallDifference = g.difference2;
            break;
        default:
            return out;
    }
    const int32_t a = out.v[first], b = out.v[second];
    // Both channels start with tree A. At most one moves to tree A2, and it is the lighter of the
    // two, when it stands far enough above the other.
    firstAction = secondAction = 1;
    if (a >= b) {
        if (a > firstHi && b < secondLo && a - b > fallDifference) firstAction = 2;
    } else if (a < firstLo && b > secondHi && b - a > g.difference1) {
        secondAction = 2;
    }
    const auto run = [&](int32_t ch, int32_t action) {
        // The last argument follows Auto, so in this mode the L11 fallback for Y exists only in
        // the 7x7 kernel.
        return action == 2 ? TreeA2(w, ch, classes[ch], g) : TreeA<Auto>(w, ch, classes[ch], g, Auto);
    };
    out.v[first] = run(first, firstAction);
    out.v[second] = run(second, secondAction);
    return out;
}

// Pixel mode 3: black text on colour; the colour under the black goes
// and K is replaced.
template <bool Auto>
Levels BlackText(const ColourWindow& w, const uint8_t (&classes)[4], uint8_t mode,
                 const ColourTuning& g) {
    Levels out = Copy(w);
    const int32_t c = out.v[kC], m = out.v[kM], y = out.v[kY], k = out.v[kK];
    // Black must be darker than each colour by more than its margin. With C at 200 and a margin of
    // 32, K may be at most 167. This also means that K is below 255 from here on.
    const bool text = k < c - g.margin[kC] && k < m - g.margin[kM] && k < y - g.margin[kY];
    if (!text) {
        if (!Auto || k <= g.kGate) return out;
        for (int32_t ch = kC; ch <= kY; ++ch) {
            // Only the automatic kernel gets this far, so TreeA<true> is right in both
            // instantiations: its reads three steps out happen only where the margin is 3.
            if (((mode >> (6 - 2 * ch)) & 3) == 3) out.v[ch] = TreeA<true>(w, ch, classes[ch], g, true);
        }
        return out;
    }
    // Only a nearly grey background qualifies. C, M and Y of 200, 190 and 170 differ by 30 and
    // pass the built-in spread of 32.
    if (std::max({c, m, y}) - std::min({c, m, y}) > g.spread) return out;
    const uint8_t kClass = classes[kK];
    const int32_t t = g.threshold[kK];
    const auto kAt = [&](int32_t dx, int32_t dy) { return w.Ch(dx, dy, kK); };
    // A negative value means no pattern matched. The colours are then kept as well, so K and the
    // colour under it change together or not at all.
    int32_t newK = -1;
    if (kClass == kEdgeDot) {
        // Whole pixels are compared here, not just K, so the diagonal must continue in all four
        // channels.
        const uint32_t self = w.Word(0, 0);
        const bool rising = w.Word(1, -1) == self && w.Word(-1, 1) == self && w.White(-1, -1) &&
                            w.White(1, 1);
        const bool falling = w.Word(-1, -1) == self && w.Word(1, 1) == self && w.White(1, -1) &&
                             w.White(-1, 1);
        if (rising != falling) newK = g.TextDotK(k);
    } else if (IsSideClass(kClass)) {
        const EdgeStep s = SideStep(kClass);
        const EdgeStep p = Across(s);
        const int32_t g1 = kAt(s.dx - p.dx, s.dy - p.dy), g2 = kAt(s.dx + p.dx, s.dy + p.dy);
        if (g1 == kWhite && g2 == kWhite && kAt(2 * s.dx, 2 * s.dy) == k) {
            newK = g.TextGapK(k);
        } else if (!(g1 - k <= t && g2 - k <= t)) {
            // A far pixel that fails leaves the whole pixel unchanged, where KOnly would fall back
            // to a second table.
            if (!Auto || kAt(3 * s.dx, 3 * s.dy) - k > t || g.farOption) newK = g.TextOtherK(k);
        }
    } else if (IsCornerClass(kClass)) {
        const EdgeStep s = CornerStep(kClass);
        const bool kHolds = kAt(s.dx, 2 * s.dy) == k || kAt(2 * s.dx, s.dy) == k;
        if (kHolds && kAt(s.dx, s.dy) == k) {
            newK = g.TextGapK(k);
        } else if (!(kAt(0, 2 * s.dy) - k <= t && kAt(2 * s.dx, 0) - k <= t)) {
            if (!Auto || kAt(3 * s.dx, 3 * s.dy) - k > t || g.farOption) newK = g.TextOtherK(k);
        }
    } else if (kClass == kEdgeLine) {
        if (EqualNeighbours(w, kK, k) == 2) newK = AnyCrossWhite(w) ? g.TextDotK(k) : g.TextOtherK(k);
    }
    if (newK < 0) return out;
    // With the built-in tables an edge pixel of 70, 60, 66 and K 20 becomes 255, 240, 255 and K 0:
    // the colours are multiplied by 4 and capped at 255, and K falls by 128 but not below 0.
    out.v[kC] = g.TextGrey(c);
    out.v[kM] = g.TextGrey(m);
    out.v[kY] = g.TextGrey(y);
    out.v[kK] = newK;
    return out;
}


template <bool Auto>
int32_t ColourKernel(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table) {
    // The margin equals the reach of the window, so no read in the loop leaves the line sideways.
    // Above and below, CentreRows supplies white lines instead.
    constexpr int32_t kMargin = Auto ? 3 : 2;
    const ColourTuning g(table);
    const int32_t width = in.width;
    const uint8_t* rows[2 * kRows + 1];
    for (int32_t y = 0; y < in.lines; ++y) {
        CentreRows<kRows>(in, y, rows);
        const uint8_t* line = rows[kRows];
        uint8_t* target = out.data + int64_t{y} * out.bytesPerLine;
        // A line this narrow has no inner pixels. Copying it whole also keeps the two margin
        // copies below from overlapping or starting before the line.
        if (width <= 2 * kMargin) {
            std::memcpy(target, line, static_cast<size_t>(width) * kBytesPerPixel);
            continue;
        }
        std::memcpy(target, line, kMargin * kBytesPerPixel);
        std::memcpy(target + (width - kMargin) * kBytesPerPixel, line + (width - kMargin) * kBytesPerPixel,
                    kMargin * kBytesPerPixel);
        ColourWindow w{rows, 0};
        for (int32_t x = kMargin; x < width - kMargin; ++x) {
            w.x = x;
            const uint32_t self = w.Word(0, 0);
            if constexpr (!Auto) {
                if (self == kWhitePixel) {
                    // White is never written: the run goes at once.
                    x = NextNonWhite(line, x, width - kMargin, kBytesPerPixel) - 1;
                    continue;
                }
            } else {
                // White alone is not enough here: beside a darker pixel, tree B can still give a
                // white one the darker level.
                if (self == kWhitePixel && w.White(0, -1) && w.White(0, 1) && w.White(-1, 0)) {
                    // Four pixels at a time go with it while lines -1, 0
                    // and +1 are white over them.
                    while (x + 4 < width) {
                        // Two words are the four pixels x + 1 to x + 4. When they are white on all
                        // three lines, each also has a white left neighbour and would pass the
                        // test above by itself. The loop bound keeps the last of them inside the
                        // line.
                        const int64_t next = int64_t{x + 1} * kBytesPerPixel;
                        if (!AllWhite(rows[kRows - 1] + next, 2) || !AllWhite(line + next, 2) ||
                            !AllWhite(rows[kRows + 1] + next, 2)) {
                            break;
                        }
                        x += 4;
                    }
                    continue;
                }
            }
            uint8_t* pixel = target + int64_t{x} * kBytesPerPixel;
            // Bytewise differences from the four cross neighbours.
            const uint32_t differ = (self ^ w.Word(-1, 0)) | (self ^ w.Word(1, 0)) |
                                    (self ^ w.Word(0, -1)) | (self ^ w.Word(0, 1));
            // Equal high nibbles mean differences of at most 15, below the built-in thresholds of
            // 31 and 95. Such pixels are copied even if a table sets a lower threshold. Levels
            // 0x0F and 0x10 differ by only 1 but go on to the full classification.
            if ((differ & 0xF0F0F0F0u) == 0) {  // every channel shares its high nibbles
                std::memcpy(pixel, &self, kBytesPerPixel);
                continue;
            }
            uint8_t differs[4];
            // As bytes, the differences line up with the channel numbers on any byte order.
            std::memcpy(differs, &differ, sizeof differs);
            // A channel equal to its cross neighbours shows no pattern. (The
            // entries stay apart: one word read over four byte stores would
            // stall.)
            const auto classify = [&](int32_t ch) -> uint8_t {
                if (differs[ch] == 0) return 0;
                return ClassifyEdge(w.Ch(0, 0, ch), w.Ch(0, -1, ch), w.Ch(0, 1, ch), w.Ch(1, 0, ch),
                                    w.Ch(-1, 0, ch), g.threshold[ch]);
            };
            const uint8_t eC = classify(kC), eM = classify(kM), eY = classify(kY), eK = classify(kK);
            if ((eC | eM | eY | eK) == 0) {
                std::memcpy(pixel, &self, kBytesPerPixel);
                continue;
            }
            const uint8_t classes[4] = {EdgeClassOf(eC), EdgeClassOf(eM), EdgeClassOf(eY),
                                        EdgeClassOf(eK)};
            // Three bits per channel give 0 to 4095. Flags 2, 2, 2 and 3 make 1024 + 128 + 16 + 3
            // = 1171, which the built-in table maps to black text.
            const uint8_t mode = g.Mode(512 * EdgeFlagOf(eC) + 64 * EdgeFlagOf(eM) +
                                        8 * EdgeFlagOf(eY) + EdgeFlagOf(eK));
            Levels result;
            switch (mode & 3) {
                case 0: result = PerChannel<Auto>(w, classes, mode, g); break;
                case 1: result = KOnly<Auto>(w, classes[kK], mode, g); break;
                case 2: result = TwoColour<Auto>(w, classes, mode, g); break;
                default: result = BlackText<Auto>(w, classes, mode, g); break;
            }
            // The levels come from table bytes, pixel bytes or a blend between two of them, so the
            // cast loses nothing.
            for (int32_t ch = 0; ch < 4; ++ch) pixel[ch] = static_cast<uint8_t>(result.v[ch]);
        }
    }
    return 1;
}

}  // namespace

// Returns 0 and writes nothing when there is no table or no output buffer. The input pointers are
// not checked.
int32_t FineEdgeColor(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table) {
    if (table == nullptr || out.data == nullptr) return 0;
    return ColourKernel<false>(in, out, table);
}

int32_t FineEdgeColorAuto(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table) {
    if (table == nullptr || out.data == nullptr) return 0;
    return ColourKernel<true>(in, out, table);
}

}  // namespace tvra
