// The edge enhancement as the colour screening frame's hook: per processed
// line it fills the edge context, per block it runs the block sequence and
// hands the frame the corrected levels, the alternate-screen pixels the
// corrections read back and the value masks of the level step; after the
// frame has screened the block, method 3 reworks its cells.
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_step_set.h"
#include "halftone_simd/colour_multi/colour_screen_frame.h"

namespace tvra {

template <bool kObject, ColorIemOutput kOutput, int kMethod>
class ColorEdgeHook {
public:
    using Sequence = ColorIemBlockSequence<kObject, kOutput, kMethod, SSE2ColorIemStepSet<kObject>>;

    ColorEdgeHook(ColorIemLineFill& fill, const CIEMService& dither, int32_t remapEnable, int32_t patternOpt)
        : fill_(fill), sequence_(dither, remapEnable, patternOpt) {}

    bool TakesLine(uint8_t tag) const { return fill_.Processes(tag); }
    void StartLine(int32_t n) { fill_.Fill(n, context_); }

    bool BeforeBlock(ColourBlock& b) {
        if (!sequence_.BeforeScreening(context_, b.x, block_, arrays_, b.present)) return false;
        for (int p = 0; p < kColorIemPlanes; ++p) b.levels[p] = arrays_.levels[p];
        if constexpr (kObject) {
            // K keeps its object types; C and M take the pixels the
            // corrections moved to the alternate screen as well.
            const uint32_t alt = context_.objectTypeMask[2] | context_.objectTypeMask[4];
            b.nonBlank = sequence_.NonBlank();
            b.alternate[kPlaneK] = alt;
            b.alternate[kPlaneC] = alt | block_.altScreenMask[kPlaneC];
            b.alternate[kPlaneM] = alt | block_.altScreenMask[kPlaneM];
            b.alternate[kPlaneY] = 0;
        }
        for (int k = 0; k < 3; ++k) b.valueMasks[k] = block_.multiLevelResult[k] != 0 ? arrays_.multiLevel[k] : nullptr;
        b.valueMasks[kPlaneY] = nullptr;
        return true;
    }

    void AfterBlock(const ColourBlock&, const ColourBlockOutput& out) {
        if constexpr (kMethod == 3) {
            Iem3OutputRows rows;
            for (int k = 0; k < 3; ++k) {
                rows.upper[k] = out.bytes[k][0];
                rows.lower[k] = out.bytes[k][1];
            }
            sequence_.AfterScreening(context_, block_, rows);
        }
    }

private:
    ColorIemLineFill& fill_;
    Sequence sequence_;
    ColorIemContext context_;
    ColorIemBlock block_;
    ColorIemBlockArrays arrays_;
};

}  // namespace tvra
