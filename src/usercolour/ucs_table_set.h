// A user-colour-table file held in memory: the header, a directory of tables
// found by id and key (32-byte entries, 20 key bytes), a name record and an
// attribute record per entry, and every entry's data in the reader's byte
// order. Sets are loaded from version-2 or version-6 files (version 6 in
// either byte order), edited, laid out again and written as version 6 in
// the order they were read in, with a check word that makes the big-endian
// 16-bit sum of the image 0xA55A.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "colour/cts_format.h"

namespace tvra {

constexpr uint16_t kUcsEntrySize = 32;
constexpr size_t kUcsKeyBytes = kUcsEntrySize - kCtsEntryFixedBytes;
constexpr size_t kUcsRecordSize = 64;
constexpr size_t kUcsCheckBlockSize = 32;
constexpr uint8_t kUcsNoShareMark = '*';
constexpr uint16_t UCS_CHECKSUM_TARGET = 0xA55A;
// Offsets of the alignment words in an attribute record.
constexpr size_t kUcsAlignBaseOffset = 56;
constexpr size_t kUcsAlignmentOffset = 60;
// The largest entry alignment a layout accepts.
constexpr uint64_t kUcsMaxAlignment = uint64_t{1} << 20;

using UCSEntryRecord = std::array<uint8_t, kUcsRecordSize>;

// Where one entry's data go in the written image.
struct UCSEntryData {
    std::vector<uint8_t> data;  // as long as the entry's directory length
    uint32_t padding = 0;       // zero bytes written before the data
    int32_t ownData = 0;        // 0: the bytes of entry sharedIndex are shared
    int32_t sharedIndex = -1;
};

struct UCSTableSet {
    std::optional<CtsFileHeader> header;  // none in an empty set
    CtsDirectory directory;               // entry size 32
    std::vector<UCSEntryRecord> entryNames;
    std::vector<UCSEntryRecord> entryAttributes;
    std::vector<UCSEntryData> entryData;
    uint8_t byteOrderFlag = 0;  // 'V': read from a file of the other byte order

    size_t Count() const { return directory.entries.size(); }
    CtsByteOrder Order() const { return byteOrderFlag != 0 ? CtsByteOrder::Swapped : CtsByteOrder::Native; }
};

// Loading replaces the set when the image carries the tag "tvra"; a refused
// image with the tag leaves the set empty, one without it leaves the set as
// it was. Every part of the directory, the record arrays and the entries'
// data must lie inside the image. The file length of the new layout, or 0.
uint32_t LoadUCSTableSet(UCSTableSet& set, const char* path);
uint32_t LoadUCSTableSetBuff(const uint8_t* image, UCSTableSet& set, size_t size);

void ClearUCSTableSet(UCSTableSet& set);

// Places the entries after the fixed part, sharing identical data where the
// attributes allow it and the data also read the same in the other byte
// order under both ids, and fills the header's offsets, id range, file length
// and four new filler bytes. The file length, or 0 (nothing changed) for a
// set without header or entries, or one that would exceed 4 GiB.
uint32_t LayoutUCSTableSet(UCSTableSet& set);
int32_t FindSharedUCSEntry(const UCSTableSet& set, size_t index);

// Writes the laid-out set in the order it was read in (WriteUCSTableFile: in
// `order`); stamps the header with version 6 and the local time. The file
// length, or 0 when the set is empty or `out` is too short.
uint32_t WriteUCSTableImage(UCSTableSet& set, std::span<uint8_t> out);
uint32_t WriteUCSTableFile(UCSTableSet& set, std::span<uint8_t> out, CtsByteOrder order);

// The sum modulo 65536 of the image's big-endian 16-bit words; a missing
// last low byte counts as 0. Every written image sums to UCS_CHECKSUM_TARGET.
uint16_t UcsImageSum(std::span<const uint8_t> image);

// New data for an entry, zero-padded to a multiple of 4; the new file
// length, or 0 for a length below 1 or an index out of range.
uint32_t ReplaceUCSEntryData(UCSTableSet& set, size_t index, const uint8_t* data, int32_t length);
// Removes an entry from every array; the set is not laid out again.
void DeleteUCSEntry(UCSTableSet& set, size_t index);

// The first entry of the id whose key bytes (over min(keyLength, 20)) each
// are 0 or the requested byte; -1 for none, or a null key with a length.
int32_t FindUCSEntry(const UCSTableSet& set, uint32_t id, const uint8_t* key, int32_t keyLength);
// The entry's data (null when it has none) and its directory length.
const uint8_t* GetUCSEntryData(const UCSTableSet& set, size_t index, uint32_t* lengthOut);

}  // namespace tvra
