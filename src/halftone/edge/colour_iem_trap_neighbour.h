// The trap of one colorant against the pixel across its distance-1 edge,
// written once over how levels and object codes are read (the scalar
// kernels' chunky neighbourhood, the SSE2 kernels' planar rows). A
// Neighbourhood offers Level(dx, dy, p) with p counting C 0, M 1, Y 2, K 3,
// Darkness(dx, dy) and ObjectCode(dx, dy).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_level_correction.h"
#include "halftone/edge/colour_iem_records.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/level_difference.h"
#include "halftone/tables/iem_pattern_tables.h"
#include "halftone/tables/iem_plane_combo_tables.h"

namespace tvra {

// Mirrors a class through the pixel, so a corner class flips on both axes: left-below gives
// right-above. Any other class gives 0, which is why the trap filters the classes before it
// compares opposites.
inline uint8_t IemOppositeClass(uint8_t k) {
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

inline bool IemIsNeighbourObject(uint8_t code) {
    return code == kObjectCodeSpecialNeighbour || code == kObjectCodeSecondNeighbour;
}

// Returns the new level of p for the caller to store in out[p]; marks, screen flags and the trap
// flags and values of C and M are written straight into state. Darkness across the edge picks one
// of two branches: in the first the pixel has the smaller Darkness value, in the second the larger
// or an equal one.
template <typename Neighbourhood, bool kObject>
uint8_t IemTrapNeighbour(const Neighbourhood& n, const uint8_t* t1, int p, uint8_t activeSet, uint8_t trapSet,
                         int trapping, int finalMode, uint16_t comboEntry, IemPixelState& state) {
    const int level = state.centre[p];
    const int start = state.out[p];
    const uint8_t k = IemCodeClass(state.codes[p]);
    // Without a direction there is no pixel to trap against, so the centre level is returned and
    // nothing in state changes.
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
    const bool locked = IemIsNeighbourObject(own) && isBlack;
    const int acrossBlack = n.Level(r.dx, r.dy, kK);
    const bool fieldC3 = IemComboFieldC(comboEntry) == 3;
    const bool fieldM3 = IemComboFieldM(comboEntry) == 3;

    bool lighter = dc < dr;
    // Equal darkness needs a tie-break when two colorants have edges facing opposite ways. C
    // yields to M, and Y yields to M or C, so with C and M opposed C takes the first branch and M
    // the second.
    if (dc == dr) {
        const uint8_t opposite = IemOppositeClass(k);
        lighter = (p == kC && IemCodeClass(state.codes[kM]) == opposite) ||
                  (p == kY && (IemCodeClass(state.codes[kM]) == opposite ||
                               IemCodeClass(state.codes[kC]) == opposite));
    }
    // Has side effects beyond its result: it marks p as trapped (1) and records the screen flag,
    // so it must run only when the trap is really applied. The min means a trap never raises a
    // level.
    auto trapTo = [&](int target) {
        if constexpr (kObject) {
            state.screen[p] = across == kObjectCodeSpecialNeighbour ||
                              across == kObjectCodeNeverCorrected;
        }
        state.marks[p] = 1;
        return std::min(target, level);
    };
    // Mode 0 flags p unconditionally. Mode 1 needs K below the limit both here and two pixels away
    // on the side opposite the edge.
    auto finalFlag = [&] {
        if (finalMode == 0) {
            state.trapFlag[p] = 1;
        } else if (finalMode == 1 && black < blackLimit && n.Level(-2 * r.dx, -2 * r.dy, kK) < blackLimit) {
            state.trapFlag[p] = 1;
        }
    };

    if (lighter) {
        const int diff = dr - dc;
        // Too large a difference is left alone: with dr = 200 the limit is 100 + 30 = 130, so dc =
        // 70 returns the incoming level while dc = 71 goes on. This exit also skips all flags.
        if (diff >= (dr >> 1) + 30) return static_cast<uint8_t>(start);
        int result = start;
        if (!locked && t1[kT1TrapLighter] >= 2) {
            const uint32_t scaled = ScaleLevelDifference(static_cast<uint32_t>(diff), 0, trapSet,
                                                         kScaleKindC) & 255u;
            result = trapTo(lr + static_cast<int>(scaled) + extra);
        }
        const bool store = !IemIsNeighbourObject(across) || acrossBlack < blackLimit;
        // A colorant with field 3 is not sent through this trap by the edge path, so its partner
        // leaves the flag and value for it here.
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

    const int result = locked ? start : trapTo(lr + extra);
    // A black neighbour of these object types ends the work with the level already settled. Unlike
    // the first branch, the final flag is skipped too.
    if (IemIsNeighbourObject(across) && acrossBlack >= blackLimit) return static_cast<uint8_t>(result);
    const int diffC = std::abs(n.Level(r.dx, r.dy, kC) - state.centre[kC]);
    const int diffM = std::abs(n.Level(r.dx, r.dy, kM) - state.centre[kM]);
    // Below 2 the table asks for values without flags: the absolute C or M difference across the
    // edge is stored, for the partner if its field is 3. Y stores nothing when neither field is 3.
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
    // This branch has dc >= dr, so the unsigned difference cannot wrap. An active set outside 1 to
    // 7 adds nothing, leaving just the extra.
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
    // Y flags one partner at most, C before M, and returns before the final flag, which is for the
    // other colorants.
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

}  // namespace tvra
