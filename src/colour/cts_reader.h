// Reads the colour-table container from a file or a memory image: checks the
// header, takes the directory into the reader's byte order, and copies single
// payloads out. Every offset and length from the data is checked against the
// bytes that are really there before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "colour/cts_format.h"

namespace tvra {

// Where the container's bytes come from.
class CtsByteSource {
   public:
    virtual ~CtsByteSource() = default;
    // Bytes available.
    virtual uint64_t Size() const = 0;
    // Reads exactly `length` bytes at `offset`; false on a short read or when
    // the range leaves the source.
    virtual bool Read(uint64_t offset, uint8_t* out, size_t length) const = 0;
};

// A table file opened for binary reading; its size is taken once, at Open.
class CtsFileSource final : public CtsByteSource {
   public:
    CtsFileSource() = default;
    CtsFileSource(const CtsFileSource&) = delete;
    CtsFileSource& operator=(const CtsFileSource&) = delete;
    ~CtsFileSource() override { Close(); }

    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, uint8_t* out, size_t length) const override;

   private:
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
};

// A memory image owned by the caller.
class CtsMemorySource final : public CtsByteSource {
   public:
    CtsMemorySource() = default;
    CtsMemorySource(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    const uint8_t* Data() const { return data_; }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, uint8_t* out, size_t length) const override;

   private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// How a container is used: a colour-table file, a memory image (trusted to
// be as long as its header says, within the bytes given), or an override file
// (which must carry directory kind 2).
enum class CtsContainerRole { TableFile, MemoryImage, OverrideFile };

// A checked header and directory, both in the reader's byte order.
struct CtsContainer {
    CtsFileHeader header;
    CtsDirectory directory;
    uint16_t storedMark = 0;  // the mark as stored
    int32_t version = 0;
    uint64_t size = 0;        // bytes that payloads may come from
    // An override file is a user-colour-table file and converts its payloads
    // by that file's rules.
    CtsPayloadRules payloadRules = CtsPayloadRules::ColourTableFile;

    CtsByteOrder Order() const { return CtsOrderOfMark(storedMark); }
};

// Reads and checks the header and the directory; false refuses the source
// (and leaves `container` as it was).
bool ReadCtsContainer(const CtsByteSource& source, CtsContainerRole role, CtsContainer* container);

// A new buffer of exactly the entry's length holding its payload converted to
// the reader's byte order by the container's own mark and rules; null when the entry
// has no payload, its bytes do not lie inside the container, the read comes
// up short or memory runs out. Free it with ReleaseCtsTable.
uint8_t* ReadCtsPayload(const CtsByteSource& source, const CtsContainer& container,
                        const CtsDirectoryEntry& entry, size_t* length);

void ReleaseCtsTable(uint8_t* table);

}  // namespace tvra
