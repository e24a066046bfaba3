/*
 * Works out, for one pixel at a time, how an edge changes its levels and which dot levels it gets.
 * Most steps meet in IemPixelState: pattern codes choose the active colorants, flags and marks
 * keep later steps off a colorant, and out collects the new levels. Codes must therefore exist
 * before correction, and correction must run before darkening if its marks are to protect the
 * corrected levels. Neighbours are read from the input lines, so a changed pixel does not
 * influence the next one. The dot levels come last in this chain, since they measure edges from
 * out.
 */
#include "halftone/edge/colour_iem_steps.h"

#include <algorithm>
#include <cstdlib>

#include "halftone/edge/colour_iem_edge.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra {

// Needs state.centre filled. Flags are only ever set here, not cleared, so the caller has to reset
// them for a new pixel.
int ColorIemPatternCodes(const IemNeighbourhood& n, const ColourIemTables& tables,
                         IemPixelState& state) {
    const int t = tables.t1[kT1DifferenceThreshold];
    const uint8_t* left = n.Pixel(-1, 0);
    const uint8_t* right = n.Pixel(1, 0);
    const uint8_t* below = n.Pixel(0, 1);
    const uint8_t* above = n.Pixel(0, -1);
    const uint8_t* upperLeft = n.Pixel(-1, -1);
    const uint8_t* lowerRight = n.Pixel(1, 1);
    const uint8_t* lowerLeft = n.Pixel(-1, 1);
    const uint8_t* upperRight = n.Pixel(1, -1);
    for (int p = 0; p < 4; ++p) {
        const int c = state.centre[p];
        // 255 means no ink, so a positive difference is a lighter neighbour. The contributions of
        // the four sides add up to one index into the pattern tables.
        int idx = IemDifferenceClassTable(left[p] - c)[kIemLeft] +
                  IemDifferenceClassTable(right[p] - c)[kIemRight] +
                  IemDifferenceClassTable(below[p] - c)[kIemBelow] +
                  IemDifferenceClassTable(above[p] - c)[kIemAbove];
        const int k = IemPatternClassTable[idx];
        if (k != 0) {
            // A bit is set where the diagonal neighbour is not lighter by more than t. If only the
            // upper left and lower right qualify, the value is 8 + 4 = 12; 15 means that no
            // diagonal stands out.
            const int diagonals = 8 * (upperLeft[p] - c <= t) + 4 * (lowerRight[p] - c <= t) +
                                  2 * (lowerLeft[p] - c <= t) + (upperRight[p] - c <= t);
            if (diagonals == 15) {
                idx = kIemFlatPattern;
                // The test k <= 4 also guards the index k - 1 into the diagonal tables.
                state.flags[p] = 1;
            } else if (k <= 4 && IemDiagonalTables[k - 1][diagonals] != 0) {
                idx = kIemDiagonalPattern;
            }
        }
        state.codes[p] = IemPatternCodeTable[idx];
    }
    return 1;
}

// Takes the smaller of two spreads: the straight neighbours about their mean, and the diagonals
// and centre about means of the others. A dot of level 0 with all four straight neighbours at 200
// gives s1 = 0 and so activity 0, whatever the diagonals hold. Avg rounds up at each nesting, so
// regrouping the terms can change the result.
int IemActivity(const IemNeighbourhood& n, int p) {
    const int u = n.Level(0, -1, p), d = n.Level(0, 1, p);
    const int l = n.Level(-1, 0, p), r = n.Level(1, 0, p);
    const int m4 = Avg(Avg(u, d), Avg(r, l));
    const int s1 = std::abs(u - m4) + std::abs(d - m4) + std::abs(r - m4) + std::abs(l - m4);
    const int c0 = n.Level(0, 0, p);
    const int ul = n.Level(-1, -1, p), ur = n.Level(1, -1, p);
    const int dl = n.Level(-1, 1, p), dr = n.Level(1, 1, p);
    const int hu = Avg(ur, ul);
    const int hd = Avg(dr, dl);
    const int s2 = std::abs(ur - Avg(Avg(c0, ul), hd)) + std::abs(dl - Avg(Avg(c0, dr), hu)) +
                   std::abs(dr - Avg(Avg(c0, dl), hu)) + std::abs(ul - Avg(Avg(c0, ur), hd)) +
                   std::abs(c0 - Avg(hu, hd));
    return std::min(s1, s2);
}

// The centre is left out. Three rounds of rounding up lift the mean: a single 1 among seven zeros
// already gives 1.
int IemNeighbourMean(const IemNeighbourhood& n, int p) {
    const int l = n.Level(-1, 0, p), r = n.Level(1, 0, p);
    const int u = n.Level(0, -1, p), d = n.Level(0, 1, p);
    const int ul = n.Level(-1, -1, p), ur = n.Level(1, -1, p);
    const int dl = n.Level(-1, 1, p), dr = n.Level(1, 1, p);
    return Avg(Avg(Avg(dl, l), Avg(dr, d)), Avg(Avg(r, ur), Avg(ul, u)));
}

// Does not clear active for other colorants, so it must start at 0. ActiveSet shifts these values
// into bits, which is why only 1 is stored. A quiet dot or line is flagged but still counts as
// active.
bool IemMarkEdgeColorant(const IemNeighbourhood& n, int p, IemPixelState& state) {
    if (!IemActionIsEdge(state.codes[p])) return false;
    state.active[p] = 1;
    const uint8_t k = IemCodeClass(state.codes[p]);
    if ((k == kIemClassDot || k == kIemClassLine) && IemActivity(n, p) < kIemLowActivity) {
        state.flags[p] = 1;
    }
    return true;
}

template <bool kObject>
int ColorIemCorrectPixel(const IemNeighbourhood& n, const ColourIemTables& tables, int e,
                         IemPixelState& state) {
    // All four colorants are marked before the first correction because planeSet enters the
    // scaling of each one.
    for (int p = 0; p < 4; ++p) IemMarkEdgeColorant(n, p, state);
    const uint8_t planeSet = ActiveSet(state);
    uint8_t result[4] = {0, 0, 0, 0};
    for (int p = 0; p < 4; ++p) {
        const uint8_t action = IemCodeAction(state.codes[p]);
        if (action != 2 && action != 5) continue;
        // result[p] is written even when the call returns 0, so it is copied only on success.
        // Success may also bring the unchanged level; mark 3 is set all the same and keeps the
        // darkening steps away.
        if (ColorIemCorrectLevel<kObject, false>(n, tables, state.centre, p, state.codes[p], result,
                                                 planeSet, e)) {
            state.out[p] = result[p];
            state.marks[p] = 3;
        }
    }
    return 1;
}

// Lowers a colorant that is darker than its surroundings by f quarters of its distance to their
// mean. With centre 100, mean 120 and f = 3, the drop is 60 >> 2 = 15 and out becomes 85. Pixels
// at or above the mean keep their level.
void DarkenTowardsNeighbourMean(const IemNeighbourhood& n, const ColourIemTables& tables,
                                int factorLevel, IemPixelState& state, uint8_t objectClass) {
    const int base = objectClass == 1   ? kT1DarkenClass1
                     : objectClass == 2 ? kT1DarkenClass2
                                        : kT1DarkenOther;
    for (int p = 0; p < 4; ++p) {
        if (state.flags[p] != 0 || state.marks[p] != 0 || !IemActionIsEdge(state.codes[p])) continue;
        const int c = state.centre[p];
        const int d = IemNeighbourMean(n, p) - c;
        if (d > 0) {
            // Colorants lie two bytes apart, so a factorLevel raised by 2 reads the factor of the
            // next colorant.
            const int f = tables.t1[base + factorLevel + 2 * p];
            // Without the lower bound, a result of -30 would wrap to 226 in the cast, turning a
            // dark pixel light.
            state.out[p] = static_cast<uint8_t>(std::max(0, c - ((f * d) >> 2)));
        }
    }
}

int ColorIemDarkenPixel(const IemNeighbourhood& n, const ColourIemTables& tables, int e,
                        IemPixelState& state, uint8_t objectClass) {
    DarkenTowardsNeighbourMean(n, tables, IemLevel(e), state, objectClass);
    return 1;
}

// Writes found and values only for colorants whose pattern is listed in table 3, so the caller
// must clear found beforehand.
int ColorIemPatternOptimise(const IemNeighbourhood& n, const ColourIemTables& tables,
                            uint8_t* found, uint8_t* values) {
    for (int p = 0; p < 4; ++p) {
        // A cheap test that skips flat areas before the larger window is read. Only the top five
        // bits count: 200 and 207 are equal, 207 and 208 differ.
        const int top = n.Level(0, 0, p) & 0xF8;
        bool differs = false;
        for (int dy = -1; dy <= 1 && !differs; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((n.Level(dx, dy, p) & 0xF8) != top) {
                    differs = true;
                    break;
                }
            }
        }
        if (!differs) continue;
        int w[4][4];
        int rows[4];
        for (int r = 0; r < 4; ++r) {
            // The window reaches two pixels left and up but one right and down, so the pixel
            // itself is w[2][2], bit 10 of the mask.
            for (int q = 0; q < 4; ++q) w[r][q] = n.Level(q - 2, r - 2, p);
            rows[r] = Avg(Avg(w[r][0], w[r][1]), Avg(w[r][2], w[r][3]));
        }
        const int mean = Avg(Avg(rows[0], rows[1]), Avg(rows[2], rows[3]));
        unsigned mask = 0;
        for (int r = 0; r < 4; ++r) {
            for (int q = 0; q < 4; ++q) {
                // Set bits are the levels at or below the mean, the darker ones. Sixteen bits
                // match the 65,536 entries of table 3.
                if (w[r][q] <= mean) mask |= 1u << (4 * r + q);
            }
        }
        if (tables.t3[mask] != 0) {
            found[p] = 1;
            values[p] = static_cast<uint8_t>(mean);
        }
    }
    return 1;
}

// Applies the same quarter-step formula to yellow alone, with the factor picked by choice. It
// returns 1 only when out was written; the range test on choice must come before the array access.
int ColorIemDarkenYellow(IemPixelState& state, const IemNeighbourhood& n,
                         const ColourIemTables& tables, int choice) {
    if (state.flags[kY] != 0 || state.marks[kY] != 0 || state.active[kY] != 1) return 0;
    const int c = n.Level(0, 0, kY);
    const int d = IemNeighbourMean(n, kY) - c;
    if (d <= 0 || choice < 0 || choice > 2) return 0;
    static constexpr int kFactorOffsets[3] = {kT1YellowChoice0, kT1YellowChoice1, kT1YellowChoice2};
    const int f = tables.t1[kFactorOffsets[choice]];
    state.out[kY] = static_cast<uint8_t>(std::max(0, c - ((f * d) >> 2)));
    return 1;
}

// Looks for two colorants that vary around a pixel whose third colorant and black are light, then
// sends those two through level maps. Offsets -2, 0 and 2 give nine samples over a 5 x 5 area.
template <bool kObject>
int ColorRemapPixel(const IemNeighbourhood& n, const ColourIemTables& tables,
                    IemPixelState& state, uint8_t objectCode) {
    const uint8_t* t4 = tables.t4;
    int highest[3] = {0, 0, 0};
    int lowest[3] = {255, 255, 255};
    int light = 0;
    for (int dy = -2; dy <= 2; dy += 2) {
        for (int dx = -2; dx <= 2; dx += 2) {
            const uint8_t* pixel = n.Pixel(dx, dy);
            for (int p = 0; p < 3; ++p) {
                highest[p] = std::max<int>(highest[p], pixel[p]);
                lowest[p] = std::min<int>(lowest[p], pixel[p]);
            }
            if (pixel[kC] > t4[kT4LightLimit + kC] && pixel[kM] > t4[kT4LightLimit + kM] &&
                pixel[kY] > t4[kT4LightLimit + kY] && pixel[kK] > t4[kT4LightLimit + kK]) {
                ++light;
            }
        }
    }
    // At least one sample must be light in all four colorants, or no colorant has a range and no
    // pair is chosen.
    auto hasRange = [&](int p) { return light > 0 && highest[p] - lowest[p] > t4[kT4MinimumRange + p]; };
    const uint8_t* centre = state.centre;
    const bool blackLight = centre[kK] > t4[kT4CentreLimit + kK];
    // The colorant and level map of each colorant of each pair; map m has
    // its enable pair at kT4MapEnable + 2m.
    struct MapUse {
        int p;
        int map;
    };
    const MapUse* uses = nullptr;
    static constexpr MapUse kCm[2] = {{kC, 0}, {kM, 2}};
    static constexpr MapUse kCy[2] = {{kC, 1}, {kY, 4}};
    static constexpr MapUse kMy[2] = {{kM, 3}, {kY, 5}};
    // The first match wins: if all three colorants have range and yellow, magenta and black are
    // light at the centre, cyan and magenta are mapped.
    if (centre[kY] > t4[kT4CentreLimit + kY] && blackLight && hasRange(kC) && hasRange(kM)) {
        uses = kCm;
    } else if (centre[kM] > t4[kT4CentreLimit + kM] && blackLight && hasRange(kC) && hasRange(kY)) {
        uses = kCy;
    } else if (centre[kC] > t4[kT4CentreLimit + kC] && blackLight && hasRange(kM) && hasRange(kY)) {
        uses = kMy;
    }
    if (uses == nullptr) return 1;
    for (int i = 0; i < 2; ++i) {
        const MapUse& use = uses[i];
        const uint8_t* enable = t4 + kT4MapEnable + 2 * use.map;
        bool enabled = enable[0] == 1;
        if constexpr (kObject) {
            // The second byte lets the map apply to the special neighbour type.
            enabled = enabled &&
                      (objectCode != kObjectCodeSpecialNeighbour || enable[1] == 2 || enable[1] == 4);
        }
        const uint8_t* map = t4 + kT4Maps + 256 * use.map;
        // The centre level indexes a map of 256 bytes, so it needs no clamp. A disabled map writes
        // the centre level back, replacing what an earlier step left in out.
        state.out[use.p] = enabled ? map[centre[use.p]] : centre[use.p];
    }
    return 1;
}

namespace {

// The edge difference of one colorant for the dot levels and whether its
// neighbour lies to the side.
struct EdgeDifference {
    int value;
    int direction;
};

// Compares an input neighbour with the level passed in, which the caller takes from out. Corner
// classes use their horizontal neighbour only.
EdgeDifference ClassDifference(const IemNeighbourhood& n, uint8_t code, int level, int p) {
    EdgeDifference result{0, 0};
    switch (IemCodeClass(code)) {
        case kIemClassLeft:
        case kIemClassLeftBelow:
        case kIemClassLeftAbove:
            result = {n.Level(-1, 0, p) - level, 1};
            break;
        case kIemClassRight:
        case kIemClassRightBelow:
        case kIemClassRightAbove:
            result = {n.Level(1, 0, p) - level, 1};
            break;
        case kIemClassAbove:
            result = {n.Level(0, -1, p) - level, 0};
            break;
        case kIemClassBelow:
            result = {n.Level(0, 1, p) - level, 0};
            break;
        case kIemClassLine:
            // Lines pair the direction the other way round: the neighbour above goes with 1, the
            // left one with 0.
            result = (code & 0x08) != 0 ? EdgeDifference{n.Level(0, -1, p) - level, 1}
                                        : EdgeDifference{n.Level(-1, 0, p) - level, 0};
            break;
        default:
            break;
    }
    // A darker neighbour counts as no difference, which also keeps the later curve index from
    // going negative.
    result.value = std::max(result.value, 0);
    return result;
}

}  // namespace

// The returned set has bit 1 for cyan, 2 for magenta and 4 for black; slot 2 of result is black,
// not yellow.
template <bool kObject>
int ColorIem3DotLevels(const IemNeighbourhood& n, const IemPixelState& state,
                       const ColourIemTables& tables, uint8_t objectCode, int e,
                       uint8_t* result) {
    const uint8_t* t1 = tables.t1;
    const int level = IemLevel(e);
    result[0] = result[1] = result[2] = 0;
    // The curves exist for levels 1 and 2 only; level 0 would index before
    // them, so it gives no dot level.
    if (level < 1 || level > 2) return 0;
    EdgeDifference d[3] = {{0, 0}, {0, 0}, {0, 0}};
    for (int p = kC; p <= kM; ++p) {
        // Blended colorants are left out, while a trapped one takes part even if its own code
        // asked for no edge work.
        if (state.flags[p] != 0 || state.marks[p] == 2) continue;
        if (state.active[p] != 1 && state.marks[p] != 1) continue;
        d[p] = state.trapFlag[p] == 1 ? EdgeDifference{state.trapValue[p], 0}
                                      : ClassDifference(n, state.codes[p], state.out[p], p);
    }
    if (state.flags[kK] == 0 && state.active[kK] == 1) {
        d[2] = ClassDifference(n, state.codes[kK], state.out[kK], kK);
    }
    // Differences too small for a dot of their own still add to the sum: 40, 20 and 0 with a shift
    // of 2 give 15. The mask keeps the shift count below 32.
    const int sum = (d[0].value + d[1].value + d[2].value) >> (t1[kT1DotSumShift] & 31);
    int group = 0;
    if constexpr (kObject) {
        if (objectCode == kObjectCodeSecondNeighbour || objectCode == kObjectCodeNeverCorrected2 ||
            objectCode == kObjectCodeAlternate) {
            group = 2;
        } else if (objectCode == kObjectCodeSpecialNeighbour ||
                   objectCode == kObjectCodeNeverCorrected) {
            group = 1;
        }
    }
    static constexpr int kColorant[3] = {kC, kM, kK};
    int set = 0;
    for (int q = 0; q < 3; ++q) {
        if (d[q].value <= t1[kT1DifferenceThreshold]) continue;
        // Each colorant has 12 curves: three object groups, two levels, two directions. Magenta in
        // group 2 at level 2 with direction 1 uses curve 12 + 8 + 2 + 1 = 23.
        const int curve = 12 * q + 4 * group + 2 * (level - 1) + d[q].direction;
        int v = 255 - t1[kT1DotCurves + 256 * curve + d[q].value];
        const int mark = state.marks[kColorant[q]];
        if (mark != 0) v += t1[kT1DotMarkOffset + 4 * q + mark];
        // The mark offset and the sum can push the value past 255, so it is capped before the
        // cast.
        result[q] = static_cast<uint8_t>(std::min(255, v + sum));
        set |= 1 << q;
    }
    return set;
}

// Both object variants are instantiated here because the template bodies stand in this source
// file.
template int ColorIemCorrectPixel<true>(const IemNeighbourhood&, const ColourIemTables&, int,
                                        IemPixelState&);
template int ColorIemCorrectPixel<false>(const IemNeighbourhood&, const ColourIemTables&, int,
                                         IemPixelState&);
template int ColorRemapPixel<true>(const IemNeighbourhood&, const ColourIemTables&, IemPixelState&,
                                   uint8_t);
template int ColorRemapPixel<false>(const IemNeighbourhood&, const ColourIemTables&,
                                    IemPixelState&, uint8_t);
template int ColorIem3DotLevels<true>(const IemNeighbourhood&, const IemPixelState&,
                                      const ColourIemTables&, uint8_t, int, uint8_t*);
template int ColorIem3DotLevels<false>(const IemNeighbourhood&, const IemPixelState&,
                                       const ColourIemTables&, uint8_t, int, uint8_t*);

}  // namespace tvra
