#include "colour/cts_byte_order.h"

#include <cstring>

namespace tvra {

uint16_t LoadCtsU16(const uint8_t* bytes, CtsByteOrder order) {
    if (order == CtsByteOrder::Native) return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return static_cast<uint16_t>(bytes[1] | bytes[0] << 8);
}

uint32_t LoadCtsU32(const uint8_t* bytes, CtsByteOrder order) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int index = order == CtsByteOrder::Native ? 3 - i : i;
        value = value << 8 | bytes[index];
    }
    return value;
}

void StoreCtsU16(uint8_t* bytes, uint16_t value, CtsByteOrder order) {
    const int low = order == CtsByteOrder::Native ? 0 : 1;
    bytes[low] = static_cast<uint8_t>(value);
    bytes[1 - low] = static_cast<uint8_t>(value >> 8);
}

void StoreCtsU32(uint8_t* bytes, uint32_t value, CtsByteOrder order) {
    for (int i = 0; i < 4; ++i) {
        const int index = order == CtsByteOrder::Native ? i : 3 - i;
        bytes[index] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint16_t StoredCtsMark(const uint8_t* header) { return LoadCtsU16(header, CtsByteOrder::Native); }

CtsByteOrder CtsOrderOfMark(uint16_t storedMark) {
    return storedMark == CTS_BYTE_ORDER_MARK ? CtsByteOrder::Native : CtsByteOrder::Swapped;
}

namespace {

template <class Word>
void ReverseWordsOf(uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i, bytes += sizeof(Word)) {
        Word word;
        std::memcpy(&word, bytes, sizeof word);
        if constexpr (sizeof(Word) == 2) {
            word = __builtin_bswap16(word);
        } else {
            word = __builtin_bswap32(word);
        }
        std::memcpy(bytes, &word, sizeof word);
    }
}

}  // namespace

void ReverseCtsWords(uint8_t* bytes, uint64_t count, size_t width) {
    if (width == 2) {
        ReverseWordsOf<uint16_t>(bytes, count);
    } else {
        ReverseWordsOf<uint32_t>(bytes, count);
    }
}

}  // namespace tvra
