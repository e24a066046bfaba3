// The appending output through which the JBIG and JPEG coders write into a
// compressor's output buffer.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

struct ByteSink {
    uint8_t* data = nullptr;
    int32_t length = 0;                  // bytes written so far
    std::array<int32_t, 4> planeSizes{};  // kept by the compressors, untouched here
    int32_t capacity = 0;                // 0: no buffer, the sink writes nothing
    // Set when a write would have passed the capacity; that write is dropped,
    // so a coder's output is known to be incomplete.
    bool overflow = false;
};

void PutByte(uint8_t value, ByteSink* sink);
void PutBytes(const uint8_t* bytes, ByteSink* sink, int32_t count);

}  // namespace tvra
