// Where the stages fetch their tables at set-up: the colour-table file (with
// its override file) or the driver's memory image, opened once per set-up
// through the colour-table reader. A stage sees copies of payloads only, so
// nothing fetched outlives a lookup.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "colour/table_key.h"

namespace tvra {

class CCTSDecoder;
struct ConversionOptions;
struct CtsUsageRecord;

// A copy of the table the decoder finds (empty when there is none or memory
// is short); the decoder's buffer is released at once.
std::vector<uint8_t> CopyCtsTable(CCTSDecoder& decoder, uint32_t id, const uint8_t* key,
                                  int32_t keyLength, CtsUsageRecord* usage);

class CtsTableSource {
public:
    virtual ~CtsTableSource() = default;
    // A copy of the payload of table `id` whose key matches the first
    // `keyLength` bytes of `key`; empty when there is none. Every table found
    // is recorded in `usage` when it is given.
    virtual std::vector<uint8_t> Fetch(uint32_t id, const uint8_t* key, int32_t keyLength,
                                       CtsUsageRecord* usage) = 0;
    // The same with a whole table key.
    std::vector<uint8_t> Fetch(int32_t id, const TableKey& key, CtsUsageRecord* usage) {
        return Fetch(static_cast<uint32_t>(id), key.data(), kTableKeyLength, usage);
    }
};

// The file at `primary` with the file at `override` (either may be null), or
// the memory image of the options when it holds a valid one; null when
// nothing opens.
std::unique_ptr<CtsTableSource> OpenCtsTables(const char* primary, const char* override,
                                              const ConversionOptions* options);

}  // namespace tvra
