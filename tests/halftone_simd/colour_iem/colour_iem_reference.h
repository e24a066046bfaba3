// Per-pixel models of the SSE2 colour edge steps, written one pixel and one
// plane at a time from their rules, that the SSE2 steps are compared with
// bit for bit. They read the band through the same context records.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/sse2_colour_iem.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_step_set.h"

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

// The block-wide steps by their per-pixel models; the per-pixel steps are
// scalar in both sets.
template <bool kObject>
struct ReferenceStepSet : SSE2ColorIemStepSet<kObject> {
    static uint32_t Setup(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return reference::SetupBlock(kObject, c, d, b);
    }
    static void PatternCodes(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        reference::PatternCodes(c, d, b);
    }
    static void Classify(ColorIemContext& c, ColorIemBlock& b) { reference::Classify(c, b); }
    static uint32_t PatternCodes2(const ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return reference::PatternCodes2(c, d, b);
    }
    static uint32_t PatternCodes3(const ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return reference::PatternCodes3(c, d, b);
    }
    static uint32_t PatternCodes4(const ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return reference::PatternCodes4(c, d, b);
    }
    static void WriteBack(ColorIemContext& c, ColorIemBlock& b, const CIEMService& d) {
        reference::WriteBack(kObject, true, c, d, b);
    }
    static void WriteBackMulti(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        reference::WriteBack(kObject, false, c, d, b);
    }
    static void Method2Step(ColorIemContext& c, const CIEMService& d, uint32_t mask, ColorIemBlock& b) {
        reference::Method2Step(c, d, mask, b);
    }
    static void Method3StepEx(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        reference::Method3StepEx(c, d, b);
    }
    static void Method3Step(ColorIemBlock& b, const CIEMService& d, ColorIemContext& c, uint32_t mask) {
        reference::Method3Step(b, d, c, mask);
    }
};

// The digit of neighbour v of c and the pattern number at `distance`.
int Digit(int c, int v);
int PatternNumber(const ColorIemContext& context, int p, int i, int distance);

}  // namespace tvra::reference
