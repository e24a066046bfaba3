// The block-wide steps of the SSE2 colour edge enhancement, in the order a
// block meets them: set-up, the first pattern pass and the classification.
// Each works on the 16 pixels of the context's block at once.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {

class CIEMService;

// Copies the levels of the enabled planes into the block's level arrays,
// records the object-type masks and computes edgeMask. Returns the block's
// non-blank pixels; 0 skips the block. Ex: blank is object type 0x3F; No:
// level 255 in every enabled plane.
uint32_t SSE2ColorIemSetupBlockEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
uint32_t SSE2ColorIemSetupBlockNo(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);

// The first pattern pass: codes of every enabled plane into
// context.patternCodes, flattened pixels flagged, pass1Mask (edge in some
// plane) and pass2Mask (flat in every plane) of the pixels of edgeMask.
void SSE2ColorIemPatternCodes(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);

// Per plane, the edge pixels that stay active for the corrections, and a
// flag on the dot and line pixels of a quiet neighbourhood. Always 1.
int SSE2ColorIemClassify(ColorIemContext& context, ColorIemBlock& block);

// Level sharpening before screening: the active pixels that no correction
// touched and that are darker than their eight neighbours' average are
// darkened by the difference times a weight in quarters. The all-plane
// members weight by object group (Ex) or take group 2's weight (No); the
// Multi members sharpen Y alone with its own weights. 1 when some colorant
// had selected pixels.
int32_t SSE2ColorIemWriteBackEx(ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither);
int32_t SSE2ColorIemWriteBackNo(ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither);
int32_t SSE2ColorIemWriteBackMultiEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
int32_t SSE2ColorIemWriteBackMultiNo(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);

// Method-2 pattern smoothing: pixels of mask that are not flat and whose
// 4 x 4 window (two columns left, one right, two lines up, one down) forms
// a pattern that table 3 lists take the window's average and a flag.
// Always 1.
int32_t SSE2ColorIemMethod2Step(ColorIemContext& context, const CIEMService& dither, uint32_t mask,
                                ColorIemBlock& block);

// Method 3, object type 0x3E at edges: darker than the neighbour average
// are darkened as in the sharpening, the others lightened by half the
// difference. 1 when some colorant had selected pixels.
int32_t SSE2ColorIemMethod3StepEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);

// Method 3, Y of the pixels of mask: the input level darkened as in the
// sharpening by the factor of table-1 byte 107. 1 when it worked on Y.
int32_t SSE2ColorIemMethod3Step(ColorIemBlock& block, const CIEMService& dither, ColorIemContext& context,
                                uint32_t mask);

}  // namespace tvra
