// The KCMY4X4 family: per pixel the count (0 to 15) of its fifteen
// thresholds that its level reaches, two nibbles to a byte; the C and M cap
// step after each block when iemParam0 is set.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

int32_t SSE2ScreenColor4BitEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColour4BitShape, ColourObjectRule::kTypes>(output, input, dither, settings, screens);
}

int32_t SSE2ScreenColor4BitNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColour4BitShape, ColourObjectRule::kNone>(output, input, dither, settings, screens);
}

int32_t SSE2ColorMultiScreen4Bit(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
        const HalftoneSettings* settings, const ScreenSet* screens) {
    return RunColourScreeningKernel<kColour4BitShape, ColourObjectRule::kByte01>(output, input, dither, settings, screens);
}

}  // namespace tvra
