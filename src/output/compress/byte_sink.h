// The appending output through which the JBIG and JPEG coders write into a
// compressor's output buffer.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace tvra {

struct ByteSink {
    uint8_t* data = nullptr;
    int32_t length = 0;                  // bytes written so far
    std::array<int32_t, 4> planeSizes{};  // kept by the compressors, untouched here
    int32_t capacity = 0;                // 0: no buffer, the sink writes nothing
    // Above 0: the output is laid out in parts of this many bytes (the
    // plane areas of scheme 23) rather than in shares of the capacity.
    int32_t partBytes = 0;
    // Set when a write would have passed the capacity; that write is dropped,
    // so a coder's output is known to be incomplete.
    bool overflow = false;
    // When set, a write past the capacity first asks the owner for a buffer
    // of at least `need` bytes (slow path); only when that fails is the
    // write dropped. The owner keeps data, length and capacity in step.
    bool (*grow)(ByteSink& sink, int64_t need) = nullptr;
    void* owner = nullptr;
};

void PutByte(uint8_t value, ByteSink* sink);
void PutBytes(const uint8_t* bytes, ByteSink* sink, int32_t count);

// The start of part `index` when the capacity is divided into `count` equal
// parts, or of the parts the output was laid out in (the buffer itself for a
// count of 0; null outside the parts), and
// plane size `plane` (0 outside the four).
uint8_t* SinkOutputPart(const ByteSink& sink, int32_t index, int32_t count);
int32_t SinkPlaneSize(const ByteSink& sink, int32_t plane);

// Replaces `store` (the sink's buffer) by one of at least `need` bytes,
// twice the old capacity when that is more, with the bytes written so far
// copied over. False, and nothing changed, when it cannot be had.
bool GrowSinkStore(ByteSink& sink, std::unique_ptr<uint8_t[]>& store, int64_t need);

}  // namespace tvra
