// Per-line run-length coders: TIFF PackBits (scheme 71) and the extended
// PackBits whose tokens carry a 2-bit type and counts of up to 14 bits
// (scheme 14). Each line is coded alone, the lines are joined and the band
// is padded with zero bytes to a multiple of 4.
#pragma once

#include <cstdint>

namespace tvra {

// Flags bit: measure only; nothing is written and the output may be null.
inline constexpr int32_t kPackBitsMeasure = 2;

// The band's coded size, or -1 for bad geometry or an output of too few
// bytes (`capacity`); measuring gives exactly the size writing gives.
int32_t CompressPackBitsLines(uint8_t* output, int32_t capacity, int32_t lines,
                              const uint8_t* source, int32_t bytesPerLine, int32_t flags);
int32_t CompressPackBitsExtLines(uint8_t* output, int32_t capacity, int32_t lines,
                                 const uint8_t* source, int32_t bytesPerLine, int32_t flags);

// The largest band either coder writes: per line the bytes, a token head
// per 64 bytes and 2 more, then the padding.
int64_t PackBitsLinesBound(int32_t lines, int32_t bytesPerLine);

}  // namespace tvra
