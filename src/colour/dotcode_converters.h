// The DOTCODE colour mode (kind 13): C, M and Y come from the CMYK table
// and its curves, K never does; a pixel of the marker colour (1, 3, 2)
// becomes a full-K dot over the C, M, Y last written on its line's run.
// E inputs also print the colorants of black (without K) under every pixel
// whose E byte is below the 0xC0 class.
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "colour/colour_kernel.h"
#include "tvra.h"

namespace tvra {

// CMYK32 and CMYK32PO8 from the RGB formats 20 to 29.
int32_t DotCodeToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
// KCMY8X4 from RGB24, BGR24, BGRA32, RGBA32, ARGB32, ABGR32.
int32_t DotCodeToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
// CMYK32PE8 and the planar E format 71 from the E formats 85 to 88.
int32_t DotCodeExtraToCmyk32Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t DotCodeExtraToKcmy8x4Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);

// The DOTCODE kernel for a pair of formats; null for a pair it does not
// convert.
ColourKernel SelectDotCodeKernel(int32_t inputFormat, int32_t outputFormat);

}  // namespace tvra
