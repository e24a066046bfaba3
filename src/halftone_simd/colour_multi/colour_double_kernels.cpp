// The double-size KCMY2X4 family: each input pixel a 2 x 2 cell of 2-bit
// values, each screened at its own output column and row; default screens
// only, the object plane serves the blank-block skip alone.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

int32_t SSE2ScreenColorDoubleEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourDouble2BitShape, ColourObjectRule::kTypes>(output, input, dither, settings, screens);
}

int32_t SSE2ScreenColorDoubleNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourDouble2BitShape, ColourObjectRule::kNone>(output, input, dither, settings, screens);
}

}  // namespace tvra
