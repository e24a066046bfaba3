// Scheme 23 for the compressors: a band of 1 to 4 bytes a pixel coded by
// EncCore into one area of the output per component plane.
#pragma once

#include <cstdint>
#include <optional>

#include "output/compress/byte_sink.h"

namespace tvra {

struct EncCoreBandLayout {
    int32_t planes = 0;
    int32_t planeArea = 0;  // bytes of each plane's area
    int64_t total() const { return int64_t{planes} * planeArea; }
};

// Nothing for a band without pixels or lines, or whose bytes per line over
// its width is not 1 to 4.
std::optional<EncCoreBandLayout> EncCoreLayoutOf(int32_t width, int32_t lines, int32_t bytesPerLine);

// Codes the band into the plane areas at the start of the sink's buffer
// (which holds layout.total() bytes): sets the plane sizes and the part
// layout, the length 0. False when the encoder failed; the sizes are 0.
bool EncCoreCodeBand(const uint8_t* source, int32_t width, int32_t lines, int32_t bytesPerLine,
                     const EncCoreBandLayout& layout, ByteSink& sink);

}  // namespace tvra
