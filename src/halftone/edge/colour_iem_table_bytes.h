// The bytes of edge-enhancement tables 1 and 4 that the colour steps read,
// by what they tune. An offset with "+ T" is read at T = the trapping level
// (1 to 3), "+ e" at the edge level (127 counting as 1), "+ p" at the
// colorant (C 0, M 1, Y 2; K 3 where it has one) and "+ 2p" at twice it.
#pragma once

#include "halftone/tables/iem_tables.h"

namespace tvra {

// Table 1, the colour tuning table.
enum ColourIemTable1Byte : int {
    kT1DifferenceThreshold = 0,  // diagonal likeness, minimum rise of a gap or an edge
    kT1SimilarityThreshold = 1,  // likeness of the verification
    kT1VerifyEdges = 2,          // non-zero: verify edges before trapping
    kT1TrapBesideVerified = 3,   // zero: no trap next to a colorant with a verified edge
    kT1BlendBlackLimit = 4,      // + T: K below it allows the single-colorant blend
    kT1PairDifference = 8,       // + pair (C-M 0, C-Y 1, M-Y 2): level difference of the pair rule
    kT1PairLevel = 12,           // + pair: level the lighter colorant of the pair must exceed
    kT1BlackEdgeLimit = 16,      // + T: K below it allows the black-edge blend
    kT1BlackEdgeWeighted = 20,   // + T: K from which the black-edge blend weights instead of copying
    kT1BlackEdgeGain = 24,       // + T
    kT1BlackThreshold = 28,      // + T: K at or above it counts as black
    kT1BlendShift = 32,          // + p
    kT1TrapExtra = 36,           // + p: added by the trap against the adjacent pixel
    kT1FarTrapExtra = 40,        // + p: added by the distance-2 trap at maximum trapping
    kT1TrapLighter = 48,         // 2 or more: the trap step also moves lighter pixels
    kT1KeepOptional = 52,        // 1: pixels of the optional object type are not corrected
    kT1FarSimilarity = 53,       // likeness of far pixels; also a gain factor
    kT1Gain = 54,
    kT1OppositeSimilarity = 55,  // likeness of the pixel on the other side
    kT1LighterDarknessLimit = 55,  // + e: darkness the lighter neighbour stays below
    kT1MinimumDarkness = 57,       // + e: of a pixel that is corrected
    kT1GapClasses = 60,            // class bits: gaps one pixel wide are corrected
    kT1WideGapClasses = 61,        // class bits: gaps two pixels wide (wide form)
    kT1SpecialNeighbourClasses = 62,  // class bits: next to the special neighbour type
    kT1SecondNeighbourClasses = 63,   // class bits: next to the second neighbour type
    // Correction factors, + e; the first of each pair for the classes with
    // one direction, the second for the corner classes.
    kT1GapFactor = 63,
    kT1GapCornerFactor = 65,
    kT1WideGapFactor = 67,
    kT1WideGapCornerFactor = 69,
    kT1SpecialNeighbourFactor = 71,
    kT1SpecialNeighbourCornerFactor = 73,
    kT1SecondNeighbourFactor = 75,
    kT1SecondNeighbourCornerFactor = 77,
    // Darkening towards the neighbour mean, + e + 2p, by object class.
    kT1DarkenClass1 = 79,
    kT1DarkenClass2 = 87,
    kT1DarkenOther = 95,
    kT1DotSumShift = 104,  // of the summed method-3 edge differences
    // Yellow darkening factors by choice; method 3 takes choice 0.
    kT1YellowChoice1 = 105,
    kT1YellowChoice2 = 106,
    kT1YellowChoice0 = 107,
    kT1DotMarkOffset = 108,  // + 4q + mark (q: C 0, M 1, K 2): added to a method-3 dot level
    kT1DotCurves = static_cast<int>(kIemTable1CurvesOffset),  // + 256 x curve + difference
};

// Table 4, the colour remap of flat pixels next to light ones.
enum ColourIemTable4Byte : int {
    kT4RemapEnable = 0,     // the remap option of the job
    kT4MinimumRange = 1,    // + p: range of the colorant in the remap window
    kT4RemapGuard = 5,      // + p: at least two of C, M, Y below these
    kT4CentreLimit = 9,     // + p (K too): centre levels above these choose a pair
    kT4LightLimit = 13,     // + p (K too): a window sample above all four is light
    kT4MapEnable = 17,      // + 2 x map: 1 enables the map; the byte after it gates the special type
    kT4Maps = static_cast<int>(kIemTable4MapsOffset),  // + 256 x map: six level maps
};

}  // namespace tvra
