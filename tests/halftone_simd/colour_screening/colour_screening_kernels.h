// The SSE2 colour screening kernels by family and object rule, with their
// per-pixel models, for the tests.
#pragma once

#include <cstdint>

#include "halftone/setup/kernel_entries.h"
#include "halftone_simd/colour_bi/sse2_colour_bi_kernels.h"
#include "halftone_simd/colour_multi/sse2_colour_multi_kernels.h"
#include "halftone_simd/colour_screening/colour_screening_reference.h"
#include "interface/pixel_format.h"

namespace tvra::test {

// Pairs a kernel with the model settings that describe the same work: family and rule are what
// reference::ScreenBand takes, and format is the layout of the output band the kernel writes.
// Every kernel has the same signature, so a test can loop over the table and size its bands from
// family and format without knowing the kernel.
struct ColourKernelCase {
    const char* name;
    reference::Family family;
    reference::Rule rule;
    HalftoneKernelEntry kernel;
    int32_t format;
};

using R = reference::Rule;
// The rule follows the kind of kernel: Ex rows use kTypes, No rows kNone and Screen rows kByte01;
// the double size 2-bit family has no kByte01 row. The format has to hold family.bits per output
// column. Half height therefore pairs with kKcmy2x4 although it has one threshold per pixel: its
// two bits are the dots of two input lines.
inline constexpr ColourKernelCase kColourKernelCases[] = {
    {"BiExSame", reference::kBiSame, R::kTypes, &SSE2ColorBiExSameScreen, kKcmy1x4},
    {"BiExWide", reference::kBiWide, R::kTypes, &SSE2ColorBiExWideScreen, kKcmy1x4},
    {"BiExDouble", reference::kBiDouble, R::kTypes, &SSE2ColorBiExDoubleScreen, kKcmy1x4},
    {"BiNoSame", reference::kBiSame, R::kNone, &SSE2ColorBiNoSameScreen, kKcmy1x4},
    {"BiNoWide", reference::kBiWide, R::kNone, &SSE2ColorBiNoWideScreen, kKcmy1x4},
    {"BiNoDouble", reference::kBiDouble, R::kNone, &SSE2ColorBiNoDoubleScreen, kKcmy1x4},
    {"BiScreenSame", reference::kBiSame, R::kByte01, &SSE2ColorBiScreenSame, kKcmy1x4},
    {"BiScreenWide", reference::kBiWide, R::kByte01, &SSE2ColorBiScreenWide, kKcmy1x4},
    {"BiScreenDouble", reference::kBiDouble, R::kByte01, &SSE2ColorBiScreenDouble, kKcmy1x4},
    {"HalfHeightEx", reference::kHalfHeight, R::kTypes, &SSE2ScreenColorHalfHeightEx, kKcmy2x4},
    {"HalfHeightNo", reference::kHalfHeight, R::kNone, &SSE2ScreenColorHalfHeightNo, kKcmy2x4},
    {"HalfHeightScreen", reference::kHalfHeight, R::kByte01, &SSE2ColorMultiScreenHalfHeight, kKcmy2x4},
    {"2BitEx", reference::kSame2Bit, R::kTypes, &SSE2ScreenColor2BitEx, kKcmy2x4},
    {"2BitNo", reference::kSame2Bit, R::kNone, &SSE2ScreenColor2BitNo, kKcmy2x4},
    {"2BitScreen", reference::kSame2Bit, R::kByte01, &SSE2ColorMultiScreen2Bit, kKcmy2x4},
    {"4BitEx", reference::k4Bit, R::kTypes, &SSE2ScreenColor4BitEx, kKcmy4x4},
    {"4BitNo", reference::k4Bit, R::kNone, &SSE2ScreenColor4BitNo, kKcmy4x4},
    {"4BitScreen", reference::k4Bit, R::kByte01, &SSE2ColorMultiScreen4Bit, kKcmy4x4},
    {"DoubleEx", reference::kDouble2Bit, R::kTypes, &SSE2ScreenColorDoubleEx, kKcmy2x4},
    {"DoubleNo", reference::kDouble2Bit, R::kNone, &SSE2ScreenColorDoubleNo, kKcmy2x4},
};

}  // namespace tvra::test
