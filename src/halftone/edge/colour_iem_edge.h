// The per-colorant building blocks of the scalar colour edge enhancement:
// the verification of a pattern edge, the level correction of a dark edge
// pixel next to a lighter neighbour (with its wide form for gaps two pixels
// wide) and the trap step against the pixel across the edge. Each exists with
// object plane (kObject) and without, where no object type is special.
#pragma once

#include <cstdint>

#include "halftone/edge/colour_iem_records.h"
#include "halftone/tables/iem_plane_combo_tables.h"

namespace tvra {

// 2 when the edge of colorant p at distance 1 or 2 (codes: the four codes of
// that distance) continues as its class promises, else 0.
template <bool kObject>
uint8_t ColorIemVerifyEdge(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                           const uint8_t* centre, int distance, const uint8_t* codes);

// 1 when colorant p is an edge pixel of its class; result[p] then holds its
// corrected or unchanged level. planeSet: the active colorants (C 1, M 2,
// Y 4, K 8); e: the edge-enhancement level (127 counts as 1). kWide also
// accepts light gaps two pixels wide.
template <bool kObject, bool kWide>
int ColorIemCorrectLevel(const IemNeighbourhood& n, const ColourIemTables& tables,
                         const uint8_t* centre, int p, uint8_t code, uint8_t* result,
                         uint8_t planeSet, int e);

// The new level of colorant p (C, M or Y) trapped against the pixel across
// its distance-1 edge. trapSet: the colorants the combination entry traps;
// finalMode 1 from the trap and doubled workers, 0 from the maximum worker
// (other values never set the colorant's own trap flag); comboEntry: the
// pixel's IemPlaneComboTable1 entry. state.out[p] is the level kept where
// nothing is trapped. Writes the screen, marks and trap fields of the state.
template <bool kObject>
uint8_t ColorIemTrapNeighbour(const IemNeighbourhood& n, const ColourIemTables& tables, int p,
                              uint8_t activeSet, uint8_t trapSet, int trapping, int finalMode,
                              uint16_t comboEntry, IemPixelState& state);

inline constexpr auto ColorIemVerifyEdgeEx = &ColorIemVerifyEdge<true>;
inline constexpr auto ColorIemVerifyEdgeNo = &ColorIemVerifyEdge<false>;
inline constexpr auto ColorIemCorrectLevelEx = &ColorIemCorrectLevel<true, false>;
inline constexpr auto ColorIemCorrectLevelNo = &ColorIemCorrectLevel<false, false>;
inline constexpr auto ColorIemCorrectLevelWideEx = &ColorIemCorrectLevel<true, true>;
inline constexpr auto ColorIemCorrectLevelWideNo = &ColorIemCorrectLevel<false, true>;
inline constexpr auto ColorIemTrapNeighbourEx = &ColorIemTrapNeighbour<true>;
inline constexpr auto ColorIemTrapNeighbourNo = &ColorIemTrapNeighbour<false>;

// Steps of the edge classes: towards the lighter neighbour of 0x20 .. 0x50,
// and the horizontal and vertical steps of the corner classes 0x60 .. 0x90.
struct IemStep {
    int dx;
    int dy;
};
// The step towards the lighter neighbour of an edge class, or the
// horizontal step of a corner class; {0, 0} for other classes.
IemStep IemLighterStep(uint8_t codeClass);
// The vertical step of a corner class; {0, 0} for other classes.
IemStep IemVerticalStep(uint8_t codeClass);
// The pixel across the edge from the lighter side: the opposite of the
// lighter step for edge classes, of the horizontal step for corners.
IemStep IemAcrossStep(uint8_t codeClass);

}  // namespace tvra
