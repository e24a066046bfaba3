// The SSE2 bi-level colour kernels (planar KCMY to KCMY1X4) at the Same,
// Wide (two dots side by side per pixel) and Double (2 x 2 dots) scales,
// with their mode dispatchers. Every one takes the arguments of a
// HalftoneKernelEntry, checks the band for its scale (0 when refused) and
// returns 1 when it wrote a plane of a block, else 0. Ex: object plane, types
// 0x37 and 0x3D on the alternate screens; No: no object plane;
// SSE2ColorBiScreen*: object byte 0x01 on the alternate screens.
#pragma once

#include "halftone/setup/kernel_entries.h"

namespace tvra {

#define TVRA_COLOUR_BI_KERNEL(name)                                                                   \
    int32_t name(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*, \
                 const ScreenSet*)
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiExSameScreen);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiExWideScreen);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiExDoubleScreen);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiNoSameScreen);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiNoWideScreen);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiNoDoubleScreen);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiScreenSame);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiScreenWide);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiScreenDouble);
// The mode dispatchers.
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiExSame);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiExWide);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiExDouble);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiNoSame);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiNoWide);
TVRA_COLOUR_BI_KERNEL(SSE2ColorBiNoDouble);
#undef TVRA_COLOUR_BI_KERNEL

}  // namespace tvra
