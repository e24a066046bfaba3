// The 1:1 KCMY2X4 family: per pixel the count (0 to 3) of its three
// thresholds that its level reaches, four fields to a byte; the C and M cap
// step after each block when iemParam0 is set.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

int32_t SSE2ScreenColor2BitEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourSame2BitShape, ColourObjectRule::kTypes>(output, input, dither, settings, screens);
}

int32_t SSE2ScreenColor2BitNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourSame2BitShape, ColourObjectRule::kNone>(output, input, dither, settings, screens);
}

int32_t SSE2ColorMultiScreen2Bit(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColourSame2BitShape, ColourObjectRule::kByte01>(output, input, dither, settings, screens);
}

}  // namespace tvra
