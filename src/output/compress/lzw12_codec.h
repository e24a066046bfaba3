// Band coder of scheme 18: LZW at a fixed code width of 12 bits, with no clear
// code, no end code and no reset once the table is full.
//
// Stream (header little-endian): magic 0x29ABCDEF when the band was
// transposed, 0x19ABCDEF when not; the code-stream length (0xFFFFFFFF for a
// band stored raw, untransposed, behind the header); the codes, most
// significant bit first, two codes in three bytes, an odd count padded with
// 12 zero bits.
#pragma once

#include <cstdint>

namespace tvra {

inline constexpr int32_t kLzwTableSize = 5021;  // a prime above 4096
inline constexpr int32_t kLzwFirstCode = 256;
inline constexpr int32_t kLzwLastCode = 4095;
// Where the transposed band lies in the work area, behind the code table.
inline constexpr int64_t kLzwDataOffset = 60256;

// One slot of the open-addressing code table: the string (prefix code, byte)
// and its code, 0xFFFF when the slot is empty.
struct LzwEntry {
    uint32_t key;
    uint16_t code;
};
static_assert(kLzwTableSize * sizeof(LzwEntry) <= kLzwDataOffset);

// Codes the band into `output` (capacity at least LzOutputSize of the band),
// with the code table and the transposed band in `workArea` (at least
// LzWorkSize of the band, aligned as the allocator aligns). Returns the
// stream size, or -1 when the arguments or the output capacity do not allow
// coding. Without a usable work area the band is stored raw.
int32_t CompressLzw12(uint8_t* workArea, int64_t workCapacity, int32_t bytesPerLine, uint8_t* output,
                      int64_t outputCapacity, const uint8_t* source, int32_t lines);

inline constexpr int32_t kLzwGaveUp = -3;

// Codes [begin, end) with the table given; returns the code-stream bytes, or
// kLzwGaveUp once a code inside the loop takes the stream past 3/4 of the
// data.
int32_t EncodeLzw12(LzwEntry* table, const uint8_t* begin, const uint8_t* end, uint8_t* codeOutput);

}  // namespace tvra
