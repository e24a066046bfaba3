// The band kernels of the RGB-to-RGB, gray and copy families: preview
// tables, byte reordering, luminance to gray through the gray curves, the
// object and E forms of gray, and plain line copies.
#pragma once

#include "colour/rgb_to_cmyk_converters.h"

namespace tvra {

int32_t RgbToRgbThroughLut(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t ReorderRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t ReorderExtraRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t ExtraRgbToInternalRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbToInternalGray(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Gray8ToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Gray8InvToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t GrayE16ToGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Gray8Po8ToGray8Po8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t RgbObjectToGray8Po8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t Gray8Pe8ToGray8Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t GrayE16ToGray8Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t CopyBandLines(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);
int32_t InvertBandLines(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state);

// Gray class of an E byte read as it stands: 254 class 0, 247 and 253
// class 1, 219, 235 and 251 class 2; -1 for every other byte.
int GrayEClass(uint8_t e);

// Luminance of an RGB pixel, weights 5, 9 and 2 sixteenths.
inline uint32_t Luminance(uint32_t r, uint32_t g, uint32_t b) { return (5 * r + 9 * g + 2 * b) >> 4; }

}  // namespace tvra
