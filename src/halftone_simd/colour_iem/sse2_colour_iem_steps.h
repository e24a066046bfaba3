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

}  // namespace tvra
