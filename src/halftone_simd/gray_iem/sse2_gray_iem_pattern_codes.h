// The first gray edge step of a block: a pattern code per pixel from its
// four direct neighbours, without flat pixels and isolated dots.
#pragma once

#include <cstdint>

#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra {

// Byte 0 of the gray tuning table 2: a diagonal is high when its level
// lies more than this above the pixel.
inline constexpr int kGrayIemDiagonalStep = 0;

// Writes the 16 pattern codes to ctx.codes and returns the active pixels (a
// subset of candidates): those not flat and not isolated dots. Returns 0
// and leaves the codes untouched when none is active. levels: the block's
// 16 current levels (16-byte aligned); table2: the gray tuning table 2.
uint32_t SSE2MonoIemPatternCodes(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                                 uint32_t candidates);

}  // namespace tvra
