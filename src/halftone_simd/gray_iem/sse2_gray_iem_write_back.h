// The gray edge steps that turn a block's analysis into final levels or
// output limits: lowering verified pixels toward darker (1-bit and
// half-height output), caps on the multi-level value of verified pixels
// (2-bit and 4-bit output), the unsharp push of method 3 with object plane,
// and the pattern smoothing of method 2.
//
// The write-back steps read tuning bytes that exist for edge levels 1 and 2
// only; at any other level they do nothing and return 0.
#pragma once

#include <cstdint>

#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra {

// Bytes of the gray tuning table 1 (L: the edge level, 1 or 2).
inline constexpr int kGrayIemLowerFactorGroup1 = 85;   // + L: object types 0xF7, 0xFD
inline constexpr int kGrayIemLowerFactorGroup2 = 93;   // + L: 0xDB, 0xEB, 0xFB
inline constexpr int kGrayIemLowerFactorGroup0 = 101;  // + L: 0xFE, and every pixel without object plane
// Bytes of the gray tuning table 2.
inline constexpr int kGrayIemCapStep = 0;              // a neighbour difference must exceed it
inline constexpr int kGrayIemUnsharpFactor = 39;       // + L
inline constexpr int kGrayIemCorrectionWeight = 42;
inline constexpr int kGrayIemTargetMaps = 48;          // twelve maps of 256 bytes

// Start of target map (group g, level L, select s) in table 2.
inline constexpr int GrayIemTargetMap(int group, int level, int select) {
    return kGrayIemTargetMaps + 1024 * group + 512 * (level - 1) + 256 * select;
}

// Lowers each pixel of masks.uncorrected whose level is not 0 by its
// difference below the mean of its eight neighbours, scaled by its factor
// (Ex: by object group, 0 outside the groups). 1 when a pixel was examined.
int SSE2MonoIemLowerLevelsEx(const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels,
                             const uint8_t* table1);
int SSE2MonoIemLowerLevelsNo(const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels,
                             const uint8_t* table1);

// ANDs into caps (16 bytes, preset to the largest value) the limit of each
// pixel of masks.input whose neighbour difference passes; returns the pixels
// whose cap was computed.
uint32_t SSE2MonoIemCap2BitEx(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels);
uint32_t SSE2MonoIemCap2BitNo(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels);
uint32_t SSE2MonoIemCap4BitEx(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels);
uint32_t SSE2MonoIemCap4BitNo(uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                              const IemBlockContext& ctx, const uint8_t* levels);

// Pushes the levels of the pixels of `pixels` away from their eight-neighbour
// mean. 1, or 0 at an edge level without tuning bytes.
int SSE2MonoIemUnsharpEx(uint32_t pixels, uint8_t* levels, const IemBlockContext& ctx, const uint8_t* table2);

// Gives each candidate whose neighbourhood is not flat and whose 4 x 4
// window forms a pattern table 3 lists the window's mean; returns the
// pixels changed.
uint32_t SSE2MonoIemMethod2Step(uint8_t* levels, const uint8_t* table3, uint32_t candidates,
                                const IemBlockContext& ctx);

}  // namespace tvra
