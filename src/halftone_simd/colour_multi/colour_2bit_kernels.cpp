// The 1:1 KCMY2X4 family: per pixel the count (0 to 3) of its three
// thresholds that its level reaches, four fields to a byte; the C and M cap
// step after each block when iemParam0 is set.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColor2BitEx, kColourSame2BitShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColor2BitNo, kColourSame2BitShape, kNone)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorMultiScreen2Bit, kColourSame2BitShape, kByte01)

}  // namespace tvra
