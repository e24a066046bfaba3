// A plain per-pixel model of the SSE2 gray edge-enhancement kernels, written
// from their rules (line and block filters, the order of the edge steps per
// case, the screen choice, caps and cell rewrites, the partial last block),
// on the per-pixel models of the steps, for the tests to compare with.
#pragma once

#include <cstdint>

#include "halftone/setup/halftone_records.h"
#include "halftone_simd/kernels/sse2_mono_edge_kernels.h"

namespace tvra::reference {

int32_t MonoEdgeBand(SSE2MonoFamily family, SSE2MonoCase kase, int32_t method, BandDescriptor& output,
                     const BandDescriptor& input, const GrayIemTables& tables, const HalftoneSettings& settings,
                     int32_t edgeLevel, const ScreenSet& screens);

}  // namespace tvra::reference
