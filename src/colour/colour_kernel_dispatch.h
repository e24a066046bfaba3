// Which band kernel serves a conversion kind for a pair of formats. The
// set-up chooses once and keeps the choice in the colour state; every band
// then goes through `ConvertColourBand` with that choice.
#pragma once

#include <cstdint>

#include "colour/rgb_to_cmyk_converters.h"

namespace tvra {

// The internal ids 94 to 97 are RGB24, BGR24, BGRA32 and RGBA32 under
// another name; every other id is returned as it is.
int32_t PlainRgbFormat(int32_t format);

// The kernel of `kind` for the pair that needs no band context; null when
// the pair has none.
ColourKernel SelectColourKernel(int32_t kind, int32_t inputFormat, int32_t outputFormat);

// The kernel of `kind` for the pair, with how bands are handed to it.
ChosenColourKernel ChooseColourKernel(int32_t kind, int32_t inputFormat, int32_t outputFormat);

// Converts one band by the chosen kernel; 0 when there is none, when the
// bands are not of the formats it was chosen for, or when the kernel wrote
// nothing.
int32_t ConvertColourBand(const ChosenColourKernel& chosen, const BandDescriptor& in, BandDescriptor& out,
                          const ColorConversionState& state, const ColourBandContext& context = {});

}  // namespace tvra
