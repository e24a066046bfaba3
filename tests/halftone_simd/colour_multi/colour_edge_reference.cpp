/*
 * Computes the expected output of an edge kernel by running the plain screening model, ScreenBand,
 * with hooks around each block. EdgeBand turns its run-time family, object flag and method into
 * template arguments, and Run sets up the line fill, the block sequence and the hooks. Before a
 * block is screened, the sequence supplies its levels, alternate pixels and value masks; for
 * method 3 a second hook reworks the stored cells. The hooks share one context and one block
 * record, so each block must go through before, screening and after in turn before the next one
 * starts.
 */
#include "halftone_simd/colour_multi/colour_edge_reference.h"

#include <algorithm>
#include <cstring>

#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "halftone_simd/colour_iem/colour_iem_reference.h"
#include "halftone_simd/colour_screening/colour_screening_reference.h"
#include "interface/pipeline_types.h"

namespace tvra::reference {

namespace {

// The two enums share most of their names, so the mapping is spelled out case by case. The return
// after the switch only serves a value that is none of the enumerators.
Family FamilyOf(EdgeFamily f) {
    switch (f) {
        case EdgeFamily::kHalfHeight: return kHalfHeight;
        case EdgeFamily::kSame2Bit: return kSame2Bit;
        case EdgeFamily::kFourBit: return k4Bit;
        case EdgeFamily::kDouble2Bit: return kDouble2Bit;
        case EdgeFamily::kBiSame: return kBiSame;
        case EdgeFamily::kBiWide: return kBiWide;
        case EdgeFamily::kBiDouble: return kBiDouble;
    }
    return {};
}

// The edge steps as the screening model's block hook: the sequence on the
// per-pixel step models gives the levels, the alternate pixels and the
// value masks; method 3 reworks the screened cells after the block.
template <bool kObject, ColorIemOutput kOutput, int kMethod>
int32_t Run(EdgeFamily family, BandDescriptor& out, const BandDescriptor& in, const CIEMService& dither,
            const HalftoneSettings& settings, const ScreenSet& screens) {
    const BandSideRecord* side = static_cast<const BandSideRecord*>(out.side);
    // Method 2 alone fills three lines at a time, and it takes lines of tag 0 only when patternOpt
    // is set.
    ColorIemFillOptions options;
    options.fillsThreeLines = kMethod == 2;
    options.takesTagZeroLines = kMethod == 2 && settings.patternOpt != 0;
    // The 1-bit kernels without object plane of methods 1 and 2 give the
    // steps no disabled planes.
    const bool oneBit = kOutput == ColorIemOutput::kBiLevel && family != EdgeFamily::kHalfHeight;
    // False only for the 1-bit families without object plane under methods 1 and 2. Half height
    // runs on the bi-level steps too, but does not count as 1-bit here and keeps reading the
    // flags.
    options.readsPlaneDisabled = !(oneBit && !kObject && kMethod != 3);
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, side, options);
    ColorIemPlanarBand planar;
    planar.line0 = in.data;
    planar.bytesPerLine = in.bytesPerLine;
    // Widened to 64 bits before multiplying. With 40 bytes a line, 4 own lines and 3 context lines
    // on each side, the planes lie 400 bytes apart.
    planar.planeStride = int64_t{in.bytesPerLine} * (int64_t{in.lines} + in.contextAbove + in.contextBelow);
    planar.width = in.width;
    // Lines are numbered from the band's first own line: 4 lines with 3 of context on each side
    // run from -3 to 6.
    planar.firstLine = -in.contextAbove;
    planar.lastLine = in.lines - 1 + in.contextBelow;
    planar.objectLine0 = kObject ? screens.objectPlane : nullptr;
    ColorIemLineFill fill;
    EdgeWindowStorage storage;
    // A band the fill cannot take ends here, before anything is written.
    if (!fill.Init(planar, bandSettings, options, storage)) return 0;
    ColorIemBlockSequence<kObject, kOutput, kMethod, ReferenceStepSet<kObject>> sequence(
        dither, bandSettings.remapEnable, settings.patternOpt);

    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;
    // No own line has the number -1, so the first block always triggers a fill.
    int32_t filled = -1;
    Hooks hooks;
    hooks.before = [&](Block& b) {
        // Filled once per line; the later blocks of the line read the same context.
        if (b.line != filled) fill.Fill(filled = b.line, context);
        // The last argument has one bit per pixel present: 0xFFFF for 16 pixels, 0x1F for a last
        // block of 5. A false result is handed on to the screening model.
        if (!sequence.BeforeScreening(context, b.x, block, arrays, (1u << b.count) - 1)) return false;
        std::memcpy(b.levels, arrays.levels, sizeof b.levels);
        if (kObject) {
            b.nonBlank = sequence.NonBlank();
            b.alternate[kPlaneK] = context.objectTypeMask[2] | context.objectTypeMask[4];
            // The corrections' masks when they ran (they start at K's).
            const bool corrected = block.altScreenMask[kPlaneK] == b.alternate[kPlaneK];
            b.alternate[kPlaneC] = corrected ? block.altScreenMask[kPlaneC] : b.alternate[kPlaneK];
            b.alternate[kPlaneM] = corrected ? block.altScreenMask[kPlaneM] : b.alternate[kPlaneK];
        }
        // K, C and M can have value masks, Y cannot. The flag is set anew for each block, so a
        // mask left from an earlier block is not applied.
        for (int k = 0; k < 3; ++k) {
            b.hasValueMask[k] = block.multiLevelResult[k] != 0;
            if (b.hasValueMask[k]) std::memcpy(b.valueMask[k], block.multiLevelOut[k], 16);
        }
        return true;
    };
    if constexpr (kMethod == 3) {
        hooks.after = [&](const Block& b, BandDescriptor& o) {
            // The cells of line n on output lines 2n and 2n + 1.
            Iem3OutputRows rows;
            // A pixel takes two fields across, 4 bits at two bits a field and 2 bits at one. The
            // block at x 16 thus starts at byte 8 or byte 4.
            const int64_t byte = int64_t{b.x} * (kOutput == ColorIemOutput::kTwoBit ? 4 : 2) / 8;
            for (int k = 0; k < 3; ++k) {
                rows.upper[k] = o.data + (int64_t{k} * o.lines + 2 * int64_t{b.line}) * o.bytesPerLine + byte;
                rows.lower[k] = rows.upper[k] + o.bytesPerLine;
            }
            // Relies on the context and block that the hook before this same block left behind.
            sequence.AfterScreening(context, block, rows);
        };
    }
    // Lines of tag 0 that the method takes are handed over as tagged.
    BandDescriptor lines = in;
    // Cleared in a copy of the descriptor, so the caller's band keeps its tags.
    if (options.takesTagZeroLines) lines.lineTags = nullptr;
    // Method 3 screens with the default screens only.
    Family shape = FamilyOf(family);
    if (kMethod == 3) shape.alternates = false;
    const bool caps = settings.iemParam0 != 0;
    // The cap parameters are passed only when iemParam0 asks for them; null leaves the cap step
    // out.
    return ScreenBand(shape, kObject ? Rule::kTypes : Rule::kNone, out, lines, settings, screens,
                      caps ? dither.iemParams : nullptr, hooks);
}

template <bool kObject>
int32_t RunFamily(EdgeFamily family, int method, BandDescriptor& out, const BandDescriptor& in,
                  const CIEMService& dither, const HalftoneSettings& settings, const ScreenSet& screens) {
    // kDouble2Bit runs method 3 whatever is asked. For the other 2-bit and the 4-bit family
    // anything but 1 runs method 2. The default takes half height together with the 1-bit
    // families.
    switch (family) {
        case EdgeFamily::kSame2Bit:
            return method == 1 ? Run<kObject, ColorIemOutput::kTwoBit, 1>(family, out, in, dither, settings, screens)
                               : Run<kObject, ColorIemOutput::kTwoBit, 2>(family, out, in, dither, settings, screens);
        case EdgeFamily::kFourBit:
            return method == 1 ? Run<kObject, ColorIemOutput::kFourBit, 1>(family, out, in, dither, settings, screens)
                               : Run<kObject, ColorIemOutput::kFourBit, 2>(family, out, in, dither, settings, screens);
        case EdgeFamily::kDouble2Bit:
            return Run<kObject, ColorIemOutput::kTwoBit, 3>(family, out, in, dither, settings, screens);
        default:
            return method == 1   ? Run<kObject, ColorIemOutput::kBiLevel, 1>(family, out, in, dither, settings, screens)
                   : method == 2 ? Run<kObject, ColorIemOutput::kBiLevel, 2>(family, out, in, dither, settings, screens)
                                 : Run<kObject, ColorIemOutput::kBiLevel, 3>(family, out, in, dither, settings, screens);
    }
}

}  // namespace

int32_t EdgeBand(EdgeFamily family, bool objects, int method, BandDescriptor& output, const BandDescriptor& input,
                 const CIEMService& dither, const HalftoneSettings& settings, const ScreenSet& screens) {
    return objects ? RunFamily<true>(family, method, output, input, dither, settings, screens)
                   : RunFamily<false>(family, method, output, input, dither, settings, screens);
}

}  // namespace tvra::reference
