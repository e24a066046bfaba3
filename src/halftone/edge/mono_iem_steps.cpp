/*
 * Finds gray edge pixels and computes their new levels from the surrounding lines and the tuning
 * bytes of iemTable2. Classification turns the 3 x 3 block into a pattern code, tries to open a
 * narrow light gap beside the pixel, and leaves code and match flag in the caller's state.
 * Sharpening and the edge level read that state, so they must follow the classification of the
 * same pixel, and both ask the skip test first. Pattern smoothing needs no state and looks its
 * window up in iemTable3. Higher levels are lighter, and a step that returns 0 leaves its output
 * level untouched.
 */
#include "halftone/edge/mono_iem_steps.h"

#include <algorithm>
#include <cstdlib>

#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_pattern_tables.h"
#include "halftone/tables/iem_tables.h"

namespace tvra {
namespace {

// Halves round up, so nested calls drift upwards and their grouping shows in the result:
// Avg(Avg(0, 1), 0) is 1.
inline int Avg(int a, int b) { return (a + b + 1) >> 1; }

// Bytes of the gray tuning table.
enum : int {
    kDiagonalThreshold = 0,  // also the minimum rise of a gap and of an edge
    kSimilarThreshold = 1,
    kShapeVeto = 2,
    kNoGapFor3E = 8,
    kGapRange = 9,
    kGapScale = 10,
    // Entries marked + e' are based one byte low because e' starts at 1: this one covers bytes 12
    // and 13 for e' of 1 and 2, the next one 14 and 15. An e' of 0 would read a foreign byte, such
    // as kEnable1B for kGainOneSide. The 0x37 and 0x1B gains are indexed the same way.
    kGapNeighbourMin = 11,  // + e'
    kGapLevelMax = 13,      // + e'
    kEnableOne = 16,
    kEnableTwo = 17,
    kEnable37 = 18,
    kEnable1B = 19,
    kGainOneSide = 19,    // + e'
    kGainOneCorner = 21,  // + e'
    kGainTwoSide = 23,    // + e'
    kGainTwoCorner = 25,  // + e'
    kGain37Side = 27,
    kGain37Corner = 29,
    kGain1BSide = 31,
    kGain1BCorner = 33,
    kGapWeight = 42,
    kCurves = 48,
};

struct Offset {
    int dx, dy;
};

// One-direction classes 0x20 to 0x50.
struct SideGap {
    // Offsets from the pixel: g is the light neighbour, f1 and f2 lie behind it in the same
    // direction, and o is two steps the opposite way. The pairs q1c, q2c and q1d, q2d mirror each
    // other and describe gaps that run at a slant.
    Offset g, f1, f2, o, q1c, q2c, q1d, q2d;
};
constexpr SideGap kSideGaps[4] = {
    {{-1, 0}, {-2, 0}, {-3, 0}, {2, 0}, {-1, -1}, {-3, 1}, {-1, 1}, {-3, -1}},
    {{1, 0}, {2, 0}, {3, 0}, {-2, 0}, {1, -1}, {3, 1}, {1, 1}, {3, -1}},
    {{0, -1}, {0, -2}, {0, -3}, {0, 2}, {1, -1}, {-1, -3}, {-1, -1}, {1, -3}},
    {{0, 1}, {0, 2}, {0, 3}, {0, -2}, {1, 1}, {-1, 3}, {-1, 1}, {1, 3}},
};

// Two-direction classes 0x60 to 0x90: horizontal and vertical shapes.
struct CornerShape {
    // Here x lies beside f2, towards the other light side of the corner; a two-pixel gap counts
    // only if x is also close to the pixel's level.
    Offset g, f1, f2, x, o;
};
struct CornerGap {
    CornerShape horizontal, vertical;
};
constexpr CornerGap kCornerGaps[4] = {
    {{{1, 0}, {2, 0}, {3, 0}, {3, 1}, {-2, 0}}, {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {0, -2}}},
    {{{-1, 0}, {-2, 0}, {-3, 0}, {-3, 1}, {2, 0}}, {{0, 1}, {0, 2}, {0, 3}, {-1, 3}, {0, -2}}},
    {{{-1, 0}, {-2, 0}, {-3, 0}, {-3, -1}, {2, 0}}, {{0, -1}, {0, -2}, {0, -3}, {-1, -3}, {0, 2}}},
    {{{1, 0}, {2, 0}, {3, 0}, {3, -1}, {-2, 0}}, {{0, -1}, {0, -2}, {0, -3}, {1, -3}, {0, 2}}},
};

class GapStep {
public:
    // Level 127 takes the tuning bytes of level 1. The neighbourhood and the table are only
    // borrowed, so both must outlive the object.
    GapStep(const MonoIemNeighbourhood& n, const uint8_t* t, int e, bool objects)
        : n_(n), t_(t), e_(e == 127 ? 1 : e), objects_(objects), c_(n.P(0, 0)) {}

    // 0 no match; 1 match (the level may have been raised).
    uint8_t Run(uint8_t code, uint8_t* level) {
        const uint8_t cls = IemCodeClass(code);
        if (objects_) {
            const uint8_t type = n_.ObjectType(0, 0);
            if (type == 0x3D || type == 0x37 || type == 0x1B || type == 0x2B) return 0;
            if (type == 0x3E && t_[kNoGapFor3E] == 1) return 0;
        }
        if (c_ > t_[kGapLevelMax + e_] || cls < 0x20 || cls > 0x90) return 0;
        // Classes 0x20 to 0x90 map to bits 0 to 7 of the enable bytes, so 0x60 gives 1 << 4. The
        // range test above keeps this shift and the shape table indices in bounds and must stay
        // ahead of them.
        bit_ = static_cast<uint8_t>(1 << ((cls >> 4) - 2));
        level_ = level;
        return cls <= 0x50 ? Side(kSideGaps[(cls >> 4) - 2]) : Corner(kCornerGaps[(cls >> 4) - 6]);
    }

private:
    int P(Offset o) const { return n_.P(o.dx, o.dy); }
    int Near(Offset o) const { return std::abs(P(o) - c_); }
    // A gap needs g above the minimum for the edge level and a pixel two steps behind that still
    // resembles this one. Weight relies on the first condition, which keeps its second factor
    // positive.
    bool NeighbourFails(Offset g, Offset o) const {
        return P(g) <= t_[kGapNeighbourMin + e_] || Near(o) >= t_[kSimilarThreshold];
    }

    // w of the correction for the lighter neighbour g and a gain.
    int Weight(Offset g, int gain) const {
        // With neighbour 200, pixel 40, minimum 100 and gain 32 the product is 160 * 100 * 32 =
        // 512000, and >> 14 leaves 31. Only the low eight bits survive, so a larger product can
        // give a smaller weight: 1012 becomes 244.
        return (((P(g) - c_) * (P(g) - t_[kGapNeighbourMin + e_]) * gain) >> 14) & 0xFF;
    }
    // The increment can be negative: a slanted gap compares its far pixel with q1 and not with the
    // centre, so Near(far) may exceed the range byte. The lower clamp then holds the pixel at its
    // input level.
    void Raise(int inc) const {
        // The gap step only ever lightens a pixel.
        *level_ = static_cast<uint8_t>(std::clamp(c_ + inc, c_, 255));
    }
    // The rise grows as the far pixel comes closer to the centre level: range 30, far difference
    // 10, weight 31 and scale 100 give 20 * 31 * 100 = 62000, and >> 14 leaves 3. A cleared enable
    // bit skips the rise but still returns 1, so the shape counts as matched and the search ends.
    uint8_t Correct(int enable, Offset g, int gain, Offset far) const {
        if ((t_[enable] & bit_) != 0) {
            const int w = Weight(g, gain);
            Raise(((t_[kGapRange] - Near(far)) * w * t_[kGapScale]) >> 14);
        }
        return 1;
    }
    // No far pixel is examined for an object neighbour, so the full range is used, as if that
    // pixel equalled the centre.
    uint8_t CorrectObject(int enable, Offset g, int gain) const {
        if ((t_[enable] & bit_) != 0) {
            const int w = Weight(g, gain);
            Raise((t_[kGapScale] * t_[kGapRange] * w) >> 14);
        }
        return 1;
    }

    // An object neighbour of type 0x37 or 0x1B at g opens the gap at once.
    int ObjectMatch(Offset g, int gain37, int gain1B) const {
        if (!objects_) return -1;
        const uint8_t type = n_.ObjectType(g.dx, g.dy);
        if (type == 0x37) return CorrectObject(kEnable37, g, t_[gain37 + e_]);
        if (type == 0x1B) return CorrectObject(kEnable1B, g, t_[gain1B + e_]);
        return -1;
    }

    // With range 30, threshold 20 and centre 40, the run 40, 200, 50 matches: 50 is back near the
    // centre and 200 stands out from it by 150.
    bool OnePixel(Offset g, Offset f1) const {
        return Near(f1) < t_[kGapRange] && P(g) > P(f1) && P(g) - P(f1) > t_[kDiagonalThreshold];
    }
    bool TwoPixel(Offset g, Offset f1, Offset f2) const {
        return Near(f2) < t_[kGapRange] && P(f1) == P(g) && P(f1) > P(f2) &&
               P(f1) - P(f2) > t_[kDiagonalThreshold];
    }
    bool Slanted(Offset g, Offset f1, Offset q1, Offset q2) const {
        return Near(q1) < t_[kSimilarThreshold] && std::abs(P(q1) - P(q2)) < t_[kGapRange] &&
               P(f1) == P(g) && P(f1) - P(q2) > t_[kDiagonalThreshold];
    }

    // The object rule goes first, then the shapes from narrow to wide. The first match decides, so
    // at most one rise is applied.
    uint8_t Side(const SideGap& s) const {
        if (NeighbourFails(s.g, s.o)) return 0;
        if (const int m = ObjectMatch(s.g, kGain37Side, kGain1BSide); m >= 0) return 1;
        if (OnePixel(s.g, s.f1)) return Correct(kEnableOne, s.g, t_[kGainOneSide + e_], s.f1);
        if (TwoPixel(s.g, s.f1, s.f2)) return Correct(kEnableTwo, s.g, t_[kGainTwoSide + e_], s.f2);
        if (Slanted(s.g, s.f1, s.q1c, s.q2c)) {
            return Correct(kEnableTwo, s.g, t_[kGainTwoSide + e_], s.q2c);
        }
        if (Slanted(s.g, s.f1, s.q1d, s.q2d)) {
            return Correct(kEnableTwo, s.g, t_[kGainTwoSide + e_], s.q2d);
        }
        return 0;
    }

    // Shapes of one direction of a corner class: -1 when neither matched.
    int CornerDirection(const CornerShape& s) const {
        if (objects_) {
            const uint8_t type = n_.ObjectType(s.g.dx, s.g.dy);
            if (type == 0x37 || type == 0x1B) {
                if (NeighbourFails(s.g, s.o)) return 0;
                return ObjectMatch(s.g, kGain37Corner, kGain1BCorner);
            }
        }
        if (OnePixel(s.g, s.f1)) {
            if (NeighbourFails(s.g, s.o)) return 0;
            return Correct(kEnableOne, s.g, t_[kGainOneCorner + e_], s.f1);
        }
        if (P(s.f1) == P(s.g) && Near(s.x) < t_[kGapRange] && TwoPixel(s.g, s.f1, s.f2)) {
            if (NeighbourFails(s.g, s.o)) return 0;
            return Correct(kEnableTwo, s.g, t_[kGainTwoCorner + e_], s.f2);
        }
        return -1;
    }

    uint8_t Corner(const CornerGap& c) const {
        if (const int h = CornerDirection(c.horizontal); h >= 0) return static_cast<uint8_t>(h);
        if (const int v = CornerDirection(c.vertical); v >= 0) return static_cast<uint8_t>(v);
        return 0;
    }

    const MonoIemNeighbourhood& n_;
    const uint8_t* t_;
    int e_;
    bool objects_;
    int c_;
    uint8_t bit_ = 0;
    uint8_t* level_ = nullptr;
};

// The pattern code of the pixel from its direct and diagonal neighbours.
uint8_t PatternCode(const MonoIemNeighbourhood& n, const uint8_t* t) {
    // The 3 x 3 block, read once: columns x - 1, x, x + 1 of lines y - 1 .. y + 1.
    const int32_t left = n.Column(-1), right = n.Column(1);
    const uint8_t* above = n.lines[2];
    const uint8_t* here = n.lines[3];
    const uint8_t* below = n.lines[4];
    const int c = here[n.x];
    int idx = IemDifferenceClassTable(here[left] - c)[kIemLeft] +
              IemDifferenceClassTable(here[right] - c)[kIemRight] +
              IemDifferenceClassTable(below[n.x] - c)[kIemBelow] +
              IemDifferenceClassTable(above[n.x] - c)[kIemAbove];
    const uint8_t v = IemPatternClassTable[idx];
    if (v >= 1 && v <= 5) {
        const int limit = t[kDiagonalThreshold];
        // A bit is set where a diagonal neighbour is not lighter by more than the limit. With
        // limit 30 and centre 50, an upper left of 60 and three others of 200 give 8. A zero entry
        // in the diagonal table keeps the index found from the direct neighbours.
        const int diagonal = 8 * (above[left] - c <= limit) + 4 * (below[right] - c <= limit) +
                             2 * (below[left] - c <= limit) + (above[right] - c <= limit);
        const uint8_t q = IemDiagonalTables[v - 1][diagonal];
        if (q != 0) idx = q;
    }
    return IemPatternCodeTable[idx];
}

bool IsNoEdge(uint8_t code) {
    const uint8_t action = IemCodeAction(code);
    return IemCodeClass(code) == 0 || action == 4 || action == 6;
}

int Classify(const MonoIemNeighbourhood* n, const CIEMService* dither, int e,
             MonoIemPixelState* state, uint8_t* level, bool objects) {
    if (n == nullptr || state == nullptr || level == nullptr || dither == nullptr) return 0;
    const uint8_t* t = dither->iemTable2;
    const uint8_t code = PatternCode(*n, t);
    if (objects) state->code = code;
    if (IsNoEdge(code)) return 0;
    // The gap step works on a copy, so *level changes only on a match. gapMatched is also written
    // only then, so the caller must pass a cleared state for each pixel, or an old match would
    // carry over into the edge level.
    uint8_t copy = static_cast<uint8_t>(n->P(0, 0));
    const uint8_t matched = GapStep(*n, t, e, objects).Run(code, &copy);
    state->code = code;
    if (matched != 0) {
        state->gapMatched = matched;
        *level = copy;
    }
    return 1;
}

int EdgeLevel(const MonoIemNeighbourhood& n, const CIEMService* dither, int e, uint8_t level,
              const MonoIemPixelState* state, uint8_t* out, int group) {
    const uint8_t* t = dither->iemTable2;
    // The skip test judges the input level c0, while the curve lookup uses `level`, which the gap
    // step may have raised.
    const int c0 = n.P(0, 0);
    const uint8_t code = state->code;
    if (MonoIemSkipTest(n, dither, c0, code)) return 0;
    int neighbour;
    int direction;
    switch (IemCodeClass(code)) {
        // Corner classes have two light sides, but only the horizontal one is measured here.
        case 0x20: case 0x70: case 0x80: neighbour = n.P(-1, 0); direction = 1; break;
        case 0x30: case 0x60: case 0x90: neighbour = n.P(1, 0); direction = 1; break;
        case 0x40: neighbour = n.P(0, -1); direction = 0; break;
        case 0x50: neighbour = n.P(0, 1); direction = 0; break;
        case 0xA0:
            if ((code & 0x08) != 0) {
                neighbour = n.P(0, -1);
                direction = 1;
            } else {
                neighbour = n.P(-1, 0);
                direction = 0;
            }
            break;
        default: return 0;
    }
    const int d = std::max(neighbour - level, 0) & 0xFF;
    if (d <= t[kDiagonalThreshold]) return 0;
    // Each group holds four curves of 256 bytes, two per edge level. Group 1, e = 2 and direction
    // 1 give curve 7, which starts at byte 48 + 1792 = 1840 of the table.
    const int curve = 4 * group + 2 * (e - 1) + direction;
    // A raised pixel gets a bonus in proportion to its rise: curve value 100, weight 8 and a rise
    // from 50 to 60 give 155 + (80 >> 4) = 160. A match that raised nothing adds 0.
    const int u = 255 - t[kCurves + 256 * curve + d] +
                  ((t[kGapWeight] * state->gapMatched * (level - c0)) >> 4);
    *out = static_cast<uint8_t>(std::clamp(u, 0, 255));
    return 1;
}

}  // namespace

int MonoIemClassify(const MonoIemNeighbourhood* n, const CIEMService* dither, int e,
                    MonoIemPixelState* state, uint8_t* level) {
    return Classify(n, dither, e, state, level, false);
}

int MonoIemClassifyEx(const MonoIemNeighbourhood* n, const CIEMService* dither, int e,
                      MonoIemPixelState* state, uint8_t* level) {
    return Classify(n, dither, e, state, level, true);
}

uint8_t MonoIemOpenGap(const MonoIemNeighbourhood& n, const CIEMService* dither, uint8_t code,
                       uint8_t* level, int e) {
    return GapStep(n, dither->iemTable2, e, false).Run(code, level);
}

uint8_t MonoIemOpenGapEx(const MonoIemNeighbourhood& n, const CIEMService* dither, uint8_t code,
                         uint8_t* level, int e) {
    return GapStep(n, dither->iemTable2, e, true).Run(code, level);
}

bool MonoIemSkipTest(const MonoIemNeighbourhood& n, const CIEMService* dither, int c,
                     uint8_t code) {
    const uint8_t* t = dither->iemTable2;
    auto P = [&](int dx, int dy) { return n.P(dx, dy); };
    // The 3 x 3 block, read once.
    const int32_t l = n.Column(-1), r = n.Column(1);
    const uint8_t* up = n.lines[2];
    const uint8_t* mid = n.lines[3];
    const uint8_t* down = n.lines[4];
    const int ul = up[l], uc = up[n.x], ur = up[r];
    const int ml = mid[l], p0 = mid[n.x], mr = mid[r];
    const int dl = down[l], dc = down[n.x], dr = down[r];
    const int m1 = Avg(Avg(dc, uc), Avg(mr, ml));
    const int s1 = std::abs(dc - m1) + std::abs(uc - m1) + std::abs(mr - m1) + std::abs(ml - m1);
    const int a = Avg(ur, ul);
    const int b = Avg(dr, dl);
    const int s2 = std::abs(dl - Avg(Avg(p0, dr), a)) + std::abs(ur - Avg(Avg(p0, ul), b)) +
                   std::abs(dr - Avg(Avg(p0, dl), a)) + std::abs(ul - Avg(Avg(p0, ur), b)) +
                   std::abs(p0 - Avg(a, b));
    // Both the direct and the diagonal activity must reach 101. Three direct neighbours at 0 and
    // one at 60 have the mean 15 and the sum 45 + 45 = 90, so the pixel is skipped; with 200 in
    // place of 60 the sum is 300.
    if (std::min(s1, s2) < 101) return true;
    const uint8_t cls = IemCodeClass(code);
    if (t[kShapeVeto] == 0 || cls < 0x20 || cls > 0x90) return false;
    const int A = t[kSimilarThreshold];
    const int B = t[kDiagonalThreshold];
    auto near = [&](int dx, int dy) { return std::abs(P(dx, dy) - c) < A; };
    auto far = [&](int dx, int dy) { return std::abs(P(dx, dy) - c) > B; };
    auto differs = [&](int dx1, int dy1, int dx2, int dy2) {
        return std::abs(P(dx1, dy1) - P(dx2, dy2)) > B;
    };
    switch (cls) {
        case 0x20:
        case 0x30: {
            // s points to the light side. The veto needs a line two away where both pixels on that
            // side are close to c, and a clear step beside the pixel's own column on both such
            // lines.
            const int s = cls == 0x20 ? -1 : 1;
            if (!(near(s, -2) && near(2 * s, -2)) && !(near(s, 2) && near(2 * s, 2))) return false;
            return differs(s, -2, 0, -2) && differs(s, 2, 0, 2);
        }
        case 0x40:
        case 0x50: {
            const int s = cls == 0x40 ? -1 : 1;
            if (!(near(-2, s) && near(-2, 2 * s)) && !(near(2, s) && near(2, 2 * s))) return false;
            return differs(2, s, 2, 0) && differs(-2, s, -2, 0);
        }
        default: {
            // Corner classes: sx, sy point to the two lighter sides.
            const int sx = (cls == 0x60 || cls == 0x90) ? 1 : -1;
            const int sy = (cls == 0x60 || cls == 0x70) ? 1 : -1;
            // The diagonal pixel between the two light sides must match c, as where a thin slanted
            // stroke passes through the corner. The veto then needs light pixels beyond it, on
            // both axes or on both sides of the diagonal.
            if (!near(sx, sy)) return false;
            if (far(2 * sx, 0) && far(0, 2 * sy)) return true;
            return far(sx, 2 * sy) && far(2 * sx, sy);
        }
    }
}

int MonoIemNeighbourMean(const MonoIemNeighbourhood& n) {
    return Avg(Avg(Avg(n.P(-1, -1), n.P(0, -1)), Avg(n.P(1, -1), n.P(1, 0))),
               Avg(Avg(n.P(-1, 1), n.P(-1, 0)), Avg(n.P(0, 1), n.P(1, 1))));
}

int MonoIemSharpen(const MonoIemNeighbourhood& n, const CIEMService* dither, int gain,
                   const MonoIemPixelState* state, uint8_t* level) {
    const int c = n.P(0, 0);
    if (MonoIemSkipTest(n, dither, c, state->code)) return 0;
    // The base is the input level, so a successful call overwrites any rise the gap step left in
    // *level. A mean 40 above the pixel with gain 8 gives 320 >> 2 = 80, which takes level 90 down
    // to 10.
    const int d = MonoIemNeighbourMean(n) - c;
    if (d <= 0) return 0;
    // The decrement keeps its low eight bits only: a strong edge wraps.
    const int k = ((d * gain) >> 2) & 0xFF;
    *level = static_cast<uint8_t>(std::max(c - k, 0));
    return 1;
}

int MonoIemEdgeLevel(const MonoIemNeighbourhood& n, const CIEMService* dither, int e,
                     uint8_t level, const MonoIemPixelState* state, uint8_t* out) {
    return EdgeLevel(n, dither, e, level, state, out, 0);
}

int MonoIemEdgeLevelEx(const MonoIemNeighbourhood& n, const CIEMService* dither, int e,
                       uint8_t level, const MonoIemPixelState* state, uint8_t* out) {
    const uint8_t type = n.ObjectType(0, 0);
    int group = 0;
    // Types outside both lists keep group 0, the curves that the plain form uses.
    if (type == 0x37 || type == 0x3D) group = 1;
    if (type == 0x1B || type == 0x2B || type == 0x3B) group = 2;
    return EdgeLevel(n, dither, e, level, state, out, group);
}

int MonoIemPatternSmooth(const MonoIemNeighbourhood& n, const CIEMService* dither, uint8_t* level) {
    // The 4 x 4 window, lines y - 2 .. y + 1 and columns x - 2 .. x + 1; the
    // eight neighbours of the pixel lie inside it.
    const int32_t x0 = n.Column(-2), x1 = n.Column(-1), x3 = n.Column(1);
    const int32_t x2 = n.x;
    const int c = n.lines[3][x2];
    // Most pixels lie in flat areas: test the eight neighbours first.
    const uint8_t* up = n.lines[2];
    const uint8_t* mid = n.lines[3];
    const uint8_t* down = n.lines[4];
    const int differing = (up[x1] ^ c) | (up[x2] ^ c) | (up[x3] ^ c) | (mid[x1] ^ c) |
                          (mid[x3] ^ c) | (down[x1] ^ c) | (down[x2] ^ c) | (down[x3] ^ c);
    // Neighbours that differ from the centre in the low three bits only count as flat. This
    // compares bits and not distance: 7 and 8 differ in bit 3 and go on to the full test.
    if ((differing & ~7) == 0) return 0;
    int v[4][4];
    for (int r = 0; r < 4; ++r) {
        const uint8_t* line = n.lines[1 + r];
        v[r][0] = line[x0];
        v[r][1] = line[x1];
        v[r][2] = line[x2];
        v[r][3] = line[x3];
    }
    int rowMean[4];
    for (int r = 0; r < 4; ++r) rowMean[r] = Avg(Avg(v[r][0], v[r][1]), Avg(v[r][2], v[r][3]));
    const int m = Avg(Avg(rowMean[3], rowMean[2]), Avg(rowMean[1], rowMean[0]));
    int pattern = 0;
    for (int r = 0; r < 4; ++r) {
        // Bit 4 * r + i marks a pixel no lighter than the mean, so the pixel itself (r = 2, i = 2)
        // is bit 10. The index spans 16 bits, and iemTable3 must cover all 65536 values.
        for (int i = 0; i < 4; ++i) pattern |= (v[r][i] <= m) << (4 * r + i);
    }
    if (dither->iemTable3[pattern] == 0) return 0;
    *level = static_cast<uint8_t>(m);
    return 1;
}

}  // namespace tvra
