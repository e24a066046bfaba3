// The double-size KCMY2X4 family: each input pixel a 2 x 2 cell of 2-bit
// values, each screened at its own output column and row; default screens
// only, the object plane serves the blank-block skip alone.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColorDoubleEx, kColourDouble2BitShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColorDoubleNo, kColourDouble2BitShape, kNone)

}  // namespace tvra
