// The bi-level screening kernels: one body (the colour frame) over the three
// scales and the three object rules. A pixel's dot is 1 where its level
// reaches its threshold; at Wide and Double each half of a block is screened
// as 16 output columns, and skipped when its eight levels are 255.
#include "halftone_simd/colour_bi/sse2_colour_bi_kernels.h"
#include "halftone_simd/colour_multi/colour_screen_frame.h"

namespace tvra {

TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiExSameScreen, kColourBiSameShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiExWideScreen, kColourBiWideShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiExDoubleScreen, kColourBiDoubleShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiNoSameScreen, kColourBiSameShape, kNone)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiNoWideScreen, kColourBiWideShape, kNone)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiNoDoubleScreen, kColourBiDoubleShape, kNone)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiScreenSame, kColourBiSameShape, kByte01)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiScreenWide, kColourBiWideShape, kByte01)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorBiScreenDouble, kColourBiDoubleShape, kByte01)

}  // namespace tvra
