// The bit-run token codec (schemes 70 and 13): every maximal run of 1 bits
// of a line becomes a token that gives the run's length, its start relative
// to the start of the run before it and the line ends passed since; the
// band ends with a zero token and a zero fill to a multiple of 4 bytes.
#pragma once

#include <cstdint>

namespace tvra {

// Mode bits of the coder.
inline constexpr int32_t kBitRunComplement = 1;  // code the complement (scheme 13)
inline constexpr int32_t kBitRunMeasure = 2;     // write nothing, return the size

struct BitRunResult {
    int32_t size;  // token bytes, or -1 when the coder gave up
    int32_t runs;  // runs found before the coder stopped
};

// The token bytes without end token and fill. The coder gives up (-1) when
// its tokens are not below the raw bytes at every fifth line and, with 4
// bytes more, at the end; when a write would pass `capacity`; and for a run
// of more than 16383 bits, a line of 8192 bytes or more or a start too far
// for the widest token.
BitRunResult EncodeBitRuns(const uint8_t* source, uint8_t* output, int32_t capacity,
                           int32_t bytesPerLine, int32_t lines, int32_t mode);

// The band's coded size, end token and fill included (a multiple of 4), or
// -1 when the coder gave up.
int32_t CompressBitRun(uint8_t* output, int32_t capacity, const uint8_t* source, int32_t mode,
                       int32_t lines, int32_t bytesPerLine);

// The size CompressBitRun gives for token bytes `tokens` (not -1).
inline int32_t BitRunBandSize(int32_t tokens) {
    const int32_t withEnd = tokens + 2;
    return withEnd % 4 == 0 ? withEnd : withEnd + 2;
}

}  // namespace tvra
