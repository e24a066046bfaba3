// Byte-matrix transpose that the LZ and LZW band coders run first, so that
// the bytes lying under one another in successive lines become neighbours.
#pragma once

#include <cstdint>

namespace tvra {

// Writes the H rows of W source bytes as W rows of H bytes:
// destination[x * H + y] = source[y * W + x]. The two buffers must not overlap.
void TransposeBytes(uint8_t* destination, int32_t width, const uint8_t* source, int32_t height);

}  // namespace tvra
