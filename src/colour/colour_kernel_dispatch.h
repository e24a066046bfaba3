// Which band kernel serves a conversion kind for a pair of formats. The
// set-up asks it whether its pair has a kernel at all; every band goes
// through `ConvertColourBand`.
#pragma once

#include <cstdint>

#include "colour/rgb_to_cmyk_converters.h"

namespace tvra {

// The internal ids 94 to 97 are RGB24, BGR24, BGRA32 and RGBA32 under
// another name; every other id is returned as it is.
int32_t PlainRgbFormat(int32_t format);

// The kernel of `kind` for the pair; null when the pair has none.
ColourKernel SelectColourKernel(int32_t kind, int32_t inputFormat, int32_t outputFormat);

// Converts one band by the kind's kernel; 0 when the pair has none or the
// kernel wrote nothing.
int32_t ConvertColourBand(int32_t kind, const BandDescriptor& in, BandDescriptor& out,
                          const ColorConversionState& state);

}  // namespace tvra
