// The head of the payloads of most colour-table ids: seven counts, then six
// arrays (two of 32-bit, two of 16-bit, two of 8-bit items) packed without
// padding.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

constexpr size_t kCtsParameterHeadSize = 28;

struct CtsParameterBlock {
    uint32_t kind = 0;
    uint32_t count32A = 0;
    uint32_t count32B = 0;
    uint32_t count16A = 0;
    uint32_t count16B = 0;
    uint32_t count8A = 0;
    uint32_t count8B = 0;

    uint64_t DataSize() const;
    // True when a payload of that length holds the head and all the data.
    bool FitsIn(size_t payloadLength) const;
    // The head of a payload in the reader's order; false when it is shorter
    // than the head.
    static bool Read(const uint8_t* payload, size_t length, CtsParameterBlock* head);
    void Write(uint8_t* payload) const;
};

}  // namespace tvra
