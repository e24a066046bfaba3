// The second gray edge step of a block: which pixels of an edge's lower side
// the correction changes, grouped by the neighbour across the edge, whose
// level it fetches.
#pragma once

#include <cstdint>

#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra {

// Bytes of the gray tuning table 2 the classification reads.
inline constexpr int kGrayIemNearTolerance = 1;
inline constexpr int kGrayIemPutFeAside = 8;
inline constexpr int kGrayIemAcrossLimit = 11;      // + edge level
inline constexpr int kGrayIemCorrectionLimit = 13;  // + edge level

// Fill masks->active, uncorrected, stepEdge, secondMap, the class masks and
// the neighbour levels from the pattern codes at ctx.codes and the pixels in
// masks->input; return the pixels to correct. Ex also keeps object types
// 0xDB, 0xEB, 0xF7, 0xFD (and 0xFE when table 2 says so) uncorrected.
uint32_t SSE2MonoIemClassifyEx(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                               IemBlockMasks* masks);
uint32_t SSE2MonoIemClassifyNo(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                               IemBlockMasks* masks);

}  // namespace tvra
