// The raw-source inputs GRAY8DIRECT and CMYK32DIRECT: the band's own pixels
// are ignored, and the same page lines are read from the raw 8-bit file of
// the raw-source description (lines of width bytes of gray, or of width x 4
// bytes C, M, Y, K, no header), then passed through the tone curves. The file
// is opened and closed within every band.
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "colour/colour_kernel.h"
#include "tvra.h"

namespace tvra {

// Besides the bands a raw kernel reads the band context's raw-source
// description and page line; without a description every band fails.

// GRAY8 from GRAY8DIRECT, through the gray curve; line tags left alone.
int32_t RawGrayToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                       const ColourBandContext& context);
// CMYK32 and KCMY8X4 from CMYK32DIRECT, through the four colorant curves;
// every output line tagged 4.
int32_t RawCmykToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context);
int32_t RawCmykToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                         const ColourBandContext& context);

// The raw kernel for a pair of formats; null for a pair it does not convert.
BandContextKernel SelectRawSourceKernel(int32_t inputFormat, int32_t outputFormat);

}  // namespace tvra
