// The SSE2 gray edge-enhancement kernels: methods 1 and 2 for every case but
// doubled 2-bit output, method 3 for the doubled cases, with (Ex) or without
// (No) object plane. One kernel body, templated over family, case and
// method; each block of 16 pixels runs the edge steps on its levels, then is
// screened as the screening kernels screen it.
#pragma once

#include <cstdint>

#include "halftone_simd/kernels/sse2_mono_screening.h"

namespace tvra {

// The edge-enhancement tables a kernel hands its steps.
struct GrayIemTables {
    const uint8_t* table1 = nullptr;
    const uint8_t* table2 = nullptr;
    const uint8_t* table3 = nullptr;
};

// True when `family` (No or Ex) has an edge kernel of `method` for `kase`.
bool HasSSE2MonoEdgeKernel(SSE2MonoFamily family, SSE2MonoCase kase, int32_t method);

// Runs the edge kernel (arguments checked by SSE2MonoScreeningFits and
// HasSSE2MonoEdgeKernel; the input band's context lines, as many as it says
// it has, lie around its lines). edgeLevel: 0, 1 or 2. Returns 1 when it
// wrote at least one block, else 0.
int32_t SSE2MonoEdgeBand(SSE2MonoFamily family, SSE2MonoCase kase, int32_t method, BandDescriptor& output,
                         const BandDescriptor& input, const GrayIemTables& tables, const HalftoneSettings& settings,
                         int32_t edgeLevel, const ScreenSet& screens);

}  // namespace tvra
