// The per-pixel steps of the scalar colour edge enhancement on one pixel of a
// chunky C, M, Y, K line: pattern codes, the correction without trapping,
// darkening towards the neighbour mean, pattern optimisation, yellow
// darkening, the colour remap of flat pixels and the dot levels of method 3.
// Steps with kObject read the object plane; without it no object type is
// special.
#pragma once

#include <cstdint>

#include "halftone/edge/colour_iem_records.h"

namespace tvra {

// The distance-1 pattern code of every colorant (and the flag of a colorant
// whose diagonals are all like it).
int ColorIemPatternCodes(const IemNeighbourhood& n, const ColourIemTables& tables,
                         IemPixelState& state);

// The correction step used when trapping is off.
template <bool kObject>
int ColorIemCorrectPixel(const IemNeighbourhood& n, const ColourIemTables& tables, int e,
                         IemPixelState& state);

// Darkens the edge colorants towards the rounded mean of their eight
// neighbours with the factors of the object class (E of 127 counts as 1).
int ColorIemDarkenPixel(const IemNeighbourhood& n, const ColourIemTables& tables, int e,
                        IemPixelState& state, uint8_t objectClass);
// The same with the factors at kT1DarkenClass1, kT1DarkenClass2 or
// kT1DarkenOther + factorLevel + 2p taken as they stand (the method-1 kernels
// pass E unchanged).
void DarkenTowardsNeighbourMean(const IemNeighbourhood& n, const ColourIemTables& tables,
                                int factorLevel, IemPixelState& state, uint8_t objectClass);

// For every colorant whose 4 x 4 window forms a listed pattern: found[p] = 1
// and values[p] = the window's mean.
int ColorIemPatternOptimise(const IemNeighbourhood& n, const ColourIemTables& tables,
                            uint8_t* found, uint8_t* values);

// Darkens yellow towards its neighbour mean with factor choice 0 to 2; 1 when
// it did.
int ColorIemDarkenYellow(IemPixelState& state, const IemNeighbourhood& n,
                         const ColourIemTables& tables, int choice);

// Remaps two of C, M, Y of a flat pixel next to light pixels.
template <bool kObject>
int ColorRemapPixel(const IemNeighbourhood& n, const ColourIemTables& tables,
                    IemPixelState& state, uint8_t objectCode);

// The method-3 dot levels of C (bit 0), M (bit 1) and K (bit 2) in
// result[0..2]; returns the set of colorants that have one.
template <bool kObject>
int ColorIem3DotLevels(const IemNeighbourhood& n, const IemPixelState& state,
                       const ColourIemTables& tables, uint8_t objectCode, int e,
                       uint8_t* result);

// For a colorant whose code asks for edge work: marks it active and, for a
// dot or line of low activity, flags it; false for any other colorant.
bool IemMarkEdgeColorant(const IemNeighbourhood& n, int p, IemPixelState& state);

// The activity of colorant p in its 3 x 3 window (smaller is smoother).
int IemActivity(const IemNeighbourhood& n, int p);
inline constexpr int kIemLowActivity = 101;

// The rounded mean of the eight neighbours of colorant p.
int IemNeighbourMean(const IemNeighbourhood& n, int p);

inline constexpr auto ColorIemCorrectPixelEx = &ColorIemCorrectPixel<true>;
inline constexpr auto ColorIemCorrectPixelNo = &ColorIemCorrectPixel<false>;
inline constexpr auto ColorRemapPixelEx = &ColorRemapPixel<true>;
inline constexpr auto ColorRemapPixelNo = &ColorRemapPixel<false>;
inline constexpr auto ColorIem3DotLevelsEx = &ColorIem3DotLevels<true>;
inline constexpr auto ColorIem3DotLevelsNo = &ColorIem3DotLevels<false>;

}  // namespace tvra
