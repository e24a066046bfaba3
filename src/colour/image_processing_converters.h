// Sharpening and skin-tone smoothing of gray and RGB bands (ID_RGBIP) on
// their way to gray, RGB, E or CMYK output. Every kernel is one body over
// the source and destination layouts and two windows: a sharpening window
// and, for the Enhance kernels, the smoothing window around skin tones. The
// windows depend on the resolution class and are laid out once per band.
//
// The kernels read the context lines above and below the lines they
// convert; lines a band does not carry read as white. A blank source pixel
// (white, or marked blank by its object or E byte) is never written.
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "colour/colour_kernel.h"
#include "tvra.h"

namespace tvra {

// Sharpening with the small window: GRAY8 or GRAYE16 (gray byte first) to
// GRAY8, RGB to RGB, E to E.
int32_t SharpenGray8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                     const ColourBandContext& context);
int32_t SharpenGrayE16(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                       const ColourBandContext& context);
int32_t SharpenRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                   const ColourBandContext& context);
int32_t SharpenExtraRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context);

// Contrast enhancement of gray (GRAY8, or GRAYE16 read by its gray byte):
// sharpening and the block tone mapping as the page's statistics allow;
// without statistics every level is copied.
int32_t EnhanceGrayIbce8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                         const ColourBandContext& context);
int32_t EnhanceGrayIbceE16(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                           const ColourBandContext& context);

// Skin-tone smoothing (and, with contrast enhancement, sharpening with the
// wide window) to RGB, E and CMYK output. The fast members fix the common
// layouts and give the bytes of the general ones; the BGRO32 to RGB24 one
// takes an O byte of 255 as the blank mark.
int32_t EnhanceBgro32ToRgb24Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                 const ColourBandContext& context);
int32_t EnhanceRgbToRgb(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                        const ColourBandContext& context);
int32_t EnhanceBgre32ToBgre32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                  const ColourBandContext& context);
int32_t EnhanceExtraToExtra(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                            const ColourBandContext& context);
int32_t EnhanceRgb24ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                 const ColourBandContext& context);
int32_t EnhanceRgbToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                           const ColourBandContext& context);
int32_t EnhanceRgb24ToKcmy8x4Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                  const ColourBandContext& context);
int32_t EnhanceRgbToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                            const ColourBandContext& context);
int32_t EnhanceBgre32ToCmyk32Pe8Fast(const BandDescriptor& in, BandDescriptor& out,
                                     const ColorConversionState& state, const ColourBandContext& context);
int32_t EnhanceExtraToCmyk32Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                const ColourBandContext& context);
int32_t EnhanceBgre32ToKcmy8x4Pe8Fast(const BandDescriptor& in, BandDescriptor& out,
                                      const ColorConversionState& state, const ColourBandContext& context);
int32_t EnhanceExtraToKcmy8x4Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& state,
                                 const ColourBandContext& context);

// The kernel of an image-processing kind (18 to 30) for a pair of formats;
// null for a kind or pair this build does not convert.
BandContextKernel SelectImageProcessingKernel(int32_t kind, int32_t inputFormat, int32_t outputFormat);

}  // namespace tvra
