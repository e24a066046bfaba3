// The edge-enhanced SSE2 colour kernels: one body over family, object plane
// and method. Per processed line it fills the edge context, per 16-pixel
// block (the line's last, shorter block included) it runs the block
// sequence, hands the corrected levels, the alternate-screen pixels and the
// value masks to the family's block screening, then runs the family's
// per-block step and, for method 3, the cell rework of the screened block.
//
// A family is the screening of one output geometry as an edge kernel drives
// it, one object per band:
//   static constexpr ColorIemOutput kOutput;  the sequence's output kind
//   int32_t Lines() const;     input lines with output lines to take them
//   int32_t Width() const;     pixels per line that are screened
//   bool ScreenBlock(const ColorEdgeScreenBlock&);  stores the four planes;
//                              true when it stored any
//   void FinishBlock(const ColorEdgeScreenBlock&);  the per-block step after
//                              the planes (the cyan and magenta fixup)
//   Iem3OutputRows CellRows(int32_t x) const;       method 3: the block's
//                              cells on the line's two output lines
//   void NextLine();           after every input line, processed or not
#pragma once

#include <cstdint>

#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "halftone_simd/colour_iem/sse2_colour_iem_step_set.h"

namespace tvra {

class CIEMService;
struct BandSideRecord;
struct HalftoneSettings;

// What a family screens of one block.
struct ColorEdgeScreenBlock {
    int32_t x = 0;
    uint32_t pixels = 0;    // the block's pixels inside the line
    uint32_t nonBlank = 0;  // the set-up's non-blank pixels
    const uint8_t* levels[kColorIemPlanes] = {};  // K, C, M, Y; 16-byte aligned
    uint32_t altScreen[3] = {};                   // K, C, M: pixels of the alternate screen
    // K, C, M: the value each screened value is ANDed with, byte i for
    // pixel i; null where the block has none.
    const uint8_t* valueMasks[3] = {};
};

// What the body reads besides the family.
struct ColorEdgeBandInputs {
    ColorIemPlanarBand band;
    const uint8_t* lineTags = nullptr;  // null: every line is tagged
    const HalftoneSettings* settings = nullptr;
    const BandSideRecord* side = nullptr;  // null reads as zeros
    const CIEMService* dither = nullptr;
    ColorIemWindowStorage* storage = nullptr;
};

// The fill options of a kernel: method 2 reads three lines each side and
// takes untagged lines with the pattern option; the bi-level kernels
// without object plane of methods 1 and 2 give the edge steps no disabled
// planes (their screening still skips them).
inline ColorIemFillOptions ColorEdgeFillOptions(bool biLevel, bool objects, int method, int32_t patternOpt) {
    ColorIemFillOptions options;
    options.fillsThreeLines = method == 2;
    options.takesTagZeroLines = method == 2 && patternOpt != 0;
    options.readsPlaneDisabled = !(biLevel && !objects && method != 3);
    return options;
}

// Whether the band's trapping value has its edge steps built; the
// dispatcher screens plainly (kNoEdgeWork) or refuses (kNeedsTrapping)
// otherwise.
template <bool kObject, ColorIemOutput kOutput, int kMethod>
ColorIemLineWork ColorEdgeWork(const HalftoneSettings& settings, const BandSideRecord* side) {
    using Sequence = ColorIemBlockSequence<kObject, kOutput, kMethod, SSE2ColorIemStepSet<kObject>>;
    const ColorIemBandSettings band = ColorIemSettingsOf(settings, side, ColorIemFillOptions{});
    return Sequence::LineWork(band.trapping);
}

// The pixels of the block at x inside a line of `width` pixels.
inline uint32_t ColorEdgeBlockPixels(int32_t x, int32_t width) {
    const int32_t n = width - x;
    return n >= kColorIemBlockPixels ? 0xFFFFu : (1u << n) - 1;
}

// Runs the band; 1 when a block was stored, else 0. The caller has checked
// the geometry and ColorEdgeWork.
template <bool kObject, int kMethod, typename Family>
int32_t RunColorEdgeBand(Family& family, const ColorEdgeBandInputs& in) {
    constexpr ColorIemOutput kOutput = Family::kOutput;
    using Sequence = ColorIemBlockSequence<kObject, kOutput, kMethod, SSE2ColorIemStepSet<kObject>>;
    const HalftoneSettings& settings = *in.settings;
    const ColorIemFillOptions options =
        ColorEdgeFillOptions(kOutput == ColorIemOutput::kBiLevel, kObject, kMethod, settings.patternOpt);
    const ColorIemBandSettings band = ColorIemSettingsOf(settings, in.side, options);
    ColorIemLineFill fill;
    if (!fill.Init(in.band, band, options, *in.storage)) return 0;
    Sequence sequence(*in.dither, band.remapEnable, settings.patternOpt);

    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;
    int32_t result = 0;
    const int32_t lines = family.Lines();
    const int32_t width = family.Width();
    for (int32_t n = 0; n < lines; ++n, family.NextLine()) {
        if (!fill.Processes(in.lineTags == nullptr ? 1 : in.lineTags[n])) continue;
        fill.Fill(n, context);
        for (int32_t x = 0; x < width; x += kColorIemBlockPixels) {
            ColorEdgeScreenBlock b;
            b.x = x;
            b.pixels = ColorEdgeBlockPixels(x, width);
            if (!sequence.BeforeScreening(context, x, block, arrays, b.pixels)) continue;
            b.nonBlank = sequence.NonBlank();
            for (int p = 0; p < kColorIemPlanes; ++p) b.levels[p] = arrays.levels[p];
            if constexpr (kObject) {
                // K keeps its object types; C and M take the pixels the
                // corrections moved to the alternate screen as well.
                const uint32_t alt = context.objectTypeMask[2] | context.objectTypeMask[4];
                b.altScreen[kPlaneK] = alt;
                b.altScreen[kPlaneC] = alt | block.altScreenMask[kPlaneC];
                b.altScreen[kPlaneM] = alt | block.altScreenMask[kPlaneM];
            }
            for (int k = 0; k < 3; ++k) {
                if (block.multiLevelResult[k] != 0) b.valueMasks[k] = arrays.multiLevel[k];
            }
            if (family.ScreenBlock(b)) result = 1;
            family.FinishBlock(b);
            if constexpr (kMethod == 3) sequence.AfterScreening(context, block, family.CellRows(x));
        }
    }
    return result;
}

}  // namespace tvra
