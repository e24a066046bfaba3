// Numbers of the colour-table container: stored in the byte order of the
// machine that wrote the file. The reader's order is little-endian; a file
// whose first word does not read as the byte-order mark is taken as written
// in the other order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

constexpr uint16_t CTS_BYTE_ORDER_MARK = 0x5678;
constexpr uint16_t kCtsSwappedMark = 0x7856;

// The order numbers are stored in: the reader's own (little-endian) or the
// other one.
enum class CtsByteOrder { Native, Swapped };

uint16_t LoadCtsU16(const uint8_t* bytes, CtsByteOrder order);
uint32_t LoadCtsU32(const uint8_t* bytes, CtsByteOrder order);
void StoreCtsU16(uint8_t* bytes, uint16_t value, CtsByteOrder order);
void StoreCtsU32(uint8_t* bytes, uint32_t value, CtsByteOrder order);

// The mark as stored: the first two bytes read in the reader's order.
uint16_t StoredCtsMark(const uint8_t* header);
CtsByteOrder CtsOrderOfMark(uint16_t storedMark);

// Reverses the bytes of each of `count` words of `width` bytes (2 or 4).
void ReverseCtsWords(uint8_t* bytes, uint64_t count, size_t width);

}  // namespace tvra
