#include "halftone/edge/colour_iem_edge.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstdlib>

#include "halftone/edge/colour_iem_level_correction.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/level_difference.h"
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra {

IemStep IemLighterStep(uint8_t codeClass) {
    switch (codeClass) {
        case kIemClassLeft:
        case kIemClassLeftBelow:
        case kIemClassLeftAbove:
            return {-1, 0};
        case kIemClassRight:
        case kIemClassRightBelow:
        case kIemClassRightAbove:
            return {1, 0};
        case kIemClassAbove:
            return {0, -1};
        case kIemClassBelow:
            return {0, 1};
        default:
            return {0, 0};
    }
}

IemStep IemVerticalStep(uint8_t codeClass) {
    switch (codeClass) {
        case kIemClassRightBelow:
        case kIemClassLeftBelow:
            return {0, 1};
        case kIemClassLeftAbove:
        case kIemClassRightAbove:
            return {0, -1};
        default:
            return {0, 0};
    }
}

IemStep IemAcrossStep(uint8_t codeClass) {
    const IemStep lighter = IemLighterStep(codeClass);
    return {-lighter.dx, -lighter.dy};
}

namespace {

bool IsSpecialObject(uint8_t code) {
    return code == kObjectCodeNeverCorrected || code == kObjectCodeSpecialNeighbour ||
           code == kObjectCodeSecondNeighbour;
}

// The verification pattern of a class in the coordinates of class 0x20
// (edge classes) or 0x60 (corner classes), mapped onto the pixel.
struct ClassFrame {
    bool transpose;
    int sx;
    int sy;
    IemStep At(int a, int b) const {
        return transpose ? IemStep{sy * b, sx * a} : IemStep{sx * a, sy * b};
    }
};

bool FrameOf(uint8_t k, ClassFrame* frame) {
    switch (k) {
        case kIemClassLeft: *frame = {false, 1, 1}; return true;
        case kIemClassRight: *frame = {false, -1, 1}; return true;
        case kIemClassAbove: *frame = {true, 1, 1}; return true;
        case kIemClassBelow: *frame = {true, -1, 1}; return true;
        case kIemClassRightBelow: *frame = {false, 1, 1}; return true;
        case kIemClassLeftBelow: *frame = {false, -1, 1}; return true;
        case kIemClassLeftAbove: *frame = {false, -1, -1}; return true;
        case kIemClassRightAbove: *frame = {false, 1, -1}; return true;
        default: return false;
    }
}

template <bool kObject>
uint8_t VerifyEdge(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                   const uint8_t* centre, int distance, const uint8_t* codes) {
    const uint8_t k = IemCodeClass(codes[p]);
    ClassFrame frame{};
    if (!FrameOf(k, &frame)) return 0;
    const int c = centre[p];
    const int similar = tables.t1[kT1SimilarityThreshold];
    const int different = tables.t1[kT1DifferenceThreshold];
    auto P = [&](int a, int b) {
        const IemStep s = frame.At(a, b);
        return int{n.Level(s.dx, s.dy, p)};
    };
    auto like = [&](int x, int y) { return std::abs(x - y) < similar; };
    auto unlike = [&](int x, int y) { return std::abs(x - y) > different; };
    IemStep objects[3];
    bool holds;
    if (IsEdgeClass(k)) {
        // Edge classes, told in the frame of 0x20 (lighter neighbour on the left).
        if (distance == 1) {
            holds = unlike(P(-1, 0), c) &&
                    ((like(P(-1, -2), c) && like(P(-2, -2), c)) ||
                     (like(P(-1, 2), c) && like(P(-2, 2), c))) &&
                    unlike(P(0, -2), P(-1, -2)) && unlike(P(0, 2), P(-1, 2));
            objects[0] = frame.At(-1, -2);
            objects[1] = frame.At(-1, 0);
            objects[2] = frame.At(-1, 2);
        } else {
            holds = unlike(P(-2, 0), c) && (like(P(-2, -2), c) || like(P(-2, 2), c)) &&
                    unlike(P(0, -2), P(-2, -2)) && unlike(P(0, 2), P(-2, 2));
            objects[0] = frame.At(-2, -2);
            objects[1] = frame.At(-2, 0);
            objects[2] = frame.At(-2, 2);
        }
    } else {
        // Corner classes, told in the frame of 0x60 (lighter right and below).
        holds = unlike(P(0, 2), c) && unlike(P(2, 0), c) && like(P(distance, distance), c);
        objects[0] = frame.At(distance, 0);
        objects[1] = frame.At(distance, distance);
        objects[2] = frame.At(0, distance);
    }
    if (!holds) return 0;
    if constexpr (kObject) {
        for (const IemStep& o : objects) {
            if (IsSpecialObject(n.ObjectCode(o.dx, o.dy))) return 0;
        }
    }
    return 2;
}

}  // namespace

template <bool kObject>
uint8_t ColorIemVerifyEdge(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                           const uint8_t* centre, int distance, const uint8_t* codes) {
    return VerifyEdge<kObject>(n, tables, p, centre, distance, codes);
}

template <bool kObject, bool kWide>
int ColorIemCorrectLevel(const IemNeighbourhood& n, const ColourIemTables& tables,
                         const uint8_t* centre, int p, uint8_t code, uint8_t* result,
                         uint8_t planeSet, int e) {
    ColorIemLevelCorrection<IemNeighbourhood, kObject, kWide> correction(n, tables, p, centre[p], planeSet,
                                                                         IemLevel(e), result);
    return correction.Run(code);
}

namespace {

uint8_t Opposite(uint8_t k) {
    switch (k) {
        case kIemClassLeft: return kIemClassRight;
        case kIemClassRight: return kIemClassLeft;
        case kIemClassLeftBelow: return kIemClassRightAbove;
        case kIemClassRightAbove: return kIemClassLeftBelow;
        case kIemClassLeftAbove: return kIemClassRightBelow;
        case kIemClassRightBelow: return kIemClassLeftAbove;
        case kIemClassAbove: return kIemClassBelow;
        case kIemClassBelow: return kIemClassAbove;
        default: return 0;
    }
}

bool IsNeighbourObject(uint8_t code) {
    return code == kObjectCodeSpecialNeighbour || code == kObjectCodeSecondNeighbour;
}

}  // namespace

template <bool kObject>
uint8_t ColorIemTrapNeighbour(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                              uint8_t activeSet, uint8_t trapSet, int trapping, int finalMode,
                              uint16_t comboEntry, IemPixelState& state) {
    const uint8_t* t1 = tables.t1;
    const int level = state.centre[p];
    const uint8_t k = IemCodeClass(state.codes[p]);
    if (!IsEdgeClass(k) && !IsCornerClass(k)) return static_cast<uint8_t>(level);
    const IemStep r = IemAcrossStep(k);
    const int blackLimit = t1[kT1BlackThreshold + trapping];
    const int black = state.centre[kK];
    const bool isBlack = black >= blackLimit;
    const int extra = isBlack ? t1[kT1TrapExtra + p] : 0;
    const int dc = n.Darkness(0, 0);
    const int dr = n.Darkness(r.dx, r.dy);
    const int lr = n.Level(r.dx, r.dy, p);
    const uint8_t own = ObjectCodeAt<kObject>(n, 0, 0);
    const uint8_t across = ObjectCodeAt<kObject>(n, r.dx, r.dy);
    const bool locked = IsNeighbourObject(own) && isBlack;
    const int acrossBlack = n.Level(r.dx, r.dy, kK);
    const bool fieldC3 = IemComboFieldC(comboEntry) == 3;
    const bool fieldM3 = IemComboFieldM(comboEntry) == 3;

    bool lighter = dc < dr;
    if (dc == dr) {
        const uint8_t opposite = Opposite(k);
        lighter = (p == kC && IemCodeClass(state.codes[kM]) == opposite) ||
                  (p == kY && (IemCodeClass(state.codes[kM]) == opposite ||
                               IemCodeClass(state.codes[kC]) == opposite));
    }
    auto trapTo = [&](int target) {
        if constexpr (kObject) {
            state.screen[p] = across == kObjectCodeSpecialNeighbour ||
                              across == kObjectCodeNeverCorrected;
        }
        state.marks[p] = 1;
        return std::min(target, level);
    };
    auto finalFlag = [&] {
        if (finalMode == 0) {
            state.trapFlag[p] = 1;
        } else if (black < blackLimit && n.Level(-2 * r.dx, -2 * r.dy, kK) < blackLimit) {
            state.trapFlag[p] = 1;
        }
    };

    if (lighter) {
        const int diff = dr - dc;
        if (diff >= (dr >> 1) + 30) return static_cast<uint8_t>(level);
        int result = level;
        if (!locked && t1[kT1TrapLighter] >= 2) {
            const uint32_t scaled = ScaleLevelDifference(static_cast<uint32_t>(diff), 0, trapSet,
                                                         kScaleKindC) & 255u;
            result = trapTo(lr + static_cast<int>(scaled) + extra);
        }
        const bool store = !IsNeighbourObject(across) || acrossBlack < blackLimit;
        if (p == kC && fieldM3 && store) {
            state.trapFlag[kM] = 1;
            state.trapValue[kM] = static_cast<uint8_t>(extra);
        } else if (p == kM && fieldC3 && store) {
            state.trapFlag[kC] = 1;
            state.trapValue[kC] = static_cast<uint8_t>(extra);
        }
        if (p == kY) return static_cast<uint8_t>(result);
        finalFlag();
        return static_cast<uint8_t>(result);
    }

    const int result = locked ? level : trapTo(lr + extra);
    if (IsNeighbourObject(across) && acrossBlack >= blackLimit) return static_cast<uint8_t>(result);
    const int diffC = std::abs(n.Level(r.dx, r.dy, kC) - state.centre[kC]);
    const int diffM = std::abs(n.Level(r.dx, r.dy, kM) - state.centre[kM]);
    if (t1[kT1TrapLighter] < 2) {
        if (p == kC) {
            if (fieldM3) {
                state.trapValue[kM] = static_cast<uint8_t>(diffM);
            } else {
                state.trapValue[kC] = static_cast<uint8_t>(diffC);
            }
        } else if (p == kM) {
            if (fieldC3) {
                state.trapValue[kC] = static_cast<uint8_t>(diffC);
            } else {
                state.trapValue[kM] = static_cast<uint8_t>(diffM);
            }
        } else if (fieldC3) {
            state.trapValue[kC] = static_cast<uint8_t>(diffC);
        } else if (fieldM3) {
            state.trapValue[kM] = static_cast<uint8_t>(diffM);
        }
        return static_cast<uint8_t>(result);
    }
    const uint32_t scaled =
        activeSet >= 1 && activeSet <= 7
            ? ScaleLevelDifference(static_cast<uint32_t>(dc - dr), 0, activeSet, kScaleKindC)
            : 0u;
    const uint8_t v = static_cast<uint8_t>(scaled + static_cast<uint32_t>(extra));
    auto flag = [&](int q) {
        state.trapFlag[q] = 1;
        state.trapValue[q] = v;
    };
    if (p == kC && fieldM3) flag(kM);
    if (p == kM && fieldC3) flag(kC);
    if (p == kY) {
        if (fieldC3) {
            flag(kC);
        } else if (fieldM3) {
            flag(kM);
        }
        return static_cast<uint8_t>(result);
    }
    finalFlag();
    return static_cast<uint8_t>(result);
}

template uint8_t ColorIemVerifyEdge<true>(const IemNeighbourhood&, const ColourIemTables&, int,
                                          const uint8_t*, int, const uint8_t*);
template uint8_t ColorIemVerifyEdge<false>(const IemNeighbourhood&, const ColourIemTables&, int,
                                           const uint8_t*, int, const uint8_t*);
template int ColorIemCorrectLevel<true, false>(const IemNeighbourhood&, const ColourIemTables&,
                                               const uint8_t*, int, uint8_t, uint8_t*, uint8_t, int);
template int ColorIemCorrectLevel<false, false>(const IemNeighbourhood&, const ColourIemTables&,
                                                const uint8_t*, int, uint8_t, uint8_t*, uint8_t, int);
template int ColorIemCorrectLevel<true, true>(const IemNeighbourhood&, const ColourIemTables&,
                                              const uint8_t*, int, uint8_t, uint8_t*, uint8_t, int);
template int ColorIemCorrectLevel<false, true>(const IemNeighbourhood&, const ColourIemTables&,
                                               const uint8_t*, int, uint8_t, uint8_t*, uint8_t, int);
template uint8_t ColorIemTrapNeighbour<true>(const IemNeighbourhood&, const ColourIemTables&, int,
                                             uint8_t, uint8_t, int, int, uint16_t, IemPixelState&);
template uint8_t ColorIemTrapNeighbour<false>(const IemNeighbourhood&, const ColourIemTables&, int,
                                              uint8_t, uint8_t, int, int, uint16_t, IemPixelState&);

}  // namespace tvra
