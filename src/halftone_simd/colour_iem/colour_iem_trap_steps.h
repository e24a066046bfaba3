// The trapping steps of the SSE2 colour edge enhancement: the pattern passes
// at distances 2 and 3, and the per-pixel corrections that follow the first
// pattern pass and each of them. A kernel calls a per-pixel step once for
// every set bit i of the mask that its pass returned, lowest bit first.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {

class CIEMService;

// 2 when the first-pass edge of `plane` (K, C, M, Y) at pixel i recurs as a
// small structure two lines or columns along it, or, at a corner, the
// diagonal neighbour continues the pixel while both far sides differ; else 0.
// Ex: not beside object types 0x3D, 0x37, 0x1B.
uint8_t SSE2ColorIemStructureTestEx(const ColorIemContext& context, int plane, int i, const CIEMService& dither);
uint8_t SSE2ColorIemStructureTestNo(const ColorIemContext& context, int plane, int i, const CIEMService& dither);

// The level of request.plane (C 0, M 1, Y 2) of pixel i on the light side of
// a colour edge: compared with its neighbour on the dark side it may take
// that neighbour's level; records the level differences of C and M for the
// multi-level steps. Writes the block's marks, alternate-screen bits and
// stored differences of the pixel.
uint8_t SSE2ColorIemNeighbourLevelEx(const IemCorrectionRequest& request, const ColorIemContext& context,
                                     const CIEMService& dither, int i, ColorIemBlock& block);
uint8_t SSE2ColorIemNeighbourLevelNo(const IemCorrectionRequest& request, const ColorIemContext& context,
                                     const CIEMService& dither, int i, ColorIemBlock& block);

// The first trapping correction of pixel i (methods 1 and 3; method 2 with
// trapping 2): by the plane combination of its four first-pass roles it
// corrects single colorants, pulls them towards their neighbour, traps a
// light colour side, pulls the lighter of a colour pair, or corrects or
// blends all four at a black edge; marks K edges beside light pixels in the
// stored-difference masks. Always 1.
int SSE2ColorIemCorrectPixelEx(const ColorIemContext& context, const CIEMService& dither, int i,
                               ColorIemBlock& block);
int SSE2ColorIemCorrectPixelNo(const ColorIemContext& context, const CIEMService& dither, int i,
                               ColorIemBlock& block);
// The same for method 2 with trapping 3, with the method-2 level correction.
int SSE2ColorIemMethod2CorrectPixelAEx(const ColorIemContext& context, const CIEMService& dither, int i,
                                       ColorIemBlock& block);
int SSE2ColorIemMethod2CorrectPixelANo(const ColorIemContext& context, const CIEMService& dither, int i,
                                       ColorIemBlock& block);

// The second pattern pass: of the pixels flat in every plane, the unflagged
// ones with dark K whose K edge two pixels away is a ramp or a dark side
// while C, M or Y also changes there. Codes into patternCodes2.
uint32_t SSE2ColorIemPatternCodes2(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
// The third pattern pass (method 2, trapping 3): edges two pixels away in
// any plane at the pixels without first-pass edge work; sets pass2Mask to
// its result and pass4Mask to the pixels it examined but did not take.
uint32_t SSE2ColorIemPatternCodes3(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
// The fourth pattern pass: the second pass's rule three pixels away, over
// pass4Mask. Codes into patternCodes4.
uint32_t SSE2ColorIemPatternCodes4(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);

// The correction after the second pattern pass: C, M and Y that the plane
// combination of the pass's roles selects take their level at the source two
// pixels away across their edge, lightened by the scaled darkness gap. Always 1.
int SSE2ColorIemCorrectPixel2Ex(const ColorIemContext& context, ColorIemBlock& block, int i);
int SSE2ColorIemCorrectPixel2No(const ColorIemContext& context, ColorIemBlock& block, int i);
// Method 2, after the third pass: the same with the object-type gate, the
// gates of the first correction's flags, the level offsets of light K and
// the stored-difference marks of dark K. Always 1.
int SSE2ColorIemMethod2CorrectPixelBEx(const ColorIemContext& context, int i, ColorIemBlock& block,
                                       const CIEMService& dither);
int SSE2ColorIemMethod2CorrectPixelBNo(const ColorIemContext& context, int i, ColorIemBlock& block,
                                       const CIEMService& dither);
// Method 2, after the fourth pass: the second-pass correction three pixels
// away, on patternCodes4. Always 1.
int SSE2ColorIemMethod2CorrectPixelCEx(const ColorIemContext& context, ColorIemBlock& block, int i);
int SSE2ColorIemMethod2CorrectPixelCNo(const ColorIemContext& context, ColorIemBlock& block, int i);

}  // namespace tvra
