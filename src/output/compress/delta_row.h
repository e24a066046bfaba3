// Delta-row coding (scheme 81): each row as the stretches of bytes that
// differ from the row above (the seed row), each row behind a 2-byte
// little-endian count of its command bytes.
#pragma once

#include <cstdint>

namespace tvra {

// Codes n bytes as n / rowBytes rows against `seedRow` (rowBytes bytes),
// which then holds the last row. The coded size; -1, with nothing written
// and the seed row unchanged, when n is not a multiple of rowBytes, an
// argument is bad or the output has too few bytes.
int32_t CompressDeltaRow(uint8_t* output, int32_t capacity, int32_t n, const uint8_t* source,
                         int32_t rowBytes, uint8_t* seedRow);

// Per row: the count, every byte, a command per 8 bytes and an offset
// extension per 31 unchanged bytes.
int64_t DeltaRowBound(int64_t n, int32_t rowBytes);

}  // namespace tvra
