// The per-pixel steps of the SSE2 colour edge enhancement. A kernel calls
// each once for every set bit i of a block mask, lowest bit first.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {

class CIEMService;

// The colorant remap of pixel i: a secondary of two heavy colorants (little
// K, the third light) beside near-white samples and a strong spread of levels
// two pixels and lines away takes the table-4 maps' levels for its heavy
// colorants, indexed by their band levels. Ex: object type 0x37 needs the
// pair's own gate. Always 1.
int SSE2ColorRemapPixelEx(const ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither, int i);
int SSE2ColorRemapPixelNo(const ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither, int i);

}  // namespace tvra
