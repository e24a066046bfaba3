// The half-height KCMY2X4 family: each input line screened against 1-bit
// screens at its own row; an even line's dot is the upper, an odd line's the
// lower bit of each 2-bit field, ANDed into the prefilled output.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColorHalfHeightEx, kColourHalfHeightShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColorHalfHeightNo, kColourHalfHeightShape, kNone)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorMultiScreenHalfHeight, kColourHalfHeightShape, kByte01)

}  // namespace tvra
