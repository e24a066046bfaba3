// The KCMY4X4 family: per pixel the count (0 to 15) of its fifteen
// thresholds that its level reaches, two nibbles to a byte; the C and M cap
// step after each block when iemParam0 is set.
#include "halftone_simd/colour_multi/colour_screen_frame.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"

namespace tvra {

TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColor4BitEx, kColour4BitShape, kTypes)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ScreenColor4BitNo, kColour4BitShape, kNone)
TVRA_COLOUR_SCREENING_KERNEL(SSE2ColorMultiScreen4Bit, kColour4BitShape, kByte01)

}  // namespace tvra
