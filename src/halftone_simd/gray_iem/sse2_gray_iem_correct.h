// The gray edge block correction: a pixel next to a thin lighter line across
// its edge (one or two pixels wide, straight or slanted, or with an object
// plane a neighbour of object type 0x37 or 0x1B) leaves the uncorrected set,
// and where the tuning table's write flag says so its level is raised toward
// that neighbour.
#pragma once

#include <cstdint>

#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra {

// Bytes of the gray tuning table 2 the correction reads; "+ e" ones are
// read at the edge level e (0, 1 or 2).
inline constexpr int kGrayIemEdgeStep = 0;        // a gap needs a step larger than this
inline constexpr int kGrayIemFlatLimit = 9;       // the far side of a gap lies nearer P than this
inline constexpr int kGrayIemRaiseGain = 10;
inline constexpr int kGrayIemLightFloor = 11;     // + e
inline constexpr int kGrayIemOneGapFlags = 16;    // write flags by class bit
inline constexpr int kGrayIemWideGapFlags = 17;   // two-pixel and slanted gaps
inline constexpr int kGrayIemObject37Flags = 18;
inline constexpr int kGrayIemObject1BFlags = 19;
inline constexpr int kGrayIemOneGapStrength = 19;        // + e
inline constexpr int kGrayIemOneGapCornerStrength = 21;  // + e
inline constexpr int kGrayIemWideGapStrength = 23;       // + e
inline constexpr int kGrayIemWideGapCornerStrength = 25; // + e
inline constexpr int kGrayIemObject37Strength = 27;      // + e
inline constexpr int kGrayIemObject37CornerStrength = 29;
inline constexpr int kGrayIemObject1BStrength = 31;
inline constexpr int kGrayIemObject1BCornerStrength = 33;

// The bytes of table 2 the correction reads at one edge level, read once
// for a band.
struct IemCorrectionParams {
    IemCorrectionParams(const uint8_t* t2, int e)
        : edgeStep(t2[kGrayIemEdgeStep]),
          nearTolerance(t2[kGrayIemNearTolerance]),
          flatLimit(t2[kGrayIemFlatLimit]),
          raiseGain(t2[kGrayIemRaiseGain]),
          lightFloor(t2[kGrayIemLightFloor + e]),
          oneGapFlags(t2[kGrayIemOneGapFlags]),
          wideGapFlags(t2[kGrayIemWideGapFlags]),
          object37Flags(t2[kGrayIemObject37Flags]),
          object1BFlags(t2[kGrayIemObject1BFlags]),
          oneGap(t2[kGrayIemOneGapStrength + e]),
          oneGapCorner(t2[kGrayIemOneGapCornerStrength + e]),
          wideGap(t2[kGrayIemWideGapStrength + e]),
          wideGapCorner(t2[kGrayIemWideGapCornerStrength + e]),
          object37(t2[kGrayIemObject37Strength + e]),
          object37Corner(t2[kGrayIemObject37CornerStrength + e]),
          object1B(t2[kGrayIemObject1BStrength + e]),
          object1BCorner(t2[kGrayIemObject1BCornerStrength + e]) {}
    uint8_t edgeStep, nearTolerance, flatLimit, raiseGain, lightFloor;
    uint8_t oneGapFlags, wideGapFlags, object37Flags, object1BFlags;
    uint8_t oneGap, oneGapCorner, wideGap, wideGapCorner, object37, object37Corner, object1B, object1BCorner;
};

// Corrects the pixels of masks.input (the correction set of the
// classification) in `levels` (16 bytes, 16-byte aligned); writes
// masks.flagged (the raised pixels) and masks.uncorrected (the active pixels
// no rule matched). Returns the flagged pixels. `params` are read at the
// edge level ctx.edgeLevel. The Ex form also applies the object rules
// through ctx.objectRows.
uint32_t SSE2MonoIemCorrectBlockEx(uint8_t* levels, IemBlockMasks& masks, const IemCorrectionParams& params,
                                   const IemBlockContext& ctx);
uint32_t SSE2MonoIemCorrectBlockNo(uint8_t* levels, IemBlockMasks& masks, const IemCorrectionParams& params,
                                   const IemBlockContext& ctx);

}  // namespace tvra
