// A plain per-pixel model of the SSE2 gray screening kernels, written from
// their rules (blocks of 16 pixels, halves, skip tests, the alternate-screen
// choice, the partial last block), for the tests to compare with.
#pragma once

#include <cstdint>

#include "halftone/setup/halftone_records.h"
#include "halftone_simd/kernels/sse2_mono_screening.h"

namespace tvra::reference {

// Screens the band as the kernel of `family` and `kase` does; returns 1 when
// some block or half was written.
int32_t MonoScreenBand(SSE2MonoFamily family, SSE2MonoCase kase, BandDescriptor& output,
                       const BandDescriptor& input, int32_t firstLine, const ScreenSet& screens);

}  // namespace tvra::reference
