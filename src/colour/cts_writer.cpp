/*
 * Collects tables and raw blocks in memory, then lays them out as one byte image without changing
 * the collected data. Write checks the limits, computes the offsets and fills a zeroed buffer in
 * the order header, directory, blocks, payloads, so later parts win where areas overlap. Payloads
 * are copied in the reader's order and converted inside the buffer, which lets the same object be
 * written again in either order. An empty result from Write means failure, and WriteFile passes it
 * on as false.
 */
#include "colour/cts_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tvra {

CCTSWriter::CCTSWriter() {
    header_.byteOrderMark = CTS_BYTE_ORDER_MARK;
    header_.directoryOffset = kCtsHeaderSize;
    std::memcpy(header_.tag, "tvra", 4);
    SetVersion("0002");
}

void CCTSWriter::SetVersion(const char* digits) {
    // Clearing first keeps the end of a longer earlier version from surviving. Text beyond the
    // field is cut, and a version that fills the field has no terminating zero.
    std::memset(header_.version, 0, sizeof header_.version);
    std::memcpy(header_.version, digits, std::min(std::strlen(digits), sizeof header_.version));
}

size_t CCTSWriter::AddTable(uint32_t id, std::span<const uint8_t> key,
                            std::span<const uint8_t> payload) {
    CtsWriterTable table;
    table.id = id;
    table.key.assign(key.begin(), key.end());
    table.payload.assign(payload.begin(), payload.end());
    tables_.push_back(std::move(table));
    return tables_.size() - 1;
}

void CCTSWriter::AddBlock(uint32_t offset, std::span<const uint8_t> bytes) {
    blocks_.push_back({offset, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

std::vector<uint8_t> CCTSWriter::Write(CtsByteOrder order) const {
    // The directory stores its count in 16 bits, and an entry size below the fixed part would turn
    // the key width computed further down into a huge vector size.
    if (tables_.size() > std::numeric_limits<uint16_t>::max() || entrySize_ < kCtsEntryFixedBytes) {
        return {};
    }
    const int32_t version = ParseCtsVersion(header_.version);
    const uint16_t width = version == 1 || version == 2 ? kCtsClassicEntrySize : entrySize_;
    const uint64_t directoryOffset =
        version == 1 ? kCtsVersion1DirectoryOffset : header_.directoryOffset;
    // The 4 bytes are the two 16-bit words for count and entry size. With the directory at 108 and
    // three 20-byte entries it ends at 108 + 4 + 60 = 172. The sums are 64-bit so that the 4 GiB
    // test below sees the true end.
    const uint64_t directoryEnd = directoryOffset + 4 + uint64_t{width} * tables_.size();

    // Place the payloads: fixed ones where they are asked for, the others one
    // after another behind the header, the directory and the blocks.
    uint64_t next = std::max<uint64_t>(kCtsHeaderSize, directoryEnd);
    for (const CtsWriterBlock& block : blocks_) next = std::max(next, block.offset + uint64_t{block.bytes.size()});
    uint64_t end = next;
    std::vector<uint64_t> offsets(tables_.size());
    for (size_t i = 0; i < tables_.size(); ++i) {
        const CtsWriterTable& table = tables_[i];
        if (table.offset) {
            offsets[i] = *table.offset;
        } else {
            offsets[i] = next;
            next += table.payload.size();
        }
        end = std::max({end, next, offsets[i] + table.payload.size()});
    }
    if (end > std::numeric_limits<uint32_t>::max()) return {};

    std::vector<uint8_t> file(end, 0);
    CtsFileHeader header = header_;
    header.byteOrderMark = CTS_BYTE_ORDER_MARK;
    header.fileLength = storedFileLength_.value_or(static_cast<uint32_t>(end));
    // Must run before the directory is stored, which for version 1 replaces some of these bytes.
    EncodeCtsHeader(header, order, file.data());

    // Version 1's directory lies over the end of the header.
    uint8_t* directory = file.data() + directoryOffset;
    StoreCtsU16(directory, static_cast<uint16_t>(tables_.size()), order);
    StoreCtsU16(directory + 2, entrySize_, order);
    std::vector<uint8_t> key(width - kCtsEntryFixedBytes);
    for (size_t i = 0; i < tables_.size(); ++i) {
        const CtsWriterTable& table = tables_[i];
        std::fill(key.begin(), key.end(), 0);
        std::copy_n(table.key.begin(), std::min(key.size(), table.key.size()), key.begin());
        CtsDirectoryEntry entry;
        entry.id = table.id;
        // Stored words change only what the directory says; the payload is still copied to
        // offsets[i] at its full size.
        entry.offset = table.storedOffset.value_or(static_cast<uint32_t>(offsets[i]));
        entry.length = table.storedLength.value_or(static_cast<uint32_t>(table.payload.size()));
        EncodeCtsDirectoryEntry(entry, key.data(), width, order, directory + 4 + i * width);
    }
    for (const CtsWriterBlock& block : blocks_) {
        std::copy(block.bytes.begin(), block.bytes.end(), file.begin() + block.offset);
    }
    for (size_t i = 0; i < tables_.size(); ++i) {
        const std::vector<uint8_t>& payload = tables_[i].payload;
        uint8_t* place = file.data() + offsets[i];
        std::copy(payload.begin(), payload.end(), place);
        if (order == CtsByteOrder::Swapped) {
            SwapCtsTable(place, tables_[i].id, payload.size(), CtsSwapDirection::ToFile, payloadRules_);
        }
    }
    return file;
}

bool CCTSWriter::WriteFile(const std::string& path, CtsByteOrder order) const {
    const std::vector<uint8_t> bytes = Write(order);
    if (bytes.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the test so that the file is closed after a short write too, and a
    // failed final flush counts as failure.
    return std::fclose(file) == 0 && written;
}

}  // namespace tvra
