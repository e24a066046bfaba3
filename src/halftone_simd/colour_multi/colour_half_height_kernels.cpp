// The half-height KCMY2X4 family: each input line screened against 1-bit
// screens at its own row; an even line's dot is the upper, an odd line's the
// lower bit of each 2-bit field, ANDed into the prefilled output.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

int32_t SSE2ScreenColorHalfHeightEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourHalfHeightShape, ColourObjectRule::kTypes>(output, input, dither, settings, screens);
}

int32_t SSE2ScreenColorHalfHeightNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourHalfHeightShape, ColourObjectRule::kNone>(output, input, dither, settings, screens);
}

int32_t SSE2ColorMultiScreenHalfHeight(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourHalfHeightShape, ColourObjectRule::kByte01>(output, input, dither, settings, screens);
}

}  // namespace tvra
