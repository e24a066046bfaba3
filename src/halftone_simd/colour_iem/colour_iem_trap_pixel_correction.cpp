// The first trapping correction of a pixel, the structure test and the
// neighbour routine it calls, read through the planar rows. The method-2
// form differs in its level correction, in the guard of the neighbour
// routine and in the K-edge mark of the kernels without object plane.
#include <algorithm>

#include "halftone/edge/colour_iem_structure_test.h"
#include "halftone/edge/colour_iem_trap_neighbour.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/tables/iem_plane_combo_tables.h"
#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/colour_iem_trap_steps.h"
#include "halftone_simd/colour_iem/planar_iem_neighbourhood.h"

namespace tvra {

namespace {

// The block arrays' plane (K, C, M, Y) of a row slot (C, M, Y, K).
constexpr int PlaneOfSlot(int slot) { return (slot + 1) & 3; }

// Roles as IemCodeAction reports them for a pattern code. Role 3 exempts a colorant from the
// field-3 level correction in SinglePlanes; roles 2 and 5 are the ones that admit K to a
// correction there.
constexpr uint8_t kRoleLine = 3;
constexpr uint8_t kRoleDarkLeft = 2;
constexpr uint8_t kRoleDarkRight = 5;
constexpr int kPairBlackLimit = 220;  // K above it lets a colour pair step
// Blend weights are 14-bit fixed point: a value times 16384, shifted right by 14, is the value
// itself, and a weight of 8192 would halve it.
constexpr int kFullWeight = 16384;

// Shared by Run and the exported structure tests. The level is looked up by row slot but the
// pattern code by block plane, hence the conversion. Storing the result in pixelFlags is left to
// the caller.
template <bool kObject>
uint8_t StructureTest(const ColorIemContext& context, int plane, int i, const CIEMService& dither) {
    const PlanarIemNeighbourhood n{context, context.blockX + i};
    const int slot = RowSlot(plane);
    return IemStructureTest<PlanarIemNeighbourhood, kObject>(n, dither.iemTable1, slot, n.Level(0, 0, slot), 1,
                                                             context.patternCodes[plane][i]);
}

// Works on a slot-ordered copy of the pixel's block state, lets IemTrapNeighbour change that copy,
// then writes back this colorant's part and the C and M differences. The new level is returned and
// not stored, so the caller must assign it.
template <bool kObject>
uint8_t NeighbourLevel(const IemCorrectionRequest& request, const ColorIemContext& context,
                       const CIEMService& dither, int i, ColorIemBlock& block) {
    const int p = request.plane;
    if (p > kY) return block.levels[kPlaneK][i];  // K is never handed over
    const PlanarIemNeighbourhood n{context, context.blockX + i};
    // The zero initialisation matters: screen and trapFlag are not loaded below, so without it
    // stray values would set bits in the block's masks.
    IemPixelState state{};
    for (int slot = 0; slot < kColorIemPlanes; ++slot) {
        const int plane = PlaneOfSlot(slot);
        state.centre[slot] = n.Level(0, 0, slot);
        state.codes[slot] = context.patternCodes[plane][i];
        state.out[slot] = block.levels[plane][i];
        state.marks[slot] = block.correctionMarks[plane][i];
    }
    state.trapValue[kC] = block.storedDeltaC[i];
    state.trapValue[kM] = block.storedDeltaM[i];
    const uint8_t* f = request.comboFields;
    // The fields keep their bit positions, so ORing them rebuilds the low byte of the combination
    // entry: 0x40, 0x20, 0x04 and 0 give 0x64. Bits of the table entry above bit 7 do not reach
    // the neighbour routine this way.
    const uint16_t entry = static_cast<uint16_t>(f[0] | f[1] | f[2] | f[3]);
    const int guard = request.kGuard == 0 ? 0 : request.kGuard == 1 ? 1 : 2;
    const uint8_t level = IemTrapNeighbour<PlanarIemNeighbourhood, kObject>(
        n, dither.iemTable1, p, request.activePlanes, request.comboMask, context.trapping & 3, guard, entry, state);
    const int plane = PlaneOfSlot(p);
    // Of the marks and screen flags just slot p is copied back; a change to another slot's entry
    // stays in the local copy.
    block.correctionMarks[plane][i] = state.marks[p];
    if (state.screen[p] != 0) block.altScreenMask[plane] |= 1u << i;
    // The masks are ORed, so a bit set by an earlier step survives. The two stored differences are
    // always written, but they were loaded from the block above, so an untouched one goes back
    // unchanged.
    block.storedDeltaMaskC |= uint32_t{state.trapFlag[kC]} << i;
    block.storedDeltaMaskM |= uint32_t{state.trapFlag[kM]} << i;
    block.storedDeltaC[i] = state.trapValue[kC];
    block.storedDeltaM[i] = state.trapValue[kM];
    return level;
}

// Handles one pixel and is then discarded. Run caches the pixel's unmodified band levels and codes
// by slot, and the correction steps compute from these while writing to the block, so one
// colorant's new level does not leak into another's blend. After Run starts, request_ points into
// this object's own arrays, so a copy of the object would still refer to the original.
template <bool kObject, bool kMethod2>
class TrapPixelCorrection {
public:
    TrapPixelCorrection(const ColorIemContext& context, const CIEMService& dither, int i, ColorIemBlock& block)
        : context_(context), dither_(dither), t1_(dither.iemTable1), i_(i), block_(block),
          n_{context, context.blockX + i}, t_(context.trapping & 3) {}

    // The order is fixed: the structure flags must exist before the correction steps, which test
    // them, and the combination entry and request must be filled before the steps that read them.
    void Run() {
        for (int slot = 0; slot < kColorIemPlanes; ++slot) {
            const int plane = PlaneOfSlot(slot);
            level_[slot] = n_.Level(0, 0, slot);
            code_[slot] = context_.patternCodes[plane][i_];
            // The active masks are kept by block plane but the request wants slot bits: a pixel
            // active in M alone (plane 2, slot 1) gives activePlanes 0b0010.
            request_.activePlanes |= static_cast<uint8_t>((block_.activeMask[plane] >> i_ & 1) << slot);
        }
        // Structure flags in the order K, C, M, Y.
        for (const int plane : {kPlaneK, kPlaneC, kPlaneM, kPlaneY}) {
            uint8_t& flag = block_.pixelFlags[plane][i_];
            // A flag that is already non-zero is kept and not tested again. With the table switch
            // at 0, or for a plane inactive at this pixel, the flag stays as it was.
            if ((block_.activeMask[plane] >> i_ & 1) != 0 && t1_[kT1VerifyEdges] != 0 && flag == 0) {
                flag = StructureTest<kObject>(context_, plane, i_, dither_);
            }
        }
        // Takes in all four planes, active or not, so a flag left by earlier work also stops the
        // pulls, the pair step and the black blend below.
        for (int slot = 0; slot < kColorIemPlanes; ++slot) anyFlag_ = anyFlag_ || Flag(slot) != 0;
        entry_ = IemPlaneComboTable1[IemPlaneComboIndex(code_[kC], code_[kM], code_[kY], code_[kK])];
        // The low byte of the entry holds a 2-bit field per slot, C at the top and K at the
        // bottom. Each is masked in place and not shifted down: 0x64 means C 1, M 2, Y 1, K 0 and
        // is stored as 0x40, 0x20, 0x04, 0.
        fields_[0] = static_cast<uint8_t>(entry_ & 0xC0);
        fields_[1] = static_cast<uint8_t>(entry_ & 0x30);
        fields_[2] = static_cast<uint8_t>(entry_ & 0x0C);
        fields_[3] = static_cast<uint8_t>(entry_ & 0x03);
        request_.comboMask = IemComboTrapSet(entry_);
        request_.kGuard = kMethod2 ? 0 : 1;
        request_.comboFields = fields_;
        request_.results = results_;
        // The K field picks the kind of edge. Value 2 changes no level here, though the mark step
        // after the switch can still apply.
        switch (IemComboFieldK(entry_)) {
            case 0: SinglePlanes(); break;
            case 1: ColourPair(); break;
            case 3: BlackEdge(); break;
            default: break;
        }
        if (IemComboTrapFlags(entry_)) BlackEdgeMark();
    }

private:
    uint8_t& Level(int slot) { return block_.levels[PlaneOfSlot(slot)][i_]; }
    uint8_t& Mark(int slot) { return block_.correctionMarks[PlaneOfSlot(slot)][i_]; }
    uint8_t Flag(int slot) const { return block_.pixelFlags[PlaneOfSlot(slot)][i_]; }
    static uint8_t Field(uint16_t entry, int slot) { return (entry >> (6 - 2 * slot)) & 3; }

    // The level correction of the slot; on success its level and mark 3.
    bool Correct(int slot) {
        // Plane and codes must be set together before the call: the plane is given as a slot
        // number, while codes points at the whole code array of the matching block plane, which
        // the routine indexes itself.
        request_.plane = static_cast<uint8_t>(slot);
        request_.codes = context_.patternCodes[PlaneOfSlot(slot)];
        bool corrected;
        if constexpr (kMethod2) {
            corrected = kObject ? SSE2ColorIemMethod2CorrectLevelEx(request_, context_, dither_, i_)
                                : SSE2ColorIemMethod2CorrectLevelNo(request_, context_, dither_, i_);
        } else {
            corrected = kObject ? SSE2ColorIemCorrectLevelEx(request_, context_, dither_, i_)
                                : SSE2ColorIemCorrectLevelNo(request_, context_, dither_, i_);
        }
        // On failure the block keeps its level and mark, whatever the routine left in results_, so
        // callers can go on to a weaker step.
        if (corrected) {
            Level(slot) = results_[slot];
            Mark(slot) = kMarkCorrected;
        }
        return corrected;
    }

    // A step of the slot towards its neighbour across the edge, by the
    // slot's shift; the mark even where the class names no neighbour.
    void Pull(int slot) {
        // The neighbour comes from the class of the slot's own code. A step of (0, 0) means the
        // class names none; then the level stays and the mark alone is set.
        const IemStep s = IemLighterStep(IemCodeClass(code_[slot]));
        if (s.dx != 0 || s.dy != 0) {
            const int l = level_[slot];
            const int towards = n_.Level(s.dx, s.dy, slot) - l;
            // The difference is divided by a power of two: level 100, neighbour 180 and shift 2
            // give 100 + (80 >> 2) = 120. A negative difference rounds down, so neighbour 95 with
            // shift 1 gives 100 - 3 = 97. The result cannot pass the neighbour, so the cast loses
            // nothing, and the mask keeps the shift below the width of int.
            Level(slot) = static_cast<uint8_t>(l + (towards >> (t1_[kT1BlendShift + slot] & 31)));
        }
        Mark(slot) = kMarkFirstCorrection;
    }

    // For entries whose K field is 0. Each of C, M and Y with a code follows its own field: 1
    // traps the light side, 2 corrects or else pulls, 3 corrects unless the role is a line. K
    // comes last, by its role.
    void SinglePlanes() {
        // The colorants whose verified edge keeps a light side at its level.
        static constexpr uint8_t kFlagPlanes[3] = {1u << kM | 1u << kK, 1u << kC | 1u << kK,
                                                   1u << kC | 1u << kM | 1u << kK};
        for (int slot = kC; slot <= kY; ++slot) {
            if (code_[slot] == 0) continue;
            switch (Field(entry_, slot)) {
                case 1: {
                    // The bits of kFlagPlanes are slot numbers, so C looks at M and K (0b1010).
                    // The colorant's own flag is left out, and Y's flag holds back neither C nor
                    // M.
                    bool held = false;
                    for (int q = 0; q < kColorIemPlanes; ++q) {
                        held = held || ((kFlagPlanes[slot] >> q & 1) != 0 && Flag(q) == 2);
                    }
                    // A held colorant is set back to its band level, discarding what the block
                    // had, and its mark is not touched. A non-zero table byte lets the trap go
                    // ahead beside verified edges.
                    if (t1_[kT1TrapBesideVerified] == 0 && held) {
                        Level(slot) = level_[slot];
                    } else {
                        request_.plane = static_cast<uint8_t>(slot);
                        request_.codes = context_.patternCodes[PlaneOfSlot(slot)];
                        Level(slot) = NeighbourLevel<kObject>(request_, context_, dither_, i_, block_);
                    }
                    break;
                }
                case 2: {
                    // C compares the band's K, M and Y the block's current K.
                    const int black = slot == kC ? level_[kK] : Level(kK);
                    // The pull is the fallback: it needs a failed correction, no structure flag on
                    // any plane, and K below the blend limit for this trapping mode.
                    if (!Correct(slot) && !anyFlag_ && black < t1_[kT1BlendBlackLimit + t_]) Pull(slot);
                    break;
                }
                case 3:
                    if (IemCodeAction(code_[slot]) != kRoleLine) Correct(slot);
                    break;
                default: break;
            }
        }
        // K's field is 0 in this branch, yet its code may still be set, so its role decides.
        // Running after the loop means the K level that M and Y compared above is not yet changed
        // by this correction.
        const uint8_t roleK = IemCodeAction(code_[kK]);
        if (code_[kK] != 0 && (roleK == kRoleDarkLeft || roleK == kRoleDarkRight)) Correct(kK);
    }

    // For entries whose K field is 1. Every coded colorant gets its correction attempt, and a
    // single success rules out the pair step. Otherwise, where K is light and nothing is flagged,
    // the lighter of two colorants may be pulled.
    void ColourPair() {
        bool corrected = false;
        for (int slot = kC; slot <= kY; ++slot) {
            if (code_[slot] != 0 && Correct(slot)) corrected = true;
        }
        if (corrected || level_[kK] <= kPairBlackLimit || anyFlag_) return;
        const bool fc = Field(entry_, kC) == 1, fm = Field(entry_, kM) == 1, fy = Field(entry_, kY) == 1;
        int first, second, pair;
        // The pair index selects the table bytes: C with M is 0, C with Y is 1, M with Y is 2. If
        // all three fields are 1, C and M are taken; with fewer than two there is no step.
        if (fc && fm) {
            first = kC, second = kM, pair = 0;
        } else if (fc && fy) {
            first = kC, second = kY, pair = 1;
        } else if (fm && fy) {
            first = kM, second = kY, pair = 2;
        } else {
            return;
        }
        const int difference = t1_[kT1PairDifference + pair];
        const int lighter = t1_[kT1PairLevel + pair];
        const int lf = level_[first];
        const int ls = level_[second];
        // Both limits must be exceeded. With difference 40 and level 150, C 120 and M 180 pass (60
        // > 40, 180 > 150) and M is pulled. Equal levels do nothing. In a pair with Y, the first
        // colorant is not pulled even when it is the lighter one.
        if (ls > lf) {
            if (ls - lf > difference && ls > lighter) Pull(second);
        } else if (lf - ls > difference && lf > lighter && second != kY) {
            Pull(first);
        }
    }

    // For entries whose K field is 3. A successful K correction takes the other colorants along;
    // otherwise a dark enough K edge is blended, C, M and Y moving towards the pixel across the
    // edge while K's level falls.
    void BlackEdge() {
        if (Correct(kK)) {
            for (int slot = kC; slot <= kY; ++slot) Correct(slot);
            // All four marks are set, including those of colorants whose own correction failed and
            // whose level is therefore unchanged.
            for (int slot = 0; slot < kColorIemPlanes; ++slot) Mark(slot) = kMarkCorrected;
            return;
        }
        const int black = level_[kK];
        if (black >= t1_[kT1BlackEdgeLimit + t_] || anyFlag_) return;
        const IemStep q = IemLighterStep(IemCodeClass(code_[kK]));
        if (q.dx == 0 && q.dy == 0) {
            Level(kK) = static_cast<uint8_t>(black);
        } else {
            // K below the weighted limit gets the full weight. Above it the weight shrinks as K
            // gets lighter: gain 100 and K 155 give 100 * 100 = 10000, about 0.61.
            const int w = black < t1_[kT1BlackEdgeWeighted + t_] ? kFullWeight
                                                                 : t1_[kT1BlackEdgeGain + t_] * (255 - black);
            for (int slot = kC; slot <= kY; ++slot) {
                const int l = level_[slot];
                const int beyond = n_.Level(q.dx, q.dy, slot);
                // At full weight the neighbour's level is copied even if it is darker, unlike in
                // the partial blend. A computed weight can land here too, as gain 128 with K 127
                // does.
                if (w == kFullWeight) {
                    Level(slot) = static_cast<uint8_t>(beyond);
                } else {
                    // A plane lighter here than beyond keeps its level; a
                    // weight past the full one stops at 255.
                    Level(slot) = static_cast<uint8_t>(beyond >= l ? std::min(255, l + (((beyond - l) * w) >> 14)) : l);
                }
            }
            // K drops by the same weight: 155 with 10000 becomes 155 - 94 = 61, and full weight
            // gives 0. A large gain can push the weight past full, so the result is held at 0 to
            // keep the cast from wrapping.
            Level(kK) = static_cast<uint8_t>(std::max(0, black - ((black * w) >> 14)));
        }
        for (int slot = 0; slot < kColorIemPlanes; ++slot) Mark(slot) = kMarkFirstCorrection;
    }

    // The pixel beside a K edge is marked in both stored-difference masks
    // unless the pixel opposite the K neighbour is light enough to block it.
    void BlackEdgeMark() {
        const IemStep r = IemAcrossStep(IemCodeClass(code_[kK]));
        const bool named = r.dx != 0 || r.dy != 0;
        bool blocked;
        // With the object plane, light K blocks just beside two object types; method 2 without it
        // lets light K alone block. Both need a named step. The remaining form marks the pixel in
        // every case, even without one.
        if constexpr (kObject) {
            if (!named) return;
            const uint8_t object = n_.ObjectCode(r.dx, r.dy);
            blocked = (object == kObjectCodeSpecialNeighbour || object == kObjectCodeSecondNeighbour) &&
                      n_.Level(r.dx, r.dy, kK) >= t1_[kT1BlackThreshold + t_];
        } else if constexpr (kMethod2) {
            if (!named) return;
            blocked = n_.Level(r.dx, r.dy, kK) >= t1_[kT1BlackThreshold + t_];
        } else {
            blocked = false;
        }
        if (blocked) return;
        block_.storedDeltaMaskC |= 1u << i_;
        block_.storedDeltaMaskM |= 1u << i_;
    }

    const ColorIemContext& context_;
    const CIEMService& dither_;
    const uint8_t* t1_;
    int i_;
    ColorIemBlock& block_;
    PlanarIemNeighbourhood n_;
    // Trapping mode 0 to 3, added to a table-1 base offset to pick the limit or gain for that
    // mode.
    int t_;
    int level_[kColorIemPlanes] = {};  // band levels, by slot
    uint8_t code_[kColorIemPlanes] = {};
    bool anyFlag_ = false;
    uint16_t entry_ = 0;
    // The request's comboFields and results point at these two arrays, so they must live as long
    // as the request is in use.
    uint8_t fields_[4] = {};
    uint8_t results_[4] = {};
    IemCorrectionRequest request_;
};

}  // namespace

uint8_t SSE2ColorIemStructureTestEx(const ColorIemContext& context, int plane, int i, const CIEMService& dither) {
    return StructureTest<true>(context, plane, i, dither);
}
uint8_t SSE2ColorIemStructureTestNo(const ColorIemContext& context, int plane, int i, const CIEMService& dither) {
    return StructureTest<false>(context, plane, i, dither);
}

// These wrappers let a caller supply its own request. A kGuard other than 0 or 1 is passed on as
// 2, and a plane past Y returns the block's K level with nothing written.
uint8_t SSE2ColorIemNeighbourLevelEx(const IemCorrectionRequest& request, const ColorIemContext& context,
                                     const CIEMService& dither, int i, ColorIemBlock& block) {
    return NeighbourLevel<true>(request, context, dither, i, block);
}
uint8_t SSE2ColorIemNeighbourLevelNo(const IemCorrectionRequest& request, const ColorIemContext& context,
                                     const CIEMService& dither, int i, ColorIemBlock& block) {
    return NeighbourLevel<false>(request, context, dither, i, block);
}

// A fresh object per call means that nothing but the block carries over from one pixel to the
// next.
int SSE2ColorIemCorrectPixelEx(const ColorIemContext& context, const CIEMService& dither, int i,
                               ColorIemBlock& block) {
    TrapPixelCorrection<true, false>(context, dither, i, block).Run();
    return 1;
}
int SSE2ColorIemCorrectPixelNo(const ColorIemContext& context, const CIEMService& dither, int i,
                               ColorIemBlock& block) {
    TrapPixelCorrection<false, false>(context, dither, i, block).Run();
    return 1;
}
int SSE2ColorIemMethod2CorrectPixelAEx(const ColorIemContext& context, const CIEMService& dither, int i,
                                       ColorIemBlock& block) {
    TrapPixelCorrection<true, true>(context, dither, i, block).Run();
    return 1;
}
int SSE2ColorIemMethod2CorrectPixelANo(const ColorIemContext& context, const CIEMService& dither, int i,
                                       ColorIemBlock& block) {
    TrapPixelCorrection<false, true>(context, dither, i, block).Run();
    return 1;
}

}  // namespace tvra
