/*
 * Runs colour screening with edge enhancement for one band. The kernel checks its inputs, derives
 * the edge settings and asks the block sequence what work they call for: it then refuses the band,
 * screens it plainly, or sets up a line fill and a hook that the screening frame calls around each
 * block. A return of 0 means the band was refused or its setup failed; otherwise the result is
 * that of the screening run. The template is defined here, so the instantiations at the end fix
 * which combinations can be linked.
 */
#include "halftone_simd/colour_multi/colour_edge_kernels.h"

#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone_simd/colour_multi/colour_edge_hook.h"
#include "interface/pipeline_types.h"

namespace tvra {

namespace {

// All four tables are required, even for a band that turns out to need no edge work. This check
// also covers the null dither pointer that the kernel dereferences later.
bool HasEdgeTables(const CIEMService* dither) {
    return dither != nullptr && dither->iemTable1 != nullptr && dither->iemTable2 != nullptr &&
           dither->iemTable3 != nullptr && dither->iemTable4 != nullptr;
}

template <ColourShape kShape, ColourObjectRule kRule, class Hook>
int32_t RunFrame(const ColourScreenBand& band, Hook& hook) {
    // The cap step is a template argument of the frame, so the run-time choice is made once per
    // band. Shapes without cap bits never instantiate the capped frame.
    if constexpr (kShape.capBits != 0) {
        if (band.capParams != nullptr) return RunColourFrame<kShape, kRule, true>(band, hook);
    }
    return RunColourFrame<kShape, kRule, false>(band, hook);
}

}  // namespace

template <ColourShape kShape, ColorIemOutput kOutput, bool kObject, int kMethod>
int32_t SSE2ColourEdgeKernel(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                             const HalftoneSettings* settings, const ScreenSet* screens) {
    constexpr ColourObjectRule kRule = kObject ? ColourObjectRule::kTypes : ColourObjectRule::kNone;
    using Hook = ColorEdgeHook<kObject, kOutput, kMethod>;
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    if (!HasEdgeTables(dither)) return 0;
    const auto* side = static_cast<const BandSideRecord*>(output->side);
    const ColorIemFillOptions options = ColorIemFillOptionsOf(kOutput == ColorIemOutput::kBiLevel && !kShape.halfHeight,
                                                              kObject, kMethod, settings->patternOpt);
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(*settings, side, options);
    const ColorIemLineWork work = Hook::Sequence::LineWork(bandSettings.trapping);
    // Decided before the band is prepared, so the refusal comes before any screening has started.
    if (work == ColorIemLineWork::kNeedsTrapping) return 0;

    ColourScreenBand band;
    if (work == ColorIemLineWork::kNoEdgeWork) {
        // As the family's screening kernel, with its alternate screens.
        constexpr ColourShape kPlain = kMethod == 3 && kOutput == ColorIemOutput::kBiLevel ? kColourBiDoubleShape : kShape;
        if (!PrepareColourScreenBand(kPlain, kRule, *output, *input, *settings, *screens, dither, band)) return 0;
        return ScreenColourBand<kPlain, kRule>(band);
    }
    if (!PrepareColourScreenBand(kShape, kRule, *output, *input, *settings, *screens, dither, band)) return 0;

    ColorIemPlanarBand planar;
    planar.line0 = band.planes[0];
    planar.bytesPerLine = band.inputStride;
    // One stride serves all planes, so they must lie at equal distances in memory, in plane order.
    planar.planeStride = band.planes[1] - band.planes[0];
    planar.width = input->width;
    // Lines are counted from the band's first line, with the context lines outside it: 128 lines
    // with 3 above and 2 below give the range -3 to 129.
    planar.firstLine = -input->contextAbove;
    planar.lastLine = input->lines - 1 + input->contextBelow;
    planar.objectLine0 = band.objects;
    // Declared before the fill and the hook, so it outlives both while the frame runs.
    EdgeWindowStorage ownStorage;  // used only without the service's storage
    ColorIemLineFill fill;
    if (!fill.Init(planar, bandSettings, options, WindowStorageOr(dither->windowStorage, ownStorage))) return 0;
    // The hook keeps a reference to the fill, which must therefore stay alive and in place until
    // the frame returns.
    Hook hook(fill, *dither, bandSettings.remapEnable, settings->patternOpt);
    return RunFrame<kShape, kRule>(band, hook);
}

// Each use instantiates the kernel twice, with and without object types.
#define TVRA_COLOUR_EDGE_KERNEL(shape, output, method)                                                     \
    template int32_t SSE2ColourEdgeKernel<shape, ColorIemOutput::output, true, method>(                       \
        BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*, const ScreenSet*); \
    template int32_t SSE2ColourEdgeKernel<shape, ColorIemOutput::output, false, method>(                      \
        BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*, const ScreenSet*);

// A new pairing of shape, output and method needs its own line here, or callers will fail to link.
// Method 3 appears only with double-size shapes, whose two output rows per input line its hook
// passes on for rework.
TVRA_COLOUR_EDGE_KERNEL(kColourHalfHeightShape, kBiLevel, 1)
TVRA_COLOUR_EDGE_KERNEL(kColourHalfHeightShape, kBiLevel, 2)
TVRA_COLOUR_EDGE_KERNEL(kColourSame2BitShape, kTwoBit, 1)
TVRA_COLOUR_EDGE_KERNEL(kColourSame2BitShape, kTwoBit, 2)
TVRA_COLOUR_EDGE_KERNEL(kColour4BitShape, kFourBit, 1)
TVRA_COLOUR_EDGE_KERNEL(kColour4BitShape, kFourBit, 2)
TVRA_COLOUR_EDGE_KERNEL(kColourDouble2BitShape, kTwoBit, 3)
TVRA_COLOUR_EDGE_KERNEL(kColourBiSameShape, kBiLevel, 1)
TVRA_COLOUR_EDGE_KERNEL(kColourBiSameShape, kBiLevel, 2)
TVRA_COLOUR_EDGE_KERNEL(kColourBiWideShape, kBiLevel, 1)
TVRA_COLOUR_EDGE_KERNEL(kColourBiWideShape, kBiLevel, 2)
TVRA_COLOUR_EDGE_KERNEL(kColourBiDoubleShape, kBiLevel, 1)
TVRA_COLOUR_EDGE_KERNEL(kColourBiDoubleShape, kBiLevel, 2)
TVRA_COLOUR_EDGE_KERNEL(kColourBiDoubleIem3Shape, kBiLevel, 3)

#undef TVRA_COLOUR_EDGE_KERNEL

}  // namespace tvra
