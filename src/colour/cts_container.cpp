/*
 * Converts the container's header and directory between file bytes and structs, and decides
 * whether a header is acceptable. Decoding and encoding walk the same two field lists, so an
 * offset changed there changes both directions. CheckCtsHeader works on the stored bytes directly,
 * without a decoded header.
 */
#include "colour/cts_container.h"

#include <cstring>

namespace tvra {
namespace {

// The numeric fields of the header with their offsets; one list serves
// decoding and encoding. `Header` is CtsFileHeader, const or not.
template <class Header, class Visit>
void ForEachHeaderNumber(Header& header, Visit&& visit) {
    // These offsets and the ones in ForEachHeaderText together cover all 108 bytes. The visitors
    // choose a 16-bit or 32-bit access from the size of the field.
    visit(0, header.byteOrderMark);
    visit(2, header.directoryOffset);
    visit(4, header.fileLength);
    visit(68, header.recordArrayOffset1);
    visit(72, header.recordArrayOffset2);
    visit(76, header.lowestTableId);
    visit(80, header.highestTableId);
    visit(84, header.reserved[0]);
    visit(88, header.reserved[1]);
    visit(92, header.reserved[2]);
    visit(96, header.directoryKind);
    visit(104, header.checkBlockOffset);
}

// The fields of single bytes, never swapped.
template <class Header, class Visit>
void ForEachHeaderText(Header& header, Visit&& visit) {
    // The arrays reach the visitor as pointers, which lose their length, so the size is passed
    // along.
    visit(8, header.version, sizeof header.version);
    visit(12, header.tag, sizeof header.tag);
    visit(16, header.name, sizeof header.name);
    visit(48, header.timeStamp, sizeof header.timeStamp);
    visit(100, header.filler, sizeof header.filler);
}

}  // namespace

CtsFileHeader DecodeCtsHeader(const uint8_t* bytes, CtsByteOrder order) {
    CtsFileHeader header;
    ForEachHeaderNumber(header, [&](size_t offset, auto& field) {
        if constexpr (sizeof field == 2) {
            field = LoadCtsU16(bytes + offset, order);
        } else {
            field = LoadCtsU32(bytes + offset, order);
        }
    });
    ForEachHeaderText(header, [&](size_t offset, auto* field, size_t size) {
        std::memcpy(field, bytes + offset, size);
    });
    return header;
}

void EncodeCtsHeader(const CtsFileHeader& header, CtsByteOrder order, uint8_t* bytes) {
    std::memset(bytes, 0, kCtsHeaderSize);
    ForEachHeaderNumber(header, [&](size_t offset, const auto& field) {
        if constexpr (sizeof field == 2) {
            StoreCtsU16(bytes + offset, field, order);
        } else {
            StoreCtsU32(bytes + offset, field, order);
        }
    });
    ForEachHeaderText(header, [&](size_t offset, const auto* field, size_t size) {
        std::memcpy(bytes + offset, field, size);
    });
}

int32_t ParseCtsVersion(const char version[4]) {
    size_t i = 0;
    // The four characters have no terminator, so every step checks the index. For example, " 2.0"
    // skips the blank, reads 2, stops at the point and gives 2.
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < 4 && blank(version[i])) ++i;
    bool negative = false;
    if (i < 4 && (version[i] == '+' || version[i] == '-')) negative = version[i++] == '-';
    int32_t value = 0;
    size_t digits = 0;
    for (; i < 4 && version[i] >= '0' && version[i] <= '9'; ++i, ++digits) {
        value = value * 10 + (version[i] - '0');
    }
    if (digits == 0) return 0;
    return negative ? -value : value;
}

uint32_t CheckedCtsFileLength(const uint8_t* storedHeader) {
    // An unknown mark is read in native order here, whereas CtsOrderOfMark would call it swapped.
    const CtsByteOrder order = StoredCtsMark(storedHeader) == kCtsSwappedMark ? CtsByteOrder::Swapped
                                                                              : CtsByteOrder::Native;
    return LoadCtsU32(storedHeader + 4, order);
}

int32_t CheckCtsHeader(const uint8_t* storedHeader, uint64_t size) {
    if (std::memcmp(storedHeader + 12, "tvra", 4) != 0) return 0;
    // The stored length has 32 bits and the size 64, so a file of 4 GiB or more can never match.
    if (CheckedCtsFileLength(storedHeader) != size) return 0;
    char version[4];
    std::memcpy(version, storedHeader + 8, 4);
    return ParseCtsVersion(version);
}

CtsDirectory DecodeCtsDirectory(const uint8_t* entryBytes, size_t count, uint16_t entrySize,
                                CtsByteOrder order) {
    CtsDirectory directory;
    directory.entrySize = entrySize;
    // The key fills whatever the 12 fixed bytes leave. An entry of 20 bytes has its id at 0, an
    // 8-byte key at 4, the offset at 12 and the length at 16.
    const size_t keyWidth = directory.KeyWidth();
    directory.entries.resize(count);
    directory.keys.resize(count * keyWidth);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* bytes = entryBytes + i * entrySize;
        CtsDirectoryEntry& entry = directory.entries[i];
        entry.id = LoadCtsU32(bytes, order);
        // Key bytes are copied as stored in either order, because they are compared as bytes and
        // not as numbers. With no key, `keys` is empty and the copy is skipped.
        if (keyWidth != 0) std::memcpy(directory.keys.data() + i * keyWidth, bytes + 4, keyWidth);
        entry.offset = LoadCtsU32(bytes + entrySize - 8, order);
        entry.length = LoadCtsU32(bytes + entrySize - 4, order);
    }
    return directory;
}

void EncodeCtsDirectoryEntry(const CtsDirectoryEntry& entry, const uint8_t* key, uint16_t entrySize,
                             CtsByteOrder order, uint8_t* bytes) {
    StoreCtsU32(bytes, entry.id, order);
    // The key is not read for entries of 12 bytes, so it may be null for them. The layout must
    // stay the mirror of DecodeCtsDirectory.
    if (entrySize > kCtsEntryFixedBytes) std::memcpy(bytes + 4, key, entrySize - kCtsEntryFixedBytes);
    StoreCtsU32(bytes + entrySize - 8, entry.offset, order);
    StoreCtsU32(bytes + entrySize - 4, entry.length, order);
}

}  // namespace tvra
