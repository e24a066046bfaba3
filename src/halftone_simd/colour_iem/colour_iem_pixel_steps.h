// The per-pixel steps of the SSE2 colour edge enhancement. A kernel calls
// each once for every set bit i of a block mask, lowest bit first.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {

class CIEMService;

// The output lines of a method-3 block: upper (line 2y) and lower (2y + 1)
// of K, C and M, each at the byte of the block's first pixel.
struct Iem3OutputRows {
    uint8_t* upper[3] = {};
    uint8_t* lower[3] = {};
};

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

// The method-2 form: also light gaps two pixels wide, straight on and
// slanted, which the three context lines of method 2 let it see.
bool SSE2ColorIemMethod2CorrectLevelEx(const IemCorrectionRequest& request, const ColorIemContext& context,
                                       const CIEMService& dither, int i);
bool SSE2ColorIemMethod2CorrectLevelNo(const IemCorrectionRequest& request, const ColorIemContext& context,
                                       const CIEMService& dither, int i);

// Each colorant of pixel i that is the dark side of an edge takes the level
// correction; a corrected colorant is marked 3. Always 1.
int SSE2ColorIemCorrectMarkedPixelEx(const CIEMService& dither, const ColorIemContext& context,
                                     ColorIemBlock& block, int i);
int SSE2ColorIemCorrectMarkedPixelNo(const CIEMService& dither, const ColorIemContext& context,
                                     ColorIemBlock& block, int i);

// The forced multi-level codes of pixel i for K, C and M: a colorant whose
// neighbour across the edge is lighter by more than table-1 byte 0 and
// whose output value, from the level maps, the three colorants' summed
// differences and the correction mark, is dark enough for a 2-bit (below
// 192) or 4-bit (below 240) step gets that code in multiLevelOut and its
// bit in multiLevelResult. Edge level 0 forces nothing. Always 1.
int SSE2ColorIemLevelPixel2BitEx(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither);
int SSE2ColorIemLevelPixel2BitNo(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither);
int SSE2ColorIemLevelPixel4BitEx(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither);
int SSE2ColorIemLevelPixel4BitNo(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither);

// Method 3 after screening: the same output value (held at 255) reworks the
// 2 x 2 cell of pixel k of K, C and M: 1-bit cells take fewer white dots
// when the value asks for it, 2-bit cells are ANDed with a pattern. Edge
// level 0 keeps the cells. Always 1.
int SSE2ColorIem3PixelBiEx(int k, const ColorIemBlock& block, const CIEMService& dither,
                           const ColorIemContext& context, const Iem3OutputRows& rows);
int SSE2ColorIem3PixelBiNo(int k, const ColorIemBlock& block, const CIEMService& dither,
                           const ColorIemContext& context, const Iem3OutputRows& rows);
int SSE2ColorIem3PixelMultiEx(int k, const ColorIemBlock& block, const CIEMService& dither,
                              const ColorIemContext& context, const Iem3OutputRows& rows);
int SSE2ColorIem3PixelMultiNo(int k, const ColorIemBlock& block, const CIEMService& dither,
                              const ColorIemContext& context, const Iem3OutputRows& rows);

}  // namespace tvra
