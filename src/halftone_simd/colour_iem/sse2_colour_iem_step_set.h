// The SSE2 steps as one step set, the form in which the block sequence
// calls them: one static member per step, Ex or No by kObject.
#pragma once

#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/colour_iem_trap_steps.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_steps.h"

namespace tvra {

// Forwards each call of the block sequence to the matching SSE2 function, choosing the Ex or No
// variant at compile time from kObject. It holds no state: everything passes through the context,
// the block and the tables. Setup comes first, because it fills the levels and masks the later
// steps work on, and PatternCodes precedes Classify, which reads its codes. Parameter order
// differs between members because it follows the functions they call. Status results are dropped;
// only the masks of Setup and of the later pattern passes are returned.
template <bool kObject>
struct SSE2ColorIemStepSet {
    static uint32_t Setup(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        // The Ex variant reads the object row without a null test, so kObject may be true only for
        // a band that has an object plane.
        return kObject ? SSE2ColorIemSetupBlockEx(c, d, b) : SSE2ColorIemSetupBlockNo(c, d, b);
    }
    static void Remap(ColorIemContext& c, ColorIemBlock& b, const CIEMService& d, int i) {
        // Runs after Setup, which would otherwise overwrite the remapped levels with the input.
        // The remap samples the context rows, so the order of the pixels does not matter.
        kObject ? SSE2ColorRemapPixelEx(c, b, d, i) : SSE2ColorRemapPixelNo(c, b, d, i);
    }
    static void PatternCodes(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        SSE2ColorIemPatternCodes(c, d, b);
    }
    // Neither this step nor PatternCodes has variants: object types reach them only through
    // edgeMask.
    static void Classify(ColorIemContext& c, ColorIemBlock& b) { SSE2ColorIemClassify(c, b); }
    static void CorrectMarkedPixel(const CIEMService& d, ColorIemContext& c, ColorIemBlock& b, int i) {
        kObject ? SSE2ColorIemCorrectMarkedPixelEx(d, c, b, i) : SSE2ColorIemCorrectMarkedPixelNo(d, c, b, i);
    }
    // Trapping: the first correction (kMethod2Maximum: method 2 at trapping
    // 3), the pattern passes at distances 2 and 3 and their corrections.
    template <bool kMethod2Maximum>
    static void CorrectPixel(const ColorIemContext& c, const CIEMService& d, int i, ColorIemBlock& b) {
        if constexpr (kMethod2Maximum) {
            kObject ? SSE2ColorIemMethod2CorrectPixelAEx(c, d, i, b) : SSE2ColorIemMethod2CorrectPixelANo(c, d, i, b);
        } else {
            kObject ? SSE2ColorIemCorrectPixelEx(c, d, i, b) : SSE2ColorIemCorrectPixelNo(c, d, i, b);
        }
    }
    static uint32_t PatternCodes2(const ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return SSE2ColorIemPatternCodes2(c, d, b);
    }
    static uint32_t PatternCodes3(const ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return SSE2ColorIemPatternCodes3(c, d, b);
    }
    static uint32_t PatternCodes4(const ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        return SSE2ColorIemPatternCodes4(c, d, b);
    }
    static void CorrectPixel2(const ColorIemContext& c, ColorIemBlock& b, int i) {
        kObject ? SSE2ColorIemCorrectPixel2Ex(c, b, i) : SSE2ColorIemCorrectPixel2No(c, b, i);
    }
    static void CorrectPixelB(const ColorIemContext& c, int i, ColorIemBlock& b, const CIEMService& d) {
        kObject ? SSE2ColorIemMethod2CorrectPixelBEx(c, i, b, d) : SSE2ColorIemMethod2CorrectPixelBNo(c, i, b, d);
    }
    static void CorrectPixelC(const ColorIemContext& c, ColorIemBlock& b, int i) {
        kObject ? SSE2ColorIemMethod2CorrectPixelCEx(c, b, i) : SSE2ColorIemMethod2CorrectPixelCNo(c, b, i);
    }
    static void WriteBack(ColorIemContext& c, ColorIemBlock& b, const CIEMService& d) {
        kObject ? SSE2ColorIemWriteBackEx(c, b, d) : SSE2ColorIemWriteBackNo(c, b, d);
    }
    static void WriteBackMulti(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        kObject ? SSE2ColorIemWriteBackMultiEx(c, d, b) : SSE2ColorIemWriteBackMultiNo(c, d, b);
    }
    static void Method2Step(ColorIemContext& c, const CIEMService& d, uint32_t mask, ColorIemBlock& b) {
        // Takes its averages from the input rows, so a pixel it smooths loses any level an earlier
        // step gave it.
        SSE2ColorIemMethod2Step(c, d, mask, b);
    }
    static void Method3StepEx(ColorIemContext& c, const CIEMService& d, ColorIemBlock& b) {
        // Calls the same function whatever kObject is. It selects by objectTypeMask[1], which the
        // No set-up fills with all non-white pixels, so after that set-up it would work on every
        // untouched edge pixel.
        SSE2ColorIemMethod3StepEx(c, d, b);
    }
    static void Method3Step(ColorIemBlock& b, const CIEMService& d, ColorIemContext& c, uint32_t mask) {
        // Starts from the input level of Y, so running it after Method3StepEx replaces that step's
        // Y result on the pixels both select.
        SSE2ColorIemMethod3Step(b, d, c, mask);
    }
    template <int kBits>
    static void LevelPixel(int i, ColorIemContext& c, ColorIemBlock& b, const CIEMService& d) {
        // Any kBits other than 2 takes the 4-bit routine; no other depth is rejected.
        if constexpr (kBits == 2) {
            kObject ? SSE2ColorIemLevelPixel2BitEx(i, c, b, d) : SSE2ColorIemLevelPixel2BitNo(i, c, b, d);
        } else {
            kObject ? SSE2ColorIemLevelPixel4BitEx(i, c, b, d) : SSE2ColorIemLevelPixel4BitNo(i, c, b, d);
        }
    }
    template <bool kMulti>
    static void CellPixel(int k, const ColorIemBlock& b, const CIEMService& d, const ColorIemContext& c,
                          const Iem3OutputRows& rows) {
        if constexpr (kMulti) {
            kObject ? SSE2ColorIem3PixelMultiEx(k, b, d, c, rows) : SSE2ColorIem3PixelMultiNo(k, b, d, c, rows);
        } else {
            kObject ? SSE2ColorIem3PixelBiEx(k, b, d, c, rows) : SSE2ColorIem3PixelBiNo(k, b, d, c, rows);
        }
    }
};

}  // namespace tvra
