// The colour-table reader that every stage uses at set-up: opens the
// colour-table file (with an optional override file) or a memory image of
// one, and copies single tables, found by id and key, into buffers that the
// caller owns and frees with ReleaseCtsTable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/cts_reader.h"
#include "interface/conversion_options.h"
#include "tvra.h"

namespace tvra {

using ::CtsFileInfo;

constexpr int32_t CTS_USAGE_MAX = CtsUsageRecord::kCapacity;

class CCTSDecoder {
   public:
    CCTSDecoder() = default;
    CCTSDecoder(const CCTSDecoder&) = delete;
    CCTSDecoder& operator=(const CCTSDecoder&) = delete;
    virtual ~CCTSDecoder();

    // Opens the memory image when one is given and valid (then no file and no
    // override file is used), else the colour-table file at `primaryPath`
    // with the override file at `overridePath` when that one is valid. Fills
    // `info` when given. 1 opened, 0 refused (nothing stays open).
    int32_t Open(const char* primaryPath, const uint8_t* memoryImage, size_t memorySize,
                 CtsFileInfo* info, const char* overridePath);

    // A copy of the table with the id and key (entry key bytes of 0 match
    // anything), in the reader's byte order, taken from the override file
    // when that has an entry of the same id and exactly the same key; null
    // when the colour-table file has no such table or it cannot be read.
    // Records the colour-table file's entry index + 1 in `usage` while it has
    // room. `payloadLength` receives the buffer's length.
    uint8_t* GetTable(int32_t id, const uint8_t* key, int32_t keyLength, CtsUsageRecord* usage,
                      size_t* payloadLength = nullptr);

    int32_t ClosePrimary();
    int32_t CloseOverride();

    // The open colour-table file's or image's header and directory.
    const CtsContainer& Primary() const { return primary_; }
    bool HasOverride() const { return overrideFile_.IsOpen(); }

   private:
    void FillInfo(CtsFileInfo* info) const;

    CtsFileSource primaryFile_;
    CtsFileSource overrideFile_;
    CtsMemorySource memoryImage_;
    CtsContainer primary_;
    CtsContainer override_;
};

}  // namespace tvra
