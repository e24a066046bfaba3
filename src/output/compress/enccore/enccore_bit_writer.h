// The bit writer of an EncCore plane stream: bits go most significant first
// into a zero-filled buffer and every write ORs into it, so zero bits and
// alignment cost only a move of the bit position. Writes that would pass the
// buffer's end are dropped and mark the stream overflowed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

struct BitstreamBuffer {
    uint32_t componentId = 0;
    uint64_t bitPosition = 0;   // bits committed to the output
    uint64_t segmentStart = 0;  // bit position of the current segment's start code
    uint32_t pending = 0;       // bits not yet committed, left-aligned in the accumulator
    uint64_t accumulator = 0;
    uint8_t* output = nullptr;  // zero-filled by the caller
    size_t capacity = 0;
    bool overflow = false;
};

// Commits the pending bits.
inline void EncFlushBits(BitstreamBuffer& b) {
    if (b.pending == 0) return;
    const uint32_t r = static_cast<uint32_t>(b.bitPosition & 7);
    const size_t at = static_cast<size_t>(b.bitPosition >> 3);
    const uint32_t bytes = (r + b.pending + 7) / 8;  // at most 5
    if (at > b.capacity || b.capacity - at < bytes) {
        b.overflow = true;
    } else {
        const uint64_t bits = b.accumulator >> r;
        for (uint32_t i = 0; i < bytes; ++i) b.output[at + i] |= static_cast<uint8_t>(bits >> (56 - 8 * i));
    }
    b.bitPosition += b.pending;
    b.accumulator = 0;
    b.pending = 0;
}

// Appends the n low bits of value, 0 <= n <= 32.
inline void EncPutBits(BitstreamBuffer& b, uint32_t value, uint32_t n) {
    if (n == 0) return;
    if (b.pending + n > 32) EncFlushBits(b);
    b.accumulator |= uint64_t{value} << (64 - b.pending - n);
    b.pending += n;
}

// Writes at once: the header fields, with nothing pending.
inline void EncPutBitsDirect(BitstreamBuffer& b, uint32_t value, uint32_t n) {
    EncPutBits(b, value, n);
    EncFlushBits(b);
}

// Zero bits up to the next multiple of `bits` (8 or 32).
inline void EncAlign(BitstreamBuffer& b, uint64_t bits) {
    EncFlushBits(b);
    b.bitPosition = (b.bitPosition + bits - 1) / bits * bits;
}

// A 32-bit big-endian word at byte `at` (a start code or a segment length).
inline void EncStoreWord(BitstreamBuffer& b, uint64_t at, uint32_t word) {
    if (at > b.capacity || b.capacity - at < 4) {
        b.overflow = true;
        return;
    }
    for (uint32_t i = 0; i < 4; ++i) b.output[at + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

// Elias gamma code of v >= 1: floor(log2 v) zero bits, a 1, then the bits
// below the leading one.
inline void EncPutGamma(BitstreamBuffer& b, uint32_t v) {
    const uint32_t length = 31u - static_cast<uint32_t>(__builtin_clz(v));
    EncPutBits(b, 1, length + 1);
    EncPutBits(b, v - (1u << length), length);
}

}  // namespace tvra
