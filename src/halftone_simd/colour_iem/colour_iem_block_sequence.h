// The order in which a colour kernel runs the edge steps on one 16-pixel
// block, for edge methods 1 to 3, with and without object plane. A kernel
// fills the line's context (ColorIemLineFill), then per block calls
// BeforeScreening, screens the block's levels when it returns true, and
// calls AfterScreening with the block's output cells (method 3 reworks them
// there). The last block of a line may hold fewer than 16 pixels: the
// kernel names the ones inside the line, and the others are blank and in
// no other mask (as neighbours they read as the line fill continues the
// line).
// Steps is the step set (SSE2ColorIemStepSet, or the tests' per-pixel
// models); the sequence itself exists once.
//
// Trapping: methods 1 and 3 at 1 to 3 and method 2 at 2 take the first
// trapping correction (method 3 without the second pattern pass), method 2
// at 3 the passes at distances 2 and 3 with their corrections; trapping 0,
// and 1 in method 2, the marked-pixel correction.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"
#include "halftone_simd/colour_iem/sse2_colour_iem.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra {

class CIEMService;

// What the kernel screens into: 1-bit (and HalfHeight), or 2- or 4-bit
// codes at the input's size (method 3: the 2-bit Double family).
enum class ColorIemOutput { kBiLevel, kTwoBit, kFourBit };

enum class ColorIemLineWork {
    kEdgeWork,
    kNoEdgeWork,      // trapping outside 0 to 3: the line is screened plainly
    kNeedsTrapping,   // kept for kernels that test it; every trapping road is built
};

// Calls step(i) for every set bit i of mask, lowest first.
template <typename Step>
inline void ForEachPixel(uint32_t mask, Step&& step) {
    for (mask &= 0xFFFF; mask != 0; mask &= mask - 1) step(__builtin_ctz(mask));
}

template <bool kObject, ColorIemOutput kOutput, int kMethod, typename Steps>
class ColorIemBlockSequence {
    static_assert(kMethod >= 1 && kMethod <= 3);
    static_assert(kMethod != 3 || kOutput != ColorIemOutput::kFourBit, "method 3 has no 4-bit family");
    static constexpr bool kMulti = kOutput != ColorIemOutput::kBiLevel;
    static constexpr uint8_t kMultiLevelFill = kOutput == ColorIemOutput::kFourBit ? 0x0F : 0x03;
    static constexpr uint32_t kAllPixels = 0xFFFF;

public:
    ColorIemBlockSequence(const CIEMService& dither, int32_t remapEnable, int32_t patternOpt)
        : dither_(dither), remap_(remapEnable != 0), patternOpt_(patternOpt == 1), edgeOption_(patternOpt != 0) {}

    static ColorIemLineWork LineWork(int32_t trapping) {
        if (trapping < 0 || trapping > 3) return ColorIemLineWork::kNoEdgeWork;
        return ColorIemLineWork::kEdgeWork;
    }

    // The head and the method's steps up to screening; false: the block is
    // skipped and its output stays as it is.
    // `pixels`: the block's pixels inside the line.
    bool BeforeScreening(ColorIemContext& context, int32_t blockX, ColorIemBlock& block, ColorIemBlockArrays& arrays,
                         uint32_t pixels = kAllPixels) {
        context.blockX = blockX;
        pixels_ = pixels;
        // The set-up reads nothing of the block but its level arrays and
        // writes only them and edgeMask; the other records are cleared once
        // the block turns out to take any step (most blocks of a text band
        // are blank and skipped).
        std::memset(arrays.levels, 0xFF, sizeof arrays.levels);
        for (int p = 0; p < kColorIemPlanes; ++p) block.levels[p] = arrays.levels[p];
        block.edgeMask = 0;
        const uint32_t* types = context.objectTypeMask;
        uint32_t s = Steps::Setup(context, dither_, block);
        if (pixels != kAllPixels) s = KeepLinePixels(context, block, s);
        nonBlank_ = s;
        if (s == 0) {
            // Without object plane a method-2 block of white still takes the
            // pattern step over all its pixels.
            if (kMethod == 2 && !kObject && patternOpt_) {
                ClearRecords(context, block, arrays);
                Steps::Method2Step(context, dither_, pixels_, block);
                return true;
            }
            return false;
        }
        ClearRecords(context, block, arrays);
        if (remap_) {
            const uint32_t r = (kObject ? (types[6] | types[1]) : 0) ^ s ^ block.edgeMask;
            ForEachPixel(r, [&](int i) { Steps::Remap(context, block, dither_, i); });
        }
        if constexpr (kMethod == 2) {
            if (context.trapping == 0 && context.edgeEnhance == 0 && !edgeOption_) return true;
            if (block.edgeMask == 0 && context.trapping != 3) {
                PatternStep(context, block, s);
                return true;
            }
        } else if (block.edgeMask == 0) {
            return true;
        }
        if constexpr (kObject) {
            for (uint32_t& alt : block.altScreenMask) alt = types[2] | types[4];
        }
        if constexpr (kMethod == 2) block.edgeMask = s;
        Steps::PatternCodes(context, dither_, block);

        if constexpr (kMethod == 1) {
            // X: the second pattern pass's result where it ran.
            uint32_t x = block.pass2Mask;
            if (context.trapping != 0) {
                x = TrapPixels(context, block);
            } else {
                CorrectMarkedPixels(context, block, block.pass1Mask != 0);
            }
            if constexpr (kMulti) {
                if (block.pass1Mask != 0 && context.planeDisabled[kPlaneY] == 0) {
                    Steps::WriteBackMulti(context, dither_, block);
                }
                block.edgeMask &= block.pass1Mask | x;
                LevelPixels(context, block, arrays);
            } else if (block.pass1Mask != 0) {
                Steps::WriteBack(context, block, dither_);
            }
        } else if constexpr (kMethod == 2) {
            const int32_t e = context.edgeEnhance;
            uint32_t x = block.pass2Mask;
            if (context.trapping == 2) {
                x = TrapPixels(context, block);
            } else if (context.trapping == 3) {
                MaximumTrapPixels(context, block);
            } else {
                CorrectMarkedPixels(context, block, e != 0 && block.pass1Mask != 0);
            }
            if (block.pass1Mask != 0) {
                if (kMulti ? e == 127 : e != 0) {
                    Steps::WriteBack(context, block, dither_);
                } else if (kMulti && e != 0 && context.planeDisabled[kPlaneY] == 0) {
                    Steps::WriteBackMulti(context, dither_, block);
                }
            }
            if constexpr (kMulti) block.edgeMask &= block.pass1Mask | x;
            PatternStep(context, block, s);
            if constexpr (kMulti) LevelPixels(context, block, arrays);
        } else {
            if (context.trapping != 0) {
                TrapFirstPixels<false>(context, block);
            } else {
                CorrectMarkedPixels(context, block, block.pass1Mask != 0);
            }
            if constexpr (kObject) {
                if ((block.edgeMask & types[1]) != 0) Steps::Method3StepEx(context, dither_, block);
                if (context.planeDisabled[kPlaneY] == 0) {
                    Steps::Method3Step(block, dither_, context, block.edgeMask & ~(types[0] | types[1]));
                }
                block.edgeMask &= block.pass1Mask;
            } else if (context.planeDisabled[kPlaneY] == 0) {
                Steps::Method3Step(block, dither_, context, block.edgeMask);
            }
        }
        return true;
    }

    // The set-up's non-blank pixels of the last block.
    uint32_t NonBlank() const { return nonBlank_; }

    // Method 3: the cell rework of the screened block; nothing otherwise.
    // The 2-bit cells are reworked for edge levels 1, 2 and 127 only, the
    // levels whose curves the table holds.
    void AfterScreening(ColorIemContext& context, ColorIemBlock& block, const Iem3OutputRows& rows) {
        if constexpr (kMethod == 3) {
            const int32_t e = context.edgeEnhance;
            if (kMulti && e != 1 && e != 2 && e != 127) return;
            const uint32_t* types = context.objectTypeMask;
            const uint32_t mask = kObject ? block.edgeMask & ~(types[0] | types[1]) : block.edgeMask;
            ForEachPixel(mask, [&](int k) { Steps::template CellPixel<kMulti>(k, block, dither_, context, rows); });
        }
    }

private:
    // Every record of the block but its levels and edgeMask, as a new block
    // has them; the code and flag arrays are ready from the start: method 2
    // may go straight to the pattern step, which writes flags.
    // Field by field, the arrays 16 bytes at a time: a string store of the
    // whole record costs more than a blank block's whole test.
    static void ClearRecords(ColorIemContext& context, ColorIemBlock& block, ColorIemBlockArrays& arrays) {
        static_assert(sizeof(ColorIemBlock) == 384, "a new record of the block is to be cleared here");
        block.pass1Mask = block.pass2Mask = block.pass4Mask = 0;
        block.storedDeltaMaskC = block.storedDeltaMaskM = 0;
        const __m128i zero = _mm_setzero_si128();
        for (int p = 0; p < kColorIemPlanes; ++p) {
            context.patternCodes[p] = arrays.codes[p];
            block.pixelFlags[p] = arrays.flags[p];
            block.activeMask[p] = 0;
            block.altScreenMask[p] = 0;
            _mm_store_si128(reinterpret_cast<__m128i*>(arrays.codes[p]), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(arrays.flags[p]), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(block.patternCodes2[p]), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(block.patternCodes4[p]), zero);
            _mm_store_si128(reinterpret_cast<__m128i*>(block.correctionMarks[p]), zero);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(block.storedDeltaC), zero);
        _mm_store_si128(reinterpret_cast<__m128i*>(block.storedDeltaM), zero);
        for (int k = 0; k < 3; ++k) {
            block.multiLevelOut[k] = nullptr;
            block.multiLevelResult[k] = 0;
        }
    }

    // The tail block: the pixels past the line's end are blank (in the blank
    // type mask, which the later passes leave out), in no other mask, and
    // keep level 255.
    uint32_t KeepLinePixels(ColorIemContext& context, ColorIemBlock& block, uint32_t s) const {
        for (uint32_t& types : context.objectTypeMask) types &= pixels_;
        context.objectTypeMask[0] |= ~pixels_ & kAllPixels;
        block.edgeMask &= pixels_;
        for (uint8_t* levels : block.levels) SSE2StoreByteMasked16(levels, 0xFF, ~pixels_ & kAllPixels);
        return s & pixels_;
    }

    void CorrectMarkedPixels(ColorIemContext& context, ColorIemBlock& block, bool run) {
        if (!run) return;
        Steps::Classify(context, block);
        ForEachPixel(block.pass1Mask, [&](int i) { Steps::CorrectMarkedPixel(dither_, context, block, i); });
    }

    template <bool kMethod2Maximum>
    void TrapFirstPixels(ColorIemContext& context, ColorIemBlock& block) {
        if (block.pass1Mask == 0) return;
        Steps::Classify(context, block);
        ForEachPixel(block.pass1Mask,
                     [&](int i) { Steps::template CorrectPixel<kMethod2Maximum>(context, dither_, i, block); });
    }

    // The first trapping correction, then the second pattern pass and its
    // correction; the pass's result, or pass2Mask where it did not run.
    uint32_t TrapPixels(ColorIemContext& context, ColorIemBlock& block) {
        TrapFirstPixels<false>(context, block);
        if (block.pass2Mask == 0) return block.pass2Mask;
        const uint32_t p2 = Steps::PatternCodes2(context, dither_, block);
        ForEachPixel(p2, [&](int i) { Steps::CorrectPixel2(context, block, i); });
        return p2;
    }

    // Method 2 at trapping 3: the first correction, then the passes at
    // distances 2 and 3 with theirs.
    void MaximumTrapPixels(ColorIemContext& context, ColorIemBlock& block) {
        TrapFirstPixels<true>(context, block);
        if (block.pass2Mask != 0) {
            const uint32_t p3 = Steps::PatternCodes3(context, dither_, block);
            ForEachPixel(p3, [&](int i) { Steps::CorrectPixelB(context, i, block, dither_); });
        }
        if (block.pass4Mask != 0) {
            const uint32_t p4 = Steps::PatternCodes4(context, dither_, block);
            ForEachPixel(p4, [&](int i) { Steps::CorrectPixelC(context, block, i); });
        }
    }

    void PatternStep(ColorIemContext& context, ColorIemBlock& block, uint32_t s) {
        if (!patternOpt_) return;
        const uint32_t* types = context.objectTypeMask;
        Steps::Method2Step(context, dither_, kObject ? s & ~(types[2] | types[4]) : pixels_, block);
    }

    // The forced multi-level codes, for edge levels 1 and 2.
    void LevelPixels(ColorIemContext& context, ColorIemBlock& block, ColorIemBlockArrays& arrays) {
        const int32_t e = context.edgeEnhance;
        if (block.edgeMask == 0 || (e != 1 && e != 2)) return;
        std::memset(arrays.multiLevel, kMultiLevelFill, sizeof arrays.multiLevel);
        for (int k = 0; k < 3; ++k) block.multiLevelOut[k] = arrays.multiLevel[k];
        constexpr int kBits = kOutput == ColorIemOutput::kFourBit ? 4 : 2;
        ForEachPixel(block.edgeMask, [&](int i) { Steps::template LevelPixel<kBits>(i, context, block, dither_); });
    }

    const CIEMService& dither_;
    bool remap_;
    bool patternOpt_;  // the pattern step runs
    bool edgeOption_;  // the pattern option turns method 2's edge steps on
    uint32_t pixels_ = kAllPixels;
    uint32_t nonBlank_ = 0;
};

}  // namespace tvra
