// PackBits over a whole band with a zero fill that makes the decoded length
// a multiple of 4 (scheme 80).
#pragma once

#include <cstdint>

namespace tvra {

// Codes n bytes into `output`; the coded size, or -1 for bad arguments or an
// output of too few bytes. PackBitsPaddedBound bytes always suffice.
int32_t CompressPackBitsPadded(const uint8_t* source, int32_t n, uint8_t* output, int32_t capacity);

// n + one literal head per 128 bytes + the 2-byte fill.
int64_t PackBitsPaddedBound(int64_t n);

}  // namespace tvra
