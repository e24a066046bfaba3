// Writes the colour-table container in either byte order: the header, the
// directory (at offset 84 for version 1, else where the header says, with
// 20-byte entries for versions 1 and 2) and the payloads, converted by their
// table ids. Blocks of bytes written as they stand (record arrays, a check
// block) may be placed at fixed offsets; payloads go at a fixed offset or
// after everything placed before them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "colour/cts_format.h"

namespace tvra {

// One directory entry with its payload, given in the reader's byte order.
struct CtsWriterTable {
    uint32_t id = 0;
    std::vector<uint8_t> key;      // cut or zero-padded to the entry's key width
    std::vector<uint8_t> payload;
    std::optional<uint32_t> offset;  // where the payload goes; none: after what precedes it
    // Directory words written in place of the payload's own (an entry
    // without payload, or one sharing another entry's bytes).
    std::optional<uint32_t> storedOffset;
    std::optional<uint32_t> storedLength;
};

// Bytes written unchanged at a fixed offset.
struct CtsWriterBlock {
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
};

class CCTSWriter {
   public:
    // A version-2 colour-table file: tag "tvra", directory at 108, directory
    // kind 0, 20-byte entries.
    CCTSWriter();

    // Version, name, time stamp, ids, directory kind, directory offset and
    // the other header words as they are to be written; the mark and (unless
    // SetStoredFileLength fixes it) the file length are filled in.
    CtsFileHeader& Header() { return header_; }
    void SetVersion(const char* digits);
    // Stored in the directory; versions 1 and 2 lay entries out with 20 bytes
    // whatever is stored. At least 12.
    void SetEntrySize(uint16_t entrySize) { entrySize_ = entrySize; }
    void SetStoredFileLength(uint32_t length) { storedFileLength_ = length; }
    // The rules that convert the payloads to the other byte order.
    void SetPayloadRules(CtsPayloadRules rules) { payloadRules_ = rules; }

    // Adds an entry; the index of the new table.
    size_t AddTable(uint32_t id, std::span<const uint8_t> key, std::span<const uint8_t> payload);
    CtsWriterTable& Table(size_t index) { return tables_[index]; }
    size_t TableCount() const { return tables_.size(); }
    void AddBlock(uint32_t offset, std::span<const uint8_t> bytes);

    // The file's bytes; empty when the layout cannot be written (more than
    // 65535 entries, an entry size below 12, or more than 4 GiB).
    std::vector<uint8_t> Write(CtsByteOrder order) const;
    bool WriteFile(const std::string& path, CtsByteOrder order) const;

   private:
    CtsFileHeader header_;
    uint16_t entrySize_ = kCtsClassicEntrySize;
    std::optional<uint32_t> storedFileLength_;
    CtsPayloadRules payloadRules_ = CtsPayloadRules::ColourTableFile;
    std::vector<CtsWriterTable> tables_;
    std::vector<CtsWriterBlock> blocks_;
};

}  // namespace tvra
