// The colour-table container's header (108 bytes) and its directory of
// tables found by id and key bytes, decoded from and encoded to either byte
// order. Everything here reads and writes bytes explicitly; nothing overlays
// a struct on file bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/cts_byte_order.h"

namespace tvra {

constexpr size_t kCtsHeaderSize = 108;
// Version 1 keeps its directory at this offset whatever the header says.
constexpr uint32_t kCtsVersion1DirectoryOffset = 84;
// Versions 1 and 2 use entries of this size whatever the directory says.
constexpr uint16_t kCtsClassicEntrySize = 20;
// Bytes of an entry besides its key: id, payload offset and payload length.
constexpr uint16_t kCtsEntryFixedBytes = 12;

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

}  // namespace tvra
