/*
 * Converts the payload head between bytes and counts, and works out how much data those counts
 * call for.
 */
#include "colour/cts_parameter_block.h"

#include "colour/cts_byte_order.h"

namespace tvra {

uint64_t CtsParameterBlock::DataSize() const {
    // Widening to 64 bits keeps large counts from wrapping. With count32A = 2, count16A = 3 and
    // count8B = 5 the result is 8 + 6 + 5 = 19.
    return 4 * (uint64_t{count32A} + count32B) + 2 * (uint64_t{count16A} + count16B) +
           uint64_t{count8A} + count8B;
}

bool CtsParameterBlock::FitsIn(size_t payloadLength) const {
    // The head is checked first because the subtraction would wrap for a shorter payload.
    return payloadLength >= kCtsParameterHeadSize &&
           DataSize() <= payloadLength - kCtsParameterHeadSize;
}

bool CtsParameterBlock::Read(const uint8_t* payload, size_t length, CtsParameterBlock* head) {
    if (payload == nullptr || head == nullptr || length < kCtsParameterHeadSize) return false;
    // This order is the stored order and must stay the same as in Write.
    uint32_t* fields[] = {&head->kind,     &head->count32A, &head->count32B, &head->count16A,
                          &head->count16B, &head->count8A,  &head->count8B};
    for (size_t i = 0; i < 7; ++i) *fields[i] = LoadCtsU32(payload + 4 * i, CtsByteOrder::Native);
    return true;
}

void CtsParameterBlock::Write(uint8_t* payload) const {
    const uint32_t fields[] = {kind, count32A, count32B, count16A, count16B, count8A, count8B};
    for (size_t i = 0; i < 7; ++i) StoreCtsU32(payload + 4 * i, fields[i], CtsByteOrder::Native);
}

}  // namespace tvra
