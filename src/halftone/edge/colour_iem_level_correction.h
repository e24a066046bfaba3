// The level correction of one colorant of an edge pixel, written once over
// how its levels, darkness and object codes are read: the scalar kernels
// read a chunky neighbourhood, the SSE2 kernels the planar rows of their
// line context. A Neighbourhood offers Level(dx, dy, p) with p counting
// C 0, M 1, Y 2, K 3, Darkness(dx, dy) and ObjectCode(dx, dy).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_records.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/level_difference.h"
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra {

inline bool IsEdgeClass(uint8_t k) { return k >= kIemClassLeft && k <= kIemClassBelow; }
inline bool IsCornerClass(uint8_t k) { return k >= kIemClassRightBelow && k <= kIemClassRightAbove; }

// Which gaps the correction recognises: one pixel wide, or also two pixels
// wide straight on and slanted. The slanted gap of an edge above or below
// weighs its likeness by the far pixel (kWide) or by the pixel beside the
// near one (kWideNearSlant).
enum class IemGapRules { kNarrow, kWide, kWideNearSlant };

// The level correction of one colorant, with the tests of its neighbours.
template <typename Neighbourhood, bool kObject, IemGapRules kRules>
class ColorIemLevelCorrection {
    static constexpr bool kWide = kRules != IemGapRules::kNarrow;

public:
    ColorIemLevelCorrection(const Neighbourhood& n, const ColourIemTables& tables, int p, uint8_t level,
                    uint8_t planeSet, int e, uint8_t* result)
        : n_(n), t1_(tables.t1), p_(p), level_(level), planeSet_(planeSet), e_(e),
          result_(result), dc_(n.Darkness(0, 0)) {}

    int Run(uint8_t code) {
        result_[p_] = n_.Level(0, 0, p_);
        const uint8_t own = ObjectCodeAt<kObject>(n_, 0, 0);
        if (own == kObjectCodeNeverCorrected || own == kObjectCodeSpecialNeighbour ||
            own == kObjectCodeSecondNeighbour || own == kObjectCodeNeverCorrected2) {
            return 0;
        }
        if (dc_ < t1_[kT1MinimumDarkness + e_]) return 0;
        if (own == kObjectCodeOptional && t1_[kT1KeepOptional] == 1) return 0;
        const uint8_t k = IemCodeClass(code);
        bit_ = IsEdgeClass(k) || IsCornerClass(k) ? IemClassBit(k) : 0;
        if (IsEdgeClass(k)) return EdgeClass(k, IemLighterStep(k));
        if (IsCornerClass(k)) return CornerClass(IemLighterStep(k), IemVerticalStep(k));
        return 0;
    }

private:
    int P(IemStep s, int times) const { return n_.Level(s.dx * times, s.dy * times, p_); }
    int At(int dx, int dy) const { return n_.Level(dx, dy, p_); }

    bool Candidate(IemStep s, int dn) const {
        return dc_ > dn && dn < t1_[kT1LighterDarknessLimit + e_] &&
               std::abs(P(s, -2) - level_) < t1_[kT1OppositeSimilarity];
    }
    bool Gap(IemStep s) const {
        const int near = P(s, 1);
        const int far = P(s, 2);
        return std::abs(far - level_) < t1_[kT1FarSimilarity] && near > far &&
               near - far > t1_[kT1DifferenceThreshold];
    }
    // A light gap two pixels wide straight on.
    bool WideGap(IemStep s) const {
        const int far = P(s, 3);
        return std::abs(far - level_) < t1_[kT1FarSimilarity] && P(s, 2) == P(s, 1) && P(s, 2) > far &&
               P(s, 2) - far > t1_[kT1DifferenceThreshold];
    }

    // The scaled darkness difference that a correction with factor f adds.
    uint32_t Scaled(int dn, uint8_t f) const {
        const uint32_t limit = static_cast<uint32_t>(t1_[kT1LighterDarknessLimit + e_] - dn);
        const uint32_t delta =
            static_cast<uint16_t>((limit * f * static_cast<uint32_t>(dc_ - dn)) >> 14);
        const uint32_t base = static_cast<uint32_t>(dc_) - delta;
        return static_cast<uint16_t>(
            ScaleLevelDifference(static_cast<uint32_t>(dc_), base, planeSet_, static_cast<uint8_t>(p_)));
    }
    void Apply(int32_t g) {
        if (g < 0) {
            result_[p_] = level_;
        } else {
            result_[p_] = static_cast<uint8_t>(std::min(255, level_ + g));
        }
    }
    // Next to a special object: no far pixel.
    void ObjectForm(int dn, uint8_t f) {
        const uint32_t product = uint32_t{t1_[kT1FarSimilarity]} * t1_[kT1Gain] * Scaled(dn, f);
        Apply(static_cast<int32_t>(product) >> 14);
    }
    void GapForm(int dn, uint8_t f, int farLevel) {
        const uint32_t likeness = static_cast<uint32_t>(t1_[kT1FarSimilarity] - std::abs(farLevel - level_));
        const uint32_t product = likeness * Scaled(dn, f) * t1_[kT1Gain];
        Apply(static_cast<int32_t>(product) >> 14);
    }

    int EdgeClass(uint8_t k, IemStep s) {
        const int dn = n_.Darkness(s.dx, s.dy);
        if (!Candidate(s, dn)) return 0;
        const uint8_t neighbour = ObjectCodeAt<kObject>(n_, s.dx, s.dy);
        if (neighbour == kObjectCodeSpecialNeighbour) {
            if (t1_[kT1SpecialNeighbourClasses] & bit_) ObjectForm(dn, t1_[kT1SpecialNeighbourFactor + e_]);
            return 1;
        }
        if (neighbour == kObjectCodeSecondNeighbour) {
            if (t1_[kT1SecondNeighbourClasses] & bit_) ObjectForm(dn, t1_[kT1SecondNeighbourFactor + e_]);
            return 1;
        }
        if (Gap(s)) {
            if (t1_[kT1GapClasses] & bit_) GapForm(dn, t1_[kT1GapFactor + e_], P(s, 2));
            return 1;
        }
        if constexpr (kWide) {
            int farLevel = -1;
            if (WideGap(s)) {
                farLevel = P(s, 3);
            } else if (P(s, 2) == P(s, 1)) {
                for (const auto& [q, f] : SlantedPairs(k)) {
                    const int lq = At(q.dx, q.dy);
                    const int lf = At(f.dx, f.dy);
                    if (std::abs(lq - level_) < t1_[kT1OppositeSimilarity] &&
                        std::abs(lq - lf) < t1_[kT1FarSimilarity] &&
                        P(s, 2) - lf > t1_[kT1DifferenceThreshold]) {
                        const bool vertical = k == kIemClassAbove || k == kIemClassBelow;
                        farLevel = kRules == IemGapRules::kWideNearSlant && vertical ? lq : lf;
                        break;
                    }
                }
            }
            if (farLevel >= 0) {
                if (t1_[kT1WideGapClasses] & bit_) GapForm(dn, t1_[kT1WideGapFactor + e_], farLevel);
                return 1;
            }
        }
        return 0;
    }

    // The slanted gaps A and B of the wide form: {Q, F} each.
    static std::array<std::pair<IemStep, IemStep>, 2> SlantedPairs(uint8_t k) {
        switch (k) {
            case kIemClassLeft: return {{{{-1, -1}, {-3, 1}}, {{-1, 1}, {-3, -1}}}};
            case kIemClassRight: return {{{{1, -1}, {3, 1}}, {{1, 1}, {3, -1}}}};
            case kIemClassAbove: return {{{{1, -1}, {-1, -3}}, {{-1, -1}, {1, -3}}}};
            default: return {{{{1, 1}, {-1, 3}}, {{-1, 1}, {1, 3}}}};
        }
    }

    // One direction of a corner: 1 or 0 when it decides, -1 when the next
    // direction is to be tried.
    int CornerDirection(IemStep s, IemStep other, bool last) {
        const int dn = n_.Darkness(s.dx, s.dy);
        const uint8_t neighbour = ObjectCodeAt<kObject>(n_, s.dx, s.dy);
        if (neighbour == kObjectCodeSpecialNeighbour) {
            if (!Candidate(s, dn)) return 0;
            if (t1_[kT1SpecialNeighbourClasses] & bit_) {
                ObjectForm(dn, t1_[kT1SpecialNeighbourCornerFactor + e_]);
            }
            return 1;
        }
        if (neighbour == kObjectCodeSecondNeighbour) {
            if (!Candidate(s, dn)) return 0;
            if (t1_[kT1SecondNeighbourClasses] & bit_) {
                ObjectForm(dn, t1_[kT1SecondNeighbourCornerFactor + e_]);
            }
            return 1;
        }
        if (Gap(s)) {
            if (!Candidate(s, dn)) return 0;
            if (t1_[kT1GapClasses] & bit_) GapForm(dn, t1_[kT1GapCornerFactor + e_], P(s, 2));
            return 1;
        }
        if constexpr (kWide) {
            // The horizontal direction tries it only for a darker pixel.
            const bool tried = last || dc_ > dn;
            const int beside = At(3 * s.dx + other.dx, 3 * s.dy + other.dy);
            if (tried && WideGap(s) && std::abs(beside - level_) < t1_[kT1FarSimilarity]) {
                if (!Candidate(s, dn)) return 0;
                if (t1_[kT1WideGapClasses] & bit_) GapForm(dn, t1_[kT1WideGapCornerFactor + e_], P(s, 3));
                return 1;
            }
        }
        return last ? 0 : -1;
    }

    int CornerClass(IemStep horizontal, IemStep vertical) {
        const int first = CornerDirection(horizontal, vertical, false);
        if (first >= 0) return first;
        return CornerDirection(vertical, horizontal, true);
    }

    const Neighbourhood& n_;
    const uint8_t* t1_;
    int p_;
    int level_;
    uint8_t planeSet_;
    int e_;
    uint8_t* result_;
    int dc_;
    uint8_t bit_ = 0;
};

}  // namespace tvra
