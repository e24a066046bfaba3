/*
 * Traps, corrects or blends one pixel, depending on whether its distance-1 pattern codes show an
 * edge. With an edge, a combination table looked up from the four codes selects the action for
 * each colorant; K's field is examined first and can hand the whole pixel to the pair rule or the
 * black-edge rule. Without one, the trapping worker searches at distance 2 and the maximum worker
 * at distance 2 and then 3, while the double worker does nothing. Decisions read the centre levels
 * and results go to the out levels, so one colorant's result does not disturb the next. Codes,
 * centre and out levels must be filled in beforehand.
 */
#include "halftone/edge/colour_iem_trap_workers.h"

#include <algorithm>

#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_steps.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/tables/iem_pattern_tables.h"
#include "halftone/tables/iem_plane_combo_tables.h"
#include "halftone/edge/level_difference.h"

namespace tvra {

// Each of the four neighbours at the distance adds a contribution chosen by its level difference,
// and the sum indexes the pattern code table. Certain sums are first replaced by the diagonal
// pattern if the whole side agrees.
uint8_t IemDistanceCode(const IemNeighbourhood& n, const ColourIemTables& tables,
                        const IemPixelState& state, int p, int distance) {
    const int c = state.centre[p];
    const int t = tables.t1[kT1DifferenceThreshold];
    const int d = distance;
    int idx = IemDifferenceClassTable(n.Level(-d, 0, p) - c)[kIemLeft] +
              IemDifferenceClassTable(n.Level(d, 0, p) - c)[kIemRight] +
              IemDifferenceClassTable(n.Level(0, d, p) - c)[kIemBelow] +
              IemDifferenceClassTable(n.Level(0, -d, p) - c)[kIemAbove];
    // One-sided patterns whose side continues lighter become diagonal ones.
    // side: the column (dx) or line (dy) of the lighter side.
    auto sideLighter = [&](bool column, int side) {
        // The two forms differ in reach and at equality. With t = 20 and c = 100, a sample of 120
        // fails at distance 2, where the rise must stay below t, but passes at distance 3, where
        // it may equal t.
        if (d == 2) {
            for (int along : {-1, 1}) {
                const int level = column ? n.Level(side, along, p) : n.Level(along, side, p);
                if (!(level - c < t)) return false;
            }
            return true;
        }
        for (int along : {-2, -1, 1, 2}) {
            const int level = column ? n.Level(side, along, p) : n.Level(along, side, p);
            if (!(level - c <= t)) return false;
        }
        return true;
    };
    bool fix = false;
    // Each pair of sums stands for one side to examine: left, right, below and above in this
    // order. All other sums keep their pattern.
    if (idx == 13 || idx == 9) {
        fix = sideLighter(true, -d);
    } else if (idx == 31 || idx == 27) {
        fix = sideLighter(true, d);
    } else if (idx == 37 || idx == 1) {
        fix = sideLighter(false, d);
    } else if (idx == 39 || idx == 3) {
        fix = sideLighter(false, -d);
    }
    if (fix) idx = kIemDiagonalPattern;
    return IemPatternCodeTable[idx];
}

namespace {

bool IsNeighbourObject(uint8_t code) {
    return code == kObjectCodeSpecialNeighbour || code == kObjectCodeSecondNeighbour;
}

// In the edge path a field of 1 asks for a trap, 2 for correction with blending as fallback, and 3
// for correction alone. Any p other than C, M or Y reads the K field.
uint8_t Field(uint16_t entry, int p) {
    switch (p) {
        case kC: return IemComboFieldC(entry);
        case kM: return IemComboFieldM(entry);
        case kY: return IemComboFieldY(entry);
        default: return IemComboFieldK(entry);
    }
}

// Lives for one pixel and keeps references to its inputs, so it must not outlive them. K, its
// limit and the pixel's darkness are taken once from the centre, so later writes to the out levels
// cannot change a decision.
template <bool kObject, IemTrapWorker kWorker>
class TrapWorker {
public:
    static constexpr bool kWide = kWorker == IemTrapWorker::kMax;
    // Mode 0 lets the maximum worker set the final trap flag unconditionally; the other workers
    // use mode 1, which withholds it near black.
    static constexpr int kFinalMode = kWorker == IemTrapWorker::kMax ? 0 : 1;

    TrapWorker(const IemNeighbourhood& n, const ColourIemTables& tables, int trapping, int e,
               IemPixelState& state)
        : n_(n), tables_(tables), t1_(tables.t1), trapping_(trapping), e_(e), s_(state),
          black_(state.centre[kK]), blackLimit_(tables.t1[kT1BlackThreshold + trapping]),
          dc_(n.Darkness(0, 0)) {}

    void Run() {
        const bool anyCode = (s_.codes[kC] | s_.codes[kM] | s_.codes[kY] | s_.codes[kK]) != 0;
        if (anyCode) {
            EdgePath();
        } else if constexpr (kWorker == IemTrapWorker::kTrap) {
            TrappingPath();
        } else if constexpr (kWorker == IemTrapWorker::kMax) {
            MaximumTrappingPath();
        }
    }

private:
    // The corrected level arrives in a scratch array and only entry p is copied, so a refusal
    // leaves out and marks untouched and the caller can fall back to a blend. It needs activeSet_,
    // so it may run only after the edge path has set it.
    bool Correct(int p) {
        uint8_t result[4] = {0, 0, 0, 0};
        if (!ColorIemCorrectLevel<kObject, kWide>(n_, tables_, s_.centre, p, s_.codes[p], result,
                                                  activeSet_, e_)) {
            return false;
        }
        s_.out[p] = result[p];
        s_.marks[p] = 3;
        return true;
    }

    // Blends colorant p towards the pixel on the lighter side of its edge.
    void Blend(int p) {
        const IemStep step = IemLighterStep(IemCodeClass(s_.codes[p]));
        if (step.dx != 0 || step.dy != 0) {
            const int level = s_.centre[p];
            const int towards = n_.Level(step.dx, step.dy, p) - level;
            // The shift sets the share of the difference taken: level 100 beside 160 with shift 1
            // gives 130, beside 40 it gives 70. Masking with 31 keeps the shift count valid for an
            // int.
            s_.out[p] = static_cast<uint8_t>(level + (towards >> (t1_[kT1BlendShift + p] & 31)));
        }
        // The mark is set even when the code has no direction and the level stayed as it was.
        s_.marks[p] = 2;
    }

    void EdgePath() {
        for (int p = 0; p < 4; ++p) {
            if (!IemMarkEdgeColorant(n_, p, s_)) continue;
            // A colorant already flagged while being marked keeps that flag; verification fills in
            // just the unflagged ones.
            if (t1_[kT1VerifyEdges] != 0 && s_.flags[p] == 0) {
                s_.flags[p] = ColorIemVerifyEdge<kObject>(n_, tables_, p, s_.centre, 1, s_.codes);
            }
        }
        // Must follow the loop, which marks the active colorants; the corrections and traps below
        // depend on this set.
        activeSet_ = ActiveSet(s_);
        const bool anyFlag = (s_.flags[kC] | s_.flags[kM] | s_.flags[kY] | s_.flags[kK]) != 0;
        const uint16_t entry = IemPlaneComboTable1[IemPlaneComboIndex(s_.codes[kC], s_.codes[kM],
                                                                      s_.codes[kY], s_.codes[kK])];
        const uint8_t trapSet = IemComboTrapSet(entry);
        switch (IemComboFieldK(entry)) {
            case 0:
                for (int p = kC; p <= kY; ++p) {
                    switch (Field(entry, p)) {
                        case 1: {
                            // Colorants whose verified edge (flag 2) keeps p
                            // from trapping unless the table allows it.
                            static constexpr uint8_t kBlockers[3] = {0b1010, 0b1001, 0b1011};
                            bool blocked = false;
                            // Bit q of the mask names a blocker: C is held back by M and K, M by C
                            // and K, and Y by C, M and K. Yellow therefore blocks nobody. A
                            // non-zero table byte skips the loop and nothing is blocked.
                            for (int q = 0; q < 4 && t1_[kT1TrapBesideVerified] == 0; ++q) {
                                blocked = blocked || ((kBlockers[p] >> q & 1) && s_.flags[q] == 2);
                            }
                            s_.out[p] = blocked ? s_.centre[p]
                                                : ColorIemTrapNeighbour<kObject>(
                                                      n_, tables_, p, activeSet_, trapSet, trapping_,
                                                      kFinalMode, entry, s_);
                            break;
                        }
                        case 2:
                            // The order matters: blending is the fallback when correction
                            // declines, and then only if no colorant is flagged and K is below its
                            // limit.
                            if (!Correct(p) && !anyFlag && black_ < t1_[kT1BlendBlackLimit + trapping_]) {
                                Blend(p);
                            }
                            break;
                        case 3:
                            if (IemCodeAction(s_.codes[p]) != 3) Correct(p);
                            break;
                        default:
                            break;
                    }
                }
                // With a K field of 0, K is neither trapped nor blended, just corrected for these
                // two actions.
                if (IemCodeAction(s_.codes[kK]) == 2 || IemCodeAction(s_.codes[kK]) == 5) Correct(kK);
                break;
            case 1:
                PairRule(entry, anyFlag);
                break;
            case 3:
                BlackEdge(anyFlag);
                break;
            default:
                break;
        }
        if (IemComboTrapFlags(entry)) TrapFlagsFromBlack();
    }

    void PairRule(uint16_t entry, bool anyFlag) {
        // All three corrections run before the test, so that a success in one does not keep the
        // others from being tried.
        const bool c = Correct(kC);
        const bool m = Correct(kM);
        const bool y = Correct(kY);
        // The blend needs K of at least 221, no flagged colorant and no correction made above.
        if (y || c || m || black_ <= 220 || anyFlag) return;
        const uint8_t fc = IemComboFieldC(entry), fm = IemComboFieldM(entry),
                      fy = IemComboFieldY(entry);
        int a, b, td, tl;
        if (fc == 1 && fm == 1) {
            a = kC, b = kM, td = t1_[kT1PairDifference], tl = t1_[kT1PairLevel];
        } else if (fc == 1 && fy == 1) {
            a = kC, b = kY, td = t1_[kT1PairDifference + 1], tl = t1_[kT1PairLevel + 1];
        } else if (fm == 1 && fy == 1) {
            a = kM, b = kY, td = t1_[kT1PairDifference + 2], tl = t1_[kT1PairLevel + 2];
        } else {
            return;
        }
        const int la = s_.centre[a];
        const int lb = s_.centre[b];
        // The colorant with the higher level is blended if both its lead and its level exceed the
        // limits. With C 90, M 150, difference limit 40 and level limit 100, the lead of 60 is
        // enough and M is blended. If C or M leads over Y, nothing happens.
        if (lb > la) {
            if (lb - la > td && lb > tl) Blend(b);
        } else if (la - lb > td && la > tl && b != kY) {
            Blend(a);
        }
    }

    void BlackEdge(bool anyFlag) {
        if (Correct(kK)) {
            Correct(kC);
            Correct(kM);
            Correct(kY);
            // Once K is corrected all four marks become 3, including those of colorants whose own
            // correction declined.
            for (uint8_t& mark : s_.marks) mark = 3;
            return;
        }
        if (black_ >= t1_[kT1BlackEdgeLimit + trapping_] || anyFlag) return;
        const IemStep step = IemLighterStep(IemCodeClass(s_.codes[kK]));
        if (step.dx != 0 || step.dy != 0) {
            int32_t w;
            if (black_ >= t1_[kT1BlackEdgeWeighted + trapping_]) {
                // The weight is a fraction of 16384. K = 200 with gain 128 gives 55 * 128 = 7040,
                // so a level of 100 beside 180 moves by 34 to 134, and K drops by 85 to 115.
                w = (255 - black_) * t1_[kT1BlackEdgeGain + trapping_];
                for (int p = kC; p <= kY; ++p) {
                    const int level = s_.centre[p];
                    const int moved =
                        level + (((n_.Level(step.dx, step.dy, p) - level) * w) >> 14);
                    // The weight can exceed 16384, so the move may overshoot; the clamp also keeps
                    // a lower neighbour from pulling the level down.
                    s_.out[p] = static_cast<uint8_t>(std::clamp(moved, level, 255));
                }
            } else {
                // The full weight makes the K formula below subtract all of K, leaving 0, while C,
                // M and Y take the neighbour's level where it is higher.
                w = 16384;
                for (int p = kC; p <= kY; ++p) {
                    s_.out[p] = std::max(s_.centre[p], n_.Level(step.dx, step.dy, p));
                }
            }
            s_.out[kK] = static_cast<uint8_t>(std::max(0, black_ - ((black_ * w) >> 14)));
        }
        for (uint8_t& mark : s_.marks) mark = 2;
    }

    void TrapFlagsFromBlack() {
        if constexpr (kObject) {
            const IemStep r = IemAcrossStep(IemCodeClass(s_.codes[kK]));
            // With an object plane, a K code without a direction sets no flags, as there is no
            // neighbour to check. Without one, both flags are set regardless.
            if (r.dx == 0 && r.dy == 0) return;
            if (IsNeighbourObject(n_.ObjectCode(r.dx, r.dy)) &&
                n_.Level(r.dx, r.dy, kK) >= blackLimit_) {
                return;
            }
        }
        s_.trapFlag[kC] = 1;
        s_.trapFlag[kM] = 1;
    }

    // Traps colorant p towards the darker pixel at the distance of its code.
    void TrapAt(int p, const uint8_t* codes, int distance, uint8_t trapSet, int extra) {
        const IemStep across = IemAcrossStep(IemCodeClass(codes[p]));
        if (across.dx == 0 && across.dy == 0) return;
        const IemStep r{across.dx * distance, across.dy * distance};
        const int dr = n_.Darkness(r.dx, r.dy);
        const int lr = n_.Level(r.dx, r.dy, p);
        const int level = s_.centre[p];
        // A tie counts as the scaled case with a difference of 0. For larger ones, dr = 100 gives
        // a limit of 80, so dc = 20 is left alone and dc = 21 is trapped; up to dr = 58 the limit
        // cannot be reached.
        if (dc_ <= dr) {
            const int diff = dr - dc_;
            if (diff >= (dr >> 1) + 30) return;
            // The scaling kind follows the colorant here, whereas the distance-1 trap uses the
            // kind of C throughout.
            const uint32_t scaled = ScaleLevelDifference(static_cast<uint32_t>(diff), 0, trapSet,
                                                         static_cast<uint8_t>(p)) & 255u;
            s_.out[p] = static_cast<uint8_t>(std::min(lr + static_cast<int>(scaled) + extra, level));
        } else {
            s_.out[p] = static_cast<uint8_t>(std::min(lr + extra, level));
        }
        // Screen flag and mark come after the early exits, so they are set just for a colorant
        // that was really trapped.
        if constexpr (kObject) {
            const uint8_t object = n_.ObjectCode(r.dx, r.dy);
            s_.screen[p] = object == kObjectCodeSpecialNeighbour || object == kObjectCodeNeverCorrected;
        }
        s_.marks[p] = 1;
    }

    // The distance codes of K and, where K has an edge there, of C, M, Y.
    bool DistanceCodes(uint8_t* codes, int distance, bool all) {
        // K is coded first because its action decides whether the others are worth coding. If not,
        // the C, M and Y entries keep what the state held, and the return value reads them as
        // well.
        codes[kK] = IemDistanceCode(n_, tables_, s_, kK, distance);
        const uint8_t action = IemCodeAction(codes[kK]);
        if (all || action == 1 || action == 2 || action == 5 || action == 7) {
            for (int p = kC; p <= kY; ++p) codes[p] = IemDistanceCode(n_, tables_, s_, p, distance);
        }
        return (codes[kC] | codes[kM] | codes[kY] | codes[kK]) != 0;
    }

    void TrapAll(const uint8_t* codes, int distance, bool blackExtra) {
        const uint16_t entry =
            IemPlaneComboTable2[IemPlaneComboIndex(codes[kC], codes[kM], codes[kY], codes[kK])];
        // Any K field other than 0 rules out trapping the pixel at this distance.
        if (IemComboFieldK(entry) != 0) return;
        if constexpr (kObject) {
            // Only the maximum worker's distance-2 call can arrive with K at or above the limit,
            // since the other callers return first. These object types are then left untouched.
            if (blackExtra && IsNeighbourObject(n_.ObjectCode(0, 0)) && black_ >= blackLimit_) return;
        }
        const uint8_t trapSet = IemComboTrapSet(entry);
        for (int p = kC; p <= kY; ++p) {
            if (Field(entry, p) != 1) continue;
            const int extra = blackExtra && black_ >= blackLimit_ ? t1_[kT1FarTrapExtra + p] : 0;
            TrapAt(p, codes, distance, trapSet, extra);
        }
    }

    // No edge marking or verification runs on a pixel without codes, so a flag of 1 seen here was
    // set before the worker started. It stops both far searches.
    bool AnyFlagOne() const {
        return s_.flags[kC] == 1 || s_.flags[kM] == 1 || s_.flags[kY] == 1 || s_.flags[kK] == 1;
    }

    void TrappingPath() {
        if (AnyFlagOne() || black_ >= blackLimit_) return;
        if (!DistanceCodes(s_.codes2, 2, false)) return;
        TrapAll(s_.codes2, 2, false);
    }

    void MaximumTrappingPath() {
        if (AnyFlagOne()) return;
        // Distance 2 is tried even for black pixels. Any code found there ends the search, also
        // when no colorant is then trapped, so distance 3 is reached only if all four codes are 0.
        if (DistanceCodes(s_.codes2, 2, true)) {
            TrapAll(s_.codes2, 2, true);
            return;
        }
        if (black_ >= blackLimit_) return;
        if (!DistanceCodes(s_.codes3, 3, false)) return;
        TrapAll(s_.codes3, 3, false);
    }

    const IemNeighbourhood& n_;
    const ColourIemTables& tables_;
    const uint8_t* t1_;
    int trapping_;
    int e_;
    IemPixelState& s_;
    int black_;
    int blackLimit_;
    int dc_;
    // Stays 0 on the far-search paths, which do not read it.
    uint8_t activeSet_ = 0;
};

}  // namespace

// The result is 1 whatever was done; what happened to a colorant is seen in its mark: 1 trapped, 2
// blended, 3 corrected. Out levels no step writes keep their incoming value.
template <bool kObject, IemTrapWorker kWorker>
int ColorIemTrapPixel(const IemNeighbourhood& n, const ColourIemTables& tables, int trapping, int e,
                      IemPixelState& state) {
    TrapWorker<kObject, kWorker> worker(n, tables, trapping, e, state);
    worker.Run();
    return 1;
}

// The template body is confined to this source file, so other units can link only to the
// combinations instantiated here. A new worker kind needs both object variants added.
template int ColorIemTrapPixel<true, IemTrapWorker::kTrap>(const IemNeighbourhood&,
                                                           const ColourIemTables&, int, int,
                                                           IemPixelState&);
template int ColorIemTrapPixel<false, IemTrapWorker::kTrap>(const IemNeighbourhood&,
                                                            const ColourIemTables&, int, int,
                                                            IemPixelState&);
template int ColorIemTrapPixel<true, IemTrapWorker::kMax>(const IemNeighbourhood&,
                                                          const ColourIemTables&, int, int,
                                                          IemPixelState&);
template int ColorIemTrapPixel<false, IemTrapWorker::kMax>(const IemNeighbourhood&,
                                                           const ColourIemTables&, int, int,
                                                           IemPixelState&);
template int ColorIemTrapPixel<true, IemTrapWorker::kDouble>(const IemNeighbourhood&,
                                                             const ColourIemTables&, int, int,
                                                             IemPixelState&);
template int ColorIemTrapPixel<false, IemTrapWorker::kDouble>(const IemNeighbourhood&,
                                                              const ColourIemTables&, int, int,
                                                              IemPixelState&);

}  // namespace tvra
