/*
 * Reads and writes the container's 16-bit and 32-bit numbers in either byte order and reverses
 * whole runs of words in place. The order comes from the mark at the start of the header, through
 * StoredCtsMark and CtsOrderOfMark, and is then passed to each load and store.
 */
#include "colour/cts_byte_order.h"

#include <cstring>

#include "platform/byte_order.h"

namespace tvra {

// The file's own order is little-endian; a swapped file is big-endian.
uint16_t LoadCtsU16(const uint8_t* bytes, CtsByteOrder order) {
    return order == CtsByteOrder::Native ? LoadLe16(bytes) : LoadBe16(bytes);
}

uint32_t LoadCtsU32(const uint8_t* bytes, CtsByteOrder order) {
    return order == CtsByteOrder::Native ? LoadLe32(bytes) : LoadBe32(bytes);
}

void StoreCtsU16(uint8_t* bytes, uint16_t value, CtsByteOrder order) {
    order == CtsByteOrder::Native ? StoreLe16(bytes, value) : StoreBe16(bytes, value);
}

void StoreCtsU32(uint8_t* bytes, uint32_t value, CtsByteOrder order) {
    order == CtsByteOrder::Native ? StoreLe32(bytes, value) : StoreBe32(bytes, value);
}

uint16_t StoredCtsMark(const uint8_t* header) { return LoadCtsU16(header, CtsByteOrder::Native); }

CtsByteOrder CtsOrderOfMark(uint16_t storedMark) {
    // Any mark other than 0x5678 counts as swapped, not just 0x7856.
    return storedMark == CTS_BYTE_ORDER_MARK ? CtsByteOrder::Native : CtsByteOrder::Swapped;
}

namespace {

template <class Word>
void ReverseWordsOf(uint8_t* bytes, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i, bytes += sizeof(Word)) {
        Word word;
        // Copying through a local word allows `bytes` to be unaligned.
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
    // Any width other than 2 is handled as 4.
    if (width == 2) {
        ReverseWordsOf<uint16_t>(bytes, count);
    } else {
        ReverseWordsOf<uint32_t>(bytes, count);
    }
}

}  // namespace tvra
