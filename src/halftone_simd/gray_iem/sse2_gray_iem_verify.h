// The gray edge verification: which classified pixels of a block sit on a
// strong edge (contrast in both the diagonal and the direct neighbours) and
// are no notch or corner of it.
#pragma once

#include <cstdint>

#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra {

// Bytes of the gray tuning table 2 the verification reads.
inline constexpr int kGrayIemStepLimit = 0;
inline constexpr int kGrayIemMatchLimit = 1;
inline constexpr int kGrayIemShapeTests = 2;

// The pixels of masks->input that pass; writes nothing.
uint32_t SSE2MonoIemVerifyBlock(const uint8_t* table2, const IemBlockMasks& masks, const uint8_t* levels,
                                const IemBlockContext& ctx);

}  // namespace tvra
