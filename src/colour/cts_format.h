// The colour-table container: a 108-byte header, a directory of tables found
// by id and key bytes, and the payloads the entries point to. Numbers are
// stored in the byte order of the machine that wrote the file; the reader's
// order is little-endian, and a file whose first word does not read as the
// byte-order mark is taken as written in the other order. How a payload is
// laid out, and which of its fields change with the byte order, follows from
// its table id alone.
//
// Everything here reads and writes bytes explicitly; nothing overlays a
// struct on file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/cts_table_id.h"

namespace tvra {

constexpr uint16_t CTS_BYTE_ORDER_MARK = 0x5678;
constexpr uint16_t kCtsSwappedMark = 0x7856;
constexpr size_t kCtsHeaderSize = 108;
// Version 1 keeps its directory at this offset whatever the header says.
constexpr uint32_t kCtsVersion1DirectoryOffset = 84;
// Versions 1 and 2 use entries of this size whatever the directory says.
constexpr uint16_t kCtsClassicEntrySize = 20;
// Bytes of an entry besides its key: id, payload offset and payload length.
constexpr uint16_t kCtsEntryFixedBytes = 12;
constexpr size_t kCtsParameterHeadSize = 28;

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

struct CtsFileHeader {
    uint16_t byteOrderMark = 0;
    uint16_t directoryOffset = 0;
    uint32_t fileLength = 0;
    char version[4] = {};
    char tag[4] = {};
    char name[32] = {};
    char timeStamp[20] = {};
    uint32_t recordArrayOffset1 = 0;
    uint32_t recordArrayOffset2 = 0;
    uint32_t lowestTableId = 0;
    uint32_t highestTableId = 0;
    uint32_t reserved[3] = {};
    uint32_t directoryKind = 0;
    uint8_t filler[4] = {};
    uint32_t checkBlockOffset = 0;
};

// 108 bytes to a header in the reader's order, and back.
CtsFileHeader DecodeCtsHeader(const uint8_t* bytes, CtsByteOrder order);
void EncodeCtsHeader(const CtsFileHeader& header, CtsByteOrder order, uint8_t* bytes);

// The four version characters read as one decimal number (leading blanks and
// a sign allowed, as a C decimal conversion takes them); 0 when no number is
// there.
int32_t ParseCtsVersion(const char version[4]);

// The stored file length as the length check reads it: byte-reversed only
// when the mark reads exactly 0x7856.
uint32_t CheckedCtsFileLength(const uint8_t* storedHeader);

// Checks the header as stored against the size of its file: the tag, the
// length and the version. The version number, or 0 to refuse the file.
int32_t CheckCtsHeader(const uint8_t* storedHeader, uint64_t size);

struct CtsDirectoryEntry {
    uint32_t id = 0;
    uint32_t offset = 0;  // from the start of the file; 0: no payload
    uint32_t length = 0;  // 0: no payload
};

// A directory in the reader's order. Every entry has KeyWidth() key bytes,
// kept one entry after another in `keys`.
struct CtsDirectory {
    uint16_t entrySize = 0;
    std::vector<CtsDirectoryEntry> entries;
    std::vector<uint8_t> keys;

    size_t KeyWidth() const {
        return entrySize > kCtsEntryFixedBytes ? entrySize - kCtsEntryFixedBytes : 0;
    }
    const uint8_t* Key(size_t index) const { return keys.data() + index * KeyWidth(); }
};

// Decodes `count` entries of `entrySize` bytes (at least 12).
CtsDirectory DecodeCtsDirectory(const uint8_t* entryBytes, size_t count, uint16_t entrySize,
                                CtsByteOrder order);
void EncodeCtsDirectoryEntry(const CtsDirectoryEntry& entry, const uint8_t* key, uint16_t entrySize,
                             CtsByteOrder order, uint8_t* bytes);

// The first entry with the id whose key bytes each are 0 or equal to the
// requested byte, comparing min(keyLength, key width) bytes; -1 for none, a
// null directory or a null key.
int32_t FindCtsEntry(const CtsDirectory* directory, uint32_t id, const uint8_t* key,
                     int32_t keyLength);

enum class CtsSwapDirection { FromFile, ToFile };

// Converts a payload between the other byte order and the reader's, by the
// fields its table id gives. The counts that decide what is converted are
// read in the reader's order: from the file the head is converted first, to
// the file last. A payload too short for a rule keeps what does not fit.
void SwapCtsTable(uint8_t* payload, uint32_t id, size_t length, CtsSwapDirection direction);

// The text "<third word of the name>(<time stamp>)", only printable
// characters, cut to the capacity. 1 written; 0 for no buffer or a capacity
// of 0 or less.
int32_t MakeCtsDescription(char* text, int32_t capacity, const CtsFileHeader& header);

// The head of the payloads of most table ids: seven counts, then six arrays
// (two of 32-bit, two of 16-bit, two of 8-bit items) packed without padding.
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
