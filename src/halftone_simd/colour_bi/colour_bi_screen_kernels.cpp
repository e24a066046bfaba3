// The bi-level screening kernels: one body (the colour frame) over the three
// scales and the three object rules. A pixel's dot is 1 where its level
// reaches its threshold; at Wide and Double each half of a block is screened
// as 16 output columns, and skipped when its eight levels are 255.
#include "halftone_simd/colour_bi/sse2_colour_bi_kernels.h"
#include "halftone_simd/colour_multi/colour_screen_frame.h"

namespace tvra {

#define TVRA_COLOUR_BI_SCREEN(name, shape, rule)                                                       \
    int32_t name(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,       \
                 const HalftoneSettings* settings, const ScreenSet* screens) {                         \
        return RunColourScreeningKernel<shape, ColourObjectRule::rule>(output, input, dither, settings, screens); \
    }
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiExSameScreen, kColourBiSameShape, kTypes)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiExWideScreen, kColourBiWideShape, kTypes)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiExDoubleScreen, kColourBiDoubleShape, kTypes)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiNoSameScreen, kColourBiSameShape, kNone)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiNoWideScreen, kColourBiWideShape, kNone)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiNoDoubleScreen, kColourBiDoubleShape, kNone)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiScreenSame, kColourBiSameShape, kByte01)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiScreenWide, kColourBiWideShape, kByte01)
TVRA_COLOUR_BI_SCREEN(SSE2ColorBiScreenDouble, kColourBiDoubleShape, kByte01)
#undef TVRA_COLOUR_BI_SCREEN

}  // namespace tvra
