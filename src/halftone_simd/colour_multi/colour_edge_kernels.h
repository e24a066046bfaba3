// The edge-enhanced SSE2 colour kernels: one body over output shape, object
// plane and edge method, the screening frame run with the edge hook. The
// family dispatchers call them by these names.
#pragma once

#include <cstdint>

#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_multi/colour_screen_band.h"

namespace tvra {

// Screens the band with edge method kMethod. 0, nothing written, for a null
// band, settings or screen set, a dither object without its edge tables, a
// band the frame refuses, or a trapping value whose edge steps are not
// built; a trapping value outside 0 to 3 screens the band plainly.
template <ColourShape kShape, ColorIemOutput kOutput, bool kObject, int kMethod>
int32_t SSE2ColourEdgeKernel(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                             const HalftoneSettings* settings, const ScreenSet* screens);

// Method 3 at double size reads no alternate screen.
inline constexpr ColourShape kColourBiDoubleIem3Shape = [] {
    ColourShape s = kColourBiDoubleShape;
    s.alternates = false;
    return s;
}();

// Multi-level: KCMY2X4 at half height, 1:1 and double size, KCMY4X4.
template <bool kObject, int kMethod>
inline constexpr HalftoneKernelEntry kSSE2IemColorHalfHeight =
    SSE2ColourEdgeKernel<kColourHalfHeightShape, ColorIemOutput::kBiLevel, kObject, kMethod>;
template <bool kObject, int kMethod>
inline constexpr HalftoneKernelEntry kSSE2IemColor2Bit =
    SSE2ColourEdgeKernel<kColourSame2BitShape, ColorIemOutput::kTwoBit, kObject, kMethod>;
template <bool kObject, int kMethod>
inline constexpr HalftoneKernelEntry kSSE2IemColor4Bit =
    SSE2ColourEdgeKernel<kColour4BitShape, ColorIemOutput::kFourBit, kObject, kMethod>;
template <bool kObject>
inline constexpr HalftoneKernelEntry kSSE2Iem3ColorDouble =
    SSE2ColourEdgeKernel<kColourDouble2BitShape, ColorIemOutput::kTwoBit, kObject, 3>;

inline constexpr HalftoneKernelEntry SSE2Iem1ColorHalfHeightEx = kSSE2IemColorHalfHeight<true, 1>;
inline constexpr HalftoneKernelEntry SSE2Iem2ColorHalfHeightEx = kSSE2IemColorHalfHeight<true, 2>;
inline constexpr HalftoneKernelEntry SSE2Iem1ColorHalfHeightNo = kSSE2IemColorHalfHeight<false, 1>;
inline constexpr HalftoneKernelEntry SSE2Iem2ColorHalfHeightNo = kSSE2IemColorHalfHeight<false, 2>;
inline constexpr HalftoneKernelEntry SSE2Iem1Color2BitEx = kSSE2IemColor2Bit<true, 1>;
inline constexpr HalftoneKernelEntry SSE2Iem2Color2BitEx = kSSE2IemColor2Bit<true, 2>;
inline constexpr HalftoneKernelEntry SSE2Iem1Color2BitNo = kSSE2IemColor2Bit<false, 1>;
inline constexpr HalftoneKernelEntry SSE2Iem2Color2BitNo = kSSE2IemColor2Bit<false, 2>;
inline constexpr HalftoneKernelEntry SSE2Iem1Color4BitEx = kSSE2IemColor4Bit<true, 1>;
inline constexpr HalftoneKernelEntry SSE2Iem2Color4BitEx = kSSE2IemColor4Bit<true, 2>;
inline constexpr HalftoneKernelEntry SSE2Iem1Color4BitNo = kSSE2IemColor4Bit<false, 1>;
inline constexpr HalftoneKernelEntry SSE2Iem2Color4BitNo = kSSE2IemColor4Bit<false, 2>;
inline constexpr HalftoneKernelEntry SSE2Iem3ColorDoubleEx = kSSE2Iem3ColorDouble<true>;
inline constexpr HalftoneKernelEntry SSE2Iem3ColorDoubleNo = kSSE2Iem3ColorDouble<false>;

// Bi-level: KCMY1X4 at the Same, Wide and Double scales.
template <bool kObject, int kMethod>
inline constexpr HalftoneKernelEntry kSSE2ColorBiSameIem =
    SSE2ColourEdgeKernel<kColourBiSameShape, ColorIemOutput::kBiLevel, kObject, kMethod>;
template <bool kObject, int kMethod>
inline constexpr HalftoneKernelEntry kSSE2ColorBiWideIem =
    SSE2ColourEdgeKernel<kColourBiWideShape, ColorIemOutput::kBiLevel, kObject, kMethod>;
template <bool kObject, int kMethod>
inline constexpr HalftoneKernelEntry kSSE2ColorBiDoubleIem =
    SSE2ColourEdgeKernel<kMethod == 3 ? kColourBiDoubleIem3Shape : kColourBiDoubleShape, ColorIemOutput::kBiLevel,
                         kObject, kMethod>;

inline constexpr HalftoneKernelEntry SSE2ColorBiExSameIem1 = kSSE2ColorBiSameIem<true, 1>;
inline constexpr HalftoneKernelEntry SSE2ColorBiExWideIem1 = kSSE2ColorBiWideIem<true, 1>;
inline constexpr HalftoneKernelEntry SSE2ColorBiExDoubleIem1 = kSSE2ColorBiDoubleIem<true, 1>;
inline constexpr HalftoneKernelEntry SSE2ColorBiExSameIem2 = kSSE2ColorBiSameIem<true, 2>;
inline constexpr HalftoneKernelEntry SSE2ColorBiExWideIem2 = kSSE2ColorBiWideIem<true, 2>;
inline constexpr HalftoneKernelEntry SSE2ColorBiExDoubleIem2 = kSSE2ColorBiDoubleIem<true, 2>;
inline constexpr HalftoneKernelEntry SSE2ColorBiExDoubleIem3 = kSSE2ColorBiDoubleIem<true, 3>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoSameIem1 = kSSE2ColorBiSameIem<false, 1>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoWideIem1 = kSSE2ColorBiWideIem<false, 1>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoDoubleIem1 = kSSE2ColorBiDoubleIem<false, 1>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoSameIem2 = kSSE2ColorBiSameIem<false, 2>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoWideIem2 = kSSE2ColorBiWideIem<false, 2>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoDoubleIem2 = kSSE2ColorBiDoubleIem<false, 2>;
inline constexpr HalftoneKernelEntry SSE2ColorBiNoDoubleIem3 = kSSE2ColorBiDoubleIem<false, 3>;

}  // namespace tvra
