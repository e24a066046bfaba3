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

}  // namespace tvra::reference
