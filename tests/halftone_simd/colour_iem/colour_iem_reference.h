// Per-pixel models of the SSE2 colour edge steps, written one pixel and one
// plane at a time from their rules, that the SSE2 steps are compared with
// bit for bit. They read the band through the same context records.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {
class CIEMService;
}

namespace tvra::reference {

// The level of plane p at pixel i of the block, dx columns and dy lines away.
inline int Level(const ColorIemContext& context, int p, int i, int dx, int dy) {
    return context.Row(dy, p)[context.blockX + i + dx];
}

uint32_t SetupBlock(bool objects, ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
void PatternCodes(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
int Classify(ColorIemContext& context, ColorIemBlock& block);
int32_t WriteBack(bool objects, bool allPlanes, ColorIemContext& context, const CIEMService& dither,
                  ColorIemBlock& block);
int32_t Method2Step(ColorIemContext& context, const CIEMService& dither, uint32_t mask, ColorIemBlock& block);
int32_t Method3StepEx(ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
int32_t Method3Step(ColorIemBlock& block, const CIEMService& dither, ColorIemContext& context, uint32_t mask);

// The pattern passes at distances 2 and 3: results, codes and masks.
uint32_t PatternCodes2(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
uint32_t PatternCodes3(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);
uint32_t PatternCodes4(const ColorIemContext& context, const CIEMService& dither, ColorIemBlock& block);

// The digit of neighbour v of c and the pattern number at `distance`.
int Digit(int c, int v);
int PatternNumber(const ColorIemContext& context, int p, int i, int distance);

}  // namespace tvra::reference
