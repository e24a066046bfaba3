// The gray fine-edge kernels: "ON" (FineEdgeGray) and automatic
// (FineEdgeGrayAuto) are one body; the automatic form differs in its white
// test, the missing flat-area test, the solid-edge rule and its trees.
#include <cstring>

#include "fineedge/edge_pattern_table.h"
#include "fineedge/edge_tables.h"
#include "fineedge/fine_edge_band.h"

namespace tvra {
namespace {

using namespace gray_edge;

constexpr int32_t kReach = 3;
constexpr int32_t kWhite = 255;

// The 7x7 window around one pixel.
struct GrayWindow {
    const uint8_t* const* rows;  // rows[kReach] is the pixel's line
    int32_t x;
    int32_t P(int32_t dx, int32_t dy) const { return rows[kReach + dy][x + dx]; }
    bool White(int32_t dx, int32_t dy) const { return P(dx, dy) == kWhite; }
};

// The tuning values of one table that the trees read.
struct GrayTuning {
    const uint8_t* table;
    int32_t threshold;
    int32_t levelLimit;
    bool farOption;  // F2 != 0
    bool gap4, gap5, gap6, gap7;
    explicit GrayTuning(const uint8_t* t)
        : table(t),
          threshold(t[kThreshold]),
          levelLimit(t[kLevelLimit]),
          farOption(t[kFarOption] != 0),
          gap4(t[kGapOption4] == 1),
          gap5(t[kGapOption5] == 1),
          gap6(t[kGapOption6] == 1),
          gap7(t[kGapOption7] == 1) {}
    const uint8_t* Replacements(int32_t level) const {
        return table + kLevels + kLevelRow * level;
    }
    int32_t Mode(uint8_t entry) const { return table[kModes + EdgeFlagOf(entry)] & 3; }
};

uint8_t DotTree(const GrayWindow& w, int32_t c, const uint8_t* e) {
    const bool pair = (w.P(-1, -1) == c && w.P(1, 1) == c && w.White(1, -1) && w.White(-1, 1)) ||
                      (w.P(1, -1) == c && w.P(-1, 1) == c && w.White(-1, -1) && w.White(1, 1));
    if (!pair) return static_cast<uint8_t>(c);
    const bool open = w.White(-1, 0) && w.White(1, 0) && w.White(0, -1) && w.White(0, 1);
    return open ? e[1] : e[0];
}

uint8_t LineTree(const GrayWindow& w, int32_t c, const uint8_t* e) {
    int32_t equal = 0;
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx != 0 || dy != 0) && w.P(dx, dy) == c) ++equal;
        }
    }
    if (equal != 2) return static_cast<uint8_t>(c);
    const bool open = w.White(-1, 0) || w.White(1, 0) || w.White(0, -1) || w.White(0, 1);
    return open ? e[1] : e[0];
}

template <bool Auto>
uint8_t SideTree(const GrayWindow& w, uint8_t edgeClass, int32_t c, const GrayTuning& g) {
    const uint8_t* e = g.Replacements(c);
    const EdgeStep s = SideStep(edgeClass);
    const EdgeStep across = s.dx != 0 ? EdgeStep{0, 1} : EdgeStep{1, 0};
    const int32_t n1 = w.P(s.dx, s.dy);
    const int32_t n2 = w.P(2 * s.dx, 2 * s.dy);
    const int32_t n3 = w.P(3 * s.dx, 3 * s.dy);
    const int32_t g1 = w.P(s.dx - across.dx, s.dy - across.dy);
    const int32_t g2 = w.P(s.dx + across.dx, s.dy + across.dy);
    const bool sidesWhite = g1 == kWhite && g2 == kWhite;
    if constexpr (Auto) {
        if (sidesWhite && n2 == c) return n1 == kWhite ? e[3] : e[2];
    } else {
        const bool o2White = w.White(-2 * s.dx, -2 * s.dy);
        const bool leftOrAbove = edgeClass == kEdgeLighterLeft || edgeClass == kEdgeLighterAbove;
        if (sidesWhite && n2 == c) {  // a one-pixel gap
            if (n1 != kWhite) return e[2];
            if (leftOrAbove) return !o2White ? (g.gap5 ? e[2] : e[3]) : e[2];
            return o2White ? (g.gap4 ? e[3] : e[2]) : e[3];
        }
        if (sidesWhite && n2 == kWhite && n3 == c) {  // a two-pixel gap
            if (n1 != kWhite) return e[6];
            if (leftOrAbove) return !o2White ? (g.gap7 ? e[6] : e[7]) : e[6];
            return o2White ? (g.gap6 ? e[7] : e[6]) : e[7];
        }
    }
    if (g1 - c <= g.threshold && g2 - c <= g.threshold) return static_cast<uint8_t>(c);
    return n1 == kWhite && (n3 == kWhite || g.farOption) ? e[5] : e[4];
}

template <bool Auto>
uint8_t CornerTree(const GrayWindow& w, uint8_t edgeClass, int32_t c, const GrayTuning& g) {
    const uint8_t* e = g.Replacements(c);
    const EdgeStep s = CornerStep(edgeClass);
    const int32_t sx = s.dx, sy = s.dy;
    const int32_t q = w.P(sx, sy);
    const bool h1 = w.White(sx, 0), h2 = w.White(2 * sx, 0);
    const bool v1 = w.White(0, sy), v2 = w.White(0, 2 * sy);
    const bool k = w.P(sx, 2 * sy) == c || w.P(2 * sx, sy) == c;
    const bool x = w.White(3 * sx, 3 * sy);
    const auto farStep = [&]() -> uint8_t {
        if (w.P(0, 2 * sy) - c > g.threshold || w.P(2 * sx, 0) - c > g.threshold) {
            return (!h1 && !v1) || (!x && !g.farOption) ? e[4] : e[5];
        }
        return static_cast<uint8_t>(c);
    };
    if constexpr (Auto) {
        if (k && q == c) return !h1 && !v1 ? e[2] : (!(h2 && v2) ? e[3] : e[2]);
        return farStep();
    } else {
        // The corners lighter to the right consult the opposite pixel and the
        // gap options; those lighter to the left take the plain results.
        const bool right = sx > 0;
        const bool zWhite = w.White(-sx, -sy);
        const uint8_t near = right && zWhite && g.gap4 ? e[2] : e[3];
        const uint8_t far = right && zWhite && g.gap6 ? e[6] : e[7];
        if (k && q == c) return (h1 || v1) && !(h2 && v2) ? near : e[2];
        if (k && q == kWhite) {
            const bool run = (v1 && v2 && w.P(0, 3 * sy) == c) || (h1 && h2 && w.P(3 * sx, 0) == c);
            return run ? far : e[6];
        }
        const bool j = w.P(sx, 3 * sy) == c || w.P(2 * sx, 2 * sy) == c || w.P(3 * sx, sy) == c;
        if (j && q == kWhite) {
            const bool open = (v1 && v2 && w.White(0, 3 * sy)) || (h1 && h2 && w.White(3 * sx, 0));
            return open ? far : e[6];
        }
        return farStep();
    }
}

template <bool Auto>
uint8_t PatternTree(const GrayWindow& w, uint8_t entry, int32_t c, const GrayTuning& g) {
    const uint8_t edgeClass = EdgeClassOf(entry);
    if (edgeClass == kEdgeDot) return DotTree(w, c, g.Replacements(c));
    if (edgeClass == kEdgeLine) return LineTree(w, c, g.Replacements(c));
    if (IsSideClass(edgeClass)) return SideTree<Auto>(w, edgeClass, c, g);
    if (IsCornerClass(edgeClass)) return CornerTree<Auto>(w, edgeClass, c, g);
    return static_cast<uint8_t>(c);
}

// A solid black edge next to white: the lighter neighbour becomes black.
uint8_t SolidEdge(const GrayWindow& w, uint8_t edgeClass, int32_t c) {
    const auto black = [&](int32_t dx, int32_t dy) { return w.P(dx, dy) == 0; };
    bool solid = false;
    if (edgeClass == kEdgeLighterLeft) {
        solid = black(1, 0) && black(1, -1) && black(1, 1) && w.White(-1, 0) && w.White(-2, 0) &&
                w.White(-3, 0);
    } else if (edgeClass == kEdgeLighterRight) {
        solid = black(-1, 0) && black(-1, -1) && black(-1, 1) && w.White(1, 0) && w.White(2, 0) &&
                w.White(3, 0);
    } else if (edgeClass == kEdgeLighterBelow) {
        solid = black(0, -1) && black(-1, -1) && black(1, -1) && w.White(0, 1) && w.White(0, 2) &&
                w.White(0, 3);
    }
    return solid ? 0 : static_cast<uint8_t>(c);
}

template <bool Auto>
int32_t GrayKernel(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table) {
    const GrayTuning g(table);
    const int32_t width = in.width;
    const uint8_t* rows[2 * kReach + 1];
    for (int32_t y = 0; y < in.lines; ++y) {
        CentreRows<kReach>(in, y, rows);
        const uint8_t* line = rows[kReach];
        uint8_t* target = out.data + int64_t{y} * out.bytesPerLine;
        if (width <= 2 * kReach) {
            std::memcpy(target, line, static_cast<size_t>(width));
            continue;
        }
        std::memcpy(target, line, kReach);
        std::memcpy(target + width - kReach, line + width - kReach, kReach);
        GrayWindow w{rows, 0};
        for (int32_t x = kReach; x < width - kReach; ++x) {
            w.x = x;
            const int32_t c = line[x];
            const int32_t left = line[x - 1], right = line[x + 1];
            const int32_t up = rows[kReach - 1][x], down = rows[kReach + 1][x];
            if constexpr (!Auto) {
                if (c == kWhite) {
                    // White is never written: the run goes at once.
                    x = NextNonWhite(line, x, width - kReach, 1) - 1;
                    continue;
                }
                if ((((left ^ c) | (right ^ c) | (up ^ c) | (down ^ c)) & 0xF0) == 0) {
                    target[x] = static_cast<uint8_t>(c);
                    continue;
                }
            } else {
                if ((c & left & right & up & down) == kWhite) {
                    // Eight pixels at a time go with it while their crosses
                    // are white: lines -1 and +1 over them and line 0 over
                    // them and one further (x + 1 is known white).
                    while (x + 10 <= width && AllWhite(rows[kReach - 1] + x + 1) &&
                           AllWhite(rows[kReach + 1] + x + 1) && AllWhite(line + x + 2)) {
                        x += 8;
                    }
                    continue;
                }
            }
            const uint8_t entry = ClassifyEdge(c, up, down, right, left, g.threshold);
            uint8_t level = static_cast<uint8_t>(c);
            if (entry != 0) {
                const int32_t mode = g.Mode(entry);
                if (mode == kModeTrees && c < g.levelLimit) {
                    level = PatternTree<Auto>(w, entry, c, g);
                } else if (Auto && mode == kModeSolidEdge) {
                    level = SolidEdge(w, EdgeClassOf(entry), c);
                }
            }
            target[x] = level;
        }
    }
    return 1;
}

}  // namespace

int32_t FineEdgeGray(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table) {
    if (table == nullptr || out.data == nullptr) return 0;
    return GrayKernel<false>(in, out, table);
}

int32_t FineEdgeGrayAuto(const FineEdgeInput& in, const BandDescriptor& out, const uint8_t* table) {
    if (table == nullptr || out.data == nullptr) return 0;
    return GrayKernel<true>(in, out, table);
}

}  // namespace tvra
