/*
 * Turns a pattern code's class into pixel steps and ties the shared edge templates to the chunky
 * neighbourhood of the scalar kernels. The step functions are pure switches on the class, and the
 * level correction takes its directions from them. The three template functions hold no rules of
 * their own: they pick out the colorant's level, code or table 1 and pass the work on. Results go
 * back through the return value, the caller's result array or the pixel state, so nothing is kept
 * between calls.
 */
#include "halftone/edge/colour_iem_edge.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstdlib>

#include "halftone/edge/colour_iem_level_correction.h"
#include "halftone/edge/colour_iem_structure_test.h"
#include "halftone/edge/colour_iem_trap_neighbour.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/level_difference.h"
#include "halftone/tables/iem_pattern_tables.h"

namespace tvra {

// Lines count downwards, so above is dy -1. A corner class shares the case of its horizontal side:
// kIemClassLeftBelow gives {-1, 0} here and {0, 1} from IemVerticalStep.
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

// The level correction tries this direction of a corner only after the horizontal one has left the
// matter undecided.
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

// For kIemClassLeft the result is {1, 0}. A class without a step stays {0, 0}, which addresses the
// pixel itself.
IemStep IemAcrossStep(uint8_t codeClass) {
    const IemStep lighter = IemLighterStep(codeClass);
    return {-lighter.dx, -lighter.dy};
}

template <bool kObject>
uint8_t ColorIemVerifyEdge(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                           const uint8_t* centre, int distance, const uint8_t* codes) {
    // Level and code are both picked by p, so codes must belong to the distance passed with it.
    return IemStructureTest<IemNeighbourhood, kObject>(n, tables.t1, p, centre[p], distance, codes[p]);
}

template <bool kObject, bool kWide>
int ColorIemCorrectLevel(const IemNeighbourhood& n, const ColourIemTables& tables,
                         const uint8_t* centre, int p, uint8_t code, uint8_t* result,
                         uint8_t planeSet, int e) {
    // IemLevel is applied here, so callers pass e as they have it, 127 included. The object is
    // built for one colorant of one pixel because it holds that pixel's darkness and level.
    ColorIemLevelCorrection<IemNeighbourhood, kObject, kWide ? IemGapRules::kWide : IemGapRules::kNarrow> correction(n, tables, p, centre[p], planeSet,
                                                                         IemLevel(e), result);
    return correction.Run(code);
}

template <bool kObject>
uint8_t ColorIemTrapNeighbour(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                              uint8_t activeSet, uint8_t trapSet, int trapping, int finalMode,
                              uint16_t comboEntry, IemPixelState& state) {
    return IemTrapNeighbour<IemNeighbourhood, kObject>(n, tables.t1, p, activeSet, trapSet, trapping, finalMode,
                                                       comboEntry, state);
}

// The template bodies are visible only in this source file, while the header takes the addresses
// of these combinations. A combination without a line here would fail to link in other sources
// that use it.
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
