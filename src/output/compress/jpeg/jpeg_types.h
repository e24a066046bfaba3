// The small types shared by the JPEG stream writer, its band encoders and
// the compressor's JPEG schemes.
#pragma once

#include <cstdint>

namespace tvra {

// Byte order of the source pixels.
enum JpegPixelLayout : int32_t {
    kJpegLayoutNone = 0,
    kJpegLayoutGray = 1,  // one byte
    kJpegLayoutRGB = 2,   // R, G, B
    kJpegLayoutBGR = 3,   // B, G, R
    kJpegLayoutXRGB = 4,  // ignored, R, G, B
    kJpegLayoutBGRX = 5,  // B, G, R, ignored
};

// Which band encoder codes the image: layout by chroma sampling (4:2:0 is a
// 16 x 16 MCU with the luminance sampled 2 x 2, 4:4:4 an 8 x 8 MCU).
enum JpegBandVariant : int32_t {
    kJpegVariantNone = 0,
    kJpegVariantGray = 21,
    kJpegVariantRGB420 = 22,
    kJpegVariantRGB444 = 23,
    kJpegVariantBGR420 = 24,
    kJpegVariantBGR444 = 25,
    kJpegVariantXRGB420 = 26,
    kJpegVariantXRGB444 = 27,
    kJpegVariantBGRX420 = 28,
    kJpegVariantBGRX444 = 29,
};

struct JpegImageInfo {
    JpegPixelLayout layout = kJpegLayoutNone;
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t xResolution = 0;
    uint16_t yResolution = 0;
};

// Appends `count` bytes to the sink that `context` names.
using JpegWriteCallback = void (*)(const uint8_t* bytes, void* context, int32_t count);

}  // namespace tvra
