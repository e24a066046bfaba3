// The raw-source inputs GRAY8DIRECT and CMYK32DIRECT: the band's own pixels
// are ignored, and the same page lines are read from the raw 8-bit file of
// the raw-source description (lines of width bytes of gray, or of width x 4
// bytes C, M, Y, K, no header), then passed through the tone curves. The file
// is opened and closed within every band.
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "tvra.h"

namespace tvra {

struct RawSourceInfo;

// What a raw kernel reads besides the bands: the description and the page
// line of the band's first line (context lines included).
struct RawBandSource {
    const RawSourceInfo* info = nullptr;
    int32_t pageLine = 0;
};

using RawSourceKernel = int32_t (*)(const BandDescriptor* in, BandDescriptor* out, const ColorConversionState& state,
                                    const RawBandSource& source);

// GRAY8 from GRAY8DIRECT, through the gray curve; line tags left alone.
int32_t RawGrayToGray8(const BandDescriptor* in, BandDescriptor* out, const ColorConversionState& state,
                       const RawBandSource& source);
// CMYK32 and KCMY8X4 from CMYK32DIRECT, through the four colorant curves;
// every output line tagged 4.
int32_t RawCmykToCmyk32(const BandDescriptor* in, BandDescriptor* out, const ColorConversionState& state,
                        const RawBandSource& source);
int32_t RawCmykToKcmy8x4(const BandDescriptor* in, BandDescriptor* out, const ColorConversionState& state,
                         const RawBandSource& source);

// The raw kernel for a pair of formats; null for a pair it does not convert.
RawSourceKernel SelectRawSourceKernel(int32_t inputFormat, int32_t outputFormat);

}  // namespace tvra
