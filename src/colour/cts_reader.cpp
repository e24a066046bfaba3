/*
 * Turns raw bytes from a file or an image into a checked container, and later copies single
 * payloads out of it. ReadCtsContainer works from the header to the directory, each step relying
 * on the bounds checked before it, and records the size, mark and rules that ReadCtsPayload needs.
 * A payload must therefore be read from the same source as its container.
 */
#include "colour/cts_reader.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace tvra {

bool CtsFileSource::Open(const char* path) {
    Close();
    if (path == nullptr || path[0] == '\0') return false;
    file_ = std::fopen(path, "rb");
    if (file_ == nullptr) return false;
    if (std::fseek(file_, 0, SEEK_END) != 0) {
        Close();
        return false;
    }
    const long end = std::ftell(file_);
    if (end < 0) {
        Close();
        return false;
    }
    size_ = static_cast<uint64_t>(end);
    return true;
}

void CtsFileSource::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    size_ = 0;
}

bool CtsFileSource::Read(uint64_t offset, uint8_t* out, size_t length) const {
    // The length is compared with the remaining bytes rather than added to the offset, so a huge
    // value cannot wrap around and pass.
    if (file_ == nullptr || offset > size_ || length > size_ - offset) return false;
    if (length == 0) return true;
    // fseek takes a long, which has 32 bits on some platforms, so a larger offset is refused
    // before the cast could change it.
    if (offset > static_cast<uint64_t>(LONG_MAX)) return false;
    std::clearerr(file_);  // an earlier short read does not spoil this one
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, length, file_) == length;
}

bool CtsMemorySource::Read(uint64_t offset, uint8_t* out, size_t length) const {
    if (data_ == nullptr || offset > size_ || length > size_ - offset) return false;
    if (length != 0) std::memcpy(out, data_ + offset, length);
    return true;
}

bool ReadCtsContainer(const CtsByteSource& source, CtsContainerRole role, CtsContainer* container) {
    if (container == nullptr || source.Size() < kCtsHeaderSize) return false;
    uint8_t stored[kCtsHeaderSize];
    if (!source.Read(0, stored, kCtsHeaderSize)) return false;

    // An image is as long as its header says, but never longer than the
    // bytes handed over.
    uint64_t size = source.Size();
    if (role == CtsContainerRole::MemoryImage) {
        size = CheckedCtsFileLength(stored);
        if (size > source.Size()) return false;
    }
    // A header with nothing after it is refused, since a directory has to follow.
    if (size <= kCtsHeaderSize) return false;

    // Everything is gathered in a local container and moved out at the end, which is what leaves
    // the caller's container untouched on failure.
    CtsContainer read;
    read.size = size;
    read.version = CheckCtsHeader(stored, size);
    read.storedMark = StoredCtsMark(stored);
    if (role == CtsContainerRole::OverrideFile) read.payloadRules = CtsPayloadRules::UserTableFile;
    const CtsByteOrder order = read.Order();
    read.header = DecodeCtsHeader(stored, order);
    if (read.version <= 0) return false;
    const uint32_t kind = read.header.directoryKind;
    // An override needs kind 2 exactly, while the other roles accept 0, 1 and 2.
    if (role == CtsContainerRole::OverrideFile ? kind != 2 : kind > 2) return false;

    // Version 1 has its directory at a fixed place; later versions take the offset from the
    // header.
    const uint64_t directoryOffset =
        read.version == 1 ? kCtsVersion1DirectoryOffset : read.header.directoryOffset;
    uint8_t counts[4];
    if (directoryOffset + 4 > size || !source.Read(directoryOffset, counts, 4)) return false;
    const uint16_t count = LoadCtsU16(counts, order);
    uint16_t entrySize = LoadCtsU16(counts + 2, order);
    // For versions 1 and 2 the stored entry size is ignored and the classic size used instead.
    if (read.version <= 2) entrySize = kCtsClassicEntrySize;
    if (entrySize < kCtsEntryFixedBytes) return false;

    const uint64_t entryBytes = uint64_t{count} * entrySize;
    // The check above guarantees that directoryOffset + 4 is within size, so this subtraction
    // cannot wrap. It also bounds the allocation below by the container's size.
    if (entryBytes > size - directoryOffset - 4) return false;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(entryBytes);
        if (!source.Read(directoryOffset + 4, bytes.data(), entryBytes)) return false;
        read.directory = DecodeCtsDirectory(bytes.data(), count, entrySize, order);
    } catch (const std::bad_alloc&) {
        return false;
    }
    *container = std::move(read);
    return true;
}

uint8_t* ReadCtsPayload(const CtsByteSource& source, const CtsContainer& container,
                        const CtsDirectoryEntry& entry, size_t* length) {
    if (entry.offset == 0 || entry.length == 0) return nullptr;
    // The sum is widened to 64 bits before the comparison. For an image, container.size is the
    // length from its header, which may be less than the bytes handed over.
    if (uint64_t{entry.offset} + entry.length > container.size) return nullptr;
    auto* table = new (std::nothrow) uint8_t[entry.length];
    if (table == nullptr) return nullptr;
    if (!source.Read(entry.offset, table, entry.length)) {
        delete[] table;
        return nullptr;
    }
    // The swap happens in the new buffer, so the source bytes keep their stored order and can be
    // read again.
    if (container.Order() == CtsByteOrder::Swapped) {
        SwapCtsTable(table, entry.id, entry.length, CtsSwapDirection::FromFile, container.payloadRules);
    }
    if (length != nullptr) *length = entry.length;
    return table;
}

void ReleaseCtsTable(uint8_t* table) { delete[] table; }

}  // namespace tvra
