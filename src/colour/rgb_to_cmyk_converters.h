// RGB bands to the device's 8-bit CMYK, chunky (CMYK32, CMYK32PO8,
// CMYK32PE8) or planar (KCMY8X4 and the internal format 71), through the
// CMYK tables and the four colorant curves of the colour state:
// - one table for every pixel (kind 12),
// - one table per object type, neutral pixels of types 1 and 2 as pure K
//   (kind 16),
// - one table per E class, with a forced full K for marked pixels (kind 17).
// Each kernel is one body over a pixel layout and a table evaluation: the
// fast instances read fixed byte positions and evaluate the standard table
// by the fast form of the interpolation (a second body, held equal to the
// generic one by test), the generic ones go through `PixelLayout` and
// `InterpolateTetrahedral`; both give the same bytes.
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "colour/colour_kernel.h"
#include "tvra.h"

namespace tvra {

// Kind 12.
int32_t Rgb24ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Bgrx32ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Rgb24ToKcmy8x4Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
// Kind 16.
int32_t Bgro32ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbObjectToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Bgro32ToCmyk32Po8Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbObjectToCmyk32Po8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
// Kind 17.
int32_t Bgre32ToCmyk32Pe8Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t ExtraRgbToCmyk32Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Bgre32ToKcmy8x4Pe8Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t ExtraRgbToKcmy8x4Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);

// Class of an E byte for the generic kernels: from E OR 0xC0, 0xFE is class
// 0, 0xF7 and 0xFD class 1, 0xDB, 0xEB and 0xFB class 2; -1 for none.
int EClass(uint8_t e);

// The kernel of a kind for a pair of formats; null for a pair it does not
// convert.
ColourKernel SelectCmykKernel(int32_t kind, int32_t inputFormat, int32_t outputFormat);

}  // namespace tvra
