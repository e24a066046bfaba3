// The Huffman coding of one quantised 8 x 8 block into scan bytes.
#pragma once

#include <cstdint>

#include "output/compress/jpeg/jpeg_tables.h"

namespace tvra {

// Largest code of one block: 22 DC bits and 63 x 26 AC bits, every byte
// possibly stuffed, plus the carried partial byte.
inline constexpr int32_t kJpegBlockBufferSize = 512;

// Codes the block after `carried` (the carried bit state) into `out`, which
// holds kJpegBlockBufferSize bytes; `*byteCount` gets the number of whole
// bytes written. Returns the new carried bit state.
uint16_t EncodeJpegBlock(const JpegHuffmanCodes& codes, const int16_t* coefficients,
                         int16_t previousDc, uint16_t carried, uint8_t* out, int32_t* byteCount);

}  // namespace tvra
