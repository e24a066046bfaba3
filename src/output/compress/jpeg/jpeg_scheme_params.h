// What the compressor's JPEG schemes put in their parameter strings.
#pragma once

#include <cstdint>

namespace tvra {

// The quality of a band image (scheme 22) from compressor parameter 8: 1
// gives 10, 2 gives 9, 3 gives 8, 4 gives 7, anything else 10.
int32_t JpegQualityFromParam(int32_t param);

// The ID_SOURCEFORMAT item for pixels of `bytesPerPixel` bytes: 3 RGB24, 4
// BGRO32, anything else GRAY8.
const char* JpegSourceFormatItem(int32_t bytesPerPixel);

// The bytes per pixel the item of `bytesPerPixel` describes (1, 3 or 4).
int32_t JpegItemBytesPerPixel(int32_t bytesPerPixel);

}  // namespace tvra
