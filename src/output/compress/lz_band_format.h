// What the LZ (scheme 17) and LZW (scheme 18) band streams share: the
// little-endian header words, the buffer sizes the compressor gives them, when
// a band is transposed before coding, and the raw form a band takes when its
// coder gives up.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/byte_order.h"


namespace tvra {

inline constexpr uint32_t kLzMagic = 0x09ABCDEF;
inline constexpr uint32_t kLzwMagicPlain = 0x19ABCDEF;
inline constexpr uint32_t kLzwMagicTransposed = 0x29ABCDEF;
// Length word of a band stored raw behind the 8-byte header.
inline constexpr uint32_t kLzRawMarker = 0xFFFFFFFF;
inline constexpr int32_t kLzHeaderBytes = 8;

// Output and work sizes the compressor allocates for a band of n bytes.
inline constexpr int64_t LzOutputSize(int64_t n) { return n + 1024; }
inline constexpr int64_t LzWorkSize(int64_t n) { return n + 67584; }

// The coders give up once their coded data would pass 3/4 of the band.
inline constexpr int64_t LzGiveUpBudget(int64_t n) { return (3 * n) / 4; }

// Bands of more than one line and more than one byte per line are coded
// column by column.
inline constexpr bool LzBandIsTransposed(int32_t bytesPerLine, int32_t lines) {
    return bytesPerLine > 1 && lines > 1;
}

// The band size in bytes when the coders may run on these arguments: a
// geometry that is not negative, a source for a non-empty band and an output
// of at least LzOutputSize; -1 otherwise.
inline int32_t LzCodableBandSize(const uint8_t* output, int64_t outputCapacity, int32_t bytesPerLine,
                                 const uint8_t* source, int32_t lines) {
    if (output == nullptr || bytesPerLine < 0 || lines < 0) {
        return -1;
    }
    const int64_t n = static_cast<int64_t>(bytesPerLine) * lines;
    if (LzOutputSize(n) > std::numeric_limits<int32_t>::max() || outputCapacity < LzOutputSize(n) ||
        (n > 0 && source == nullptr)) {
        return -1;
    }
    return static_cast<int32_t>(n);
}

// Marks the stream raw and copies the untransposed band behind the header,
// keeping the magic already written; returns the stream size.
inline int32_t StoreRawLzBand(uint8_t* output, const uint8_t* band, int32_t n) {
    StoreLe32(output + 4, kLzRawMarker);
    if (n > 0) {
        std::memcpy(output + kLzHeaderBytes, band, static_cast<size_t>(n));
    }
    return n + kLzHeaderBytes;
}

}  // namespace tvra
