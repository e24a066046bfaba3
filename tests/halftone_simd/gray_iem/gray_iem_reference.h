// Plain per-pixel models of the gray edge steps, written from their rules,
// for the tests to compare the SSE2 steps with.
#pragma once

#include <cstdint>

#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra::reference {

// The pattern-code step: codes and active pixels of one block.
uint32_t GrayPatternCodes(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                          uint32_t candidates);

// The classification (ex: with the object types put aside).
uint32_t GrayClassify(bool ex, const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                      IemBlockMasks* masks);

// The verification of masks.input.
uint32_t GrayVerify(const uint8_t* table2, const IemBlockMasks& masks, const uint8_t* levels,
                    const IemBlockContext& ctx);

// The block correction (ex: with the object rules); returns the flagged pixels.
uint32_t GrayCorrect(bool ex, uint8_t* levels, IemBlockMasks& masks, const uint8_t* table2,
                     const IemBlockContext& ctx);

// The lowering of verified pixels (masks.uncorrected).
int GrayLowerLevels(bool ex, const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels,
                    const uint8_t* table1);

// The caps of the 2-bit (bits 2) or 4-bit (bits 4) output values.
uint32_t GrayCap(bool ex, int bits, uint8_t* caps, const IemBlockMasks& masks, const uint8_t* table2,
                 const IemBlockContext& ctx, const uint8_t* levels);

// The unsharp push of the pixels of `pixels`.
int GrayUnsharp(uint32_t pixels, uint8_t* levels, const IemBlockContext& ctx, const uint8_t* table2);

// The pattern step of method 2.
uint32_t GrayMethod2Step(uint8_t* levels, const uint8_t* table3, uint32_t candidates, const IemBlockContext& ctx);

}  // namespace tvra::reference
