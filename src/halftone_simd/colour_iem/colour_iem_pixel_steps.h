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

// Whether colorant request.plane (C 0, M 1, Y 2, K 3) of pixel i is the
// dark side of an edge that the rules recognise; results[plane] then holds
// its lightened level (or its own one when the rule is switched off), else
// its own level.
bool SSE2ColorIemCorrectLevelEx(const IemCorrectionRequest& request, const ColorIemContext& context,
                                const CIEMService& dither, int i);
bool SSE2ColorIemCorrectLevelNo(const IemCorrectionRequest& request, const ColorIemContext& context,
                                const CIEMService& dither, int i);

// Each colorant of pixel i that is the dark side of an edge takes the level
// correction; a corrected colorant is marked 3. Always 1.
int SSE2ColorIemCorrectMarkedPixelEx(const CIEMService& dither, const ColorIemContext& context,
                                     ColorIemBlock& block, int i);
int SSE2ColorIemCorrectMarkedPixelNo(const CIEMService& dither, const ColorIemContext& context,
                                     ColorIemBlock& block, int i);

}  // namespace tvra
