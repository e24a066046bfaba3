// The 12-byte keys with which the halftoning set-up looks its tables up, and
// the per-document-type record it reads. The key layout is the one the colour
// set-up uses; bytes 3 (channel) and 4 (default or alternate screen) are set
// per lookup.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "halftone/tables/halftone_table_source.h"

namespace tvra {

struct ConversionOptions;

// Byte 0 from the RGB colour mode, 1 the resolution, 2 from the paper type,
// then environment, duplex, curl mode, screen choice, darken text and save
// mode.
HalftoneKey BuildHalftoneTableKey(const ConversionOptions& options);
// The same with the raw colour mode, quality and paper type in bytes 0 to 2.
HalftoneKey BuildHalftoneFallbackKey(const ConversionOptions& options);

uint8_t RgbColorKeyByte(int32_t rgbColor);
uint8_t PaperTypeKeyByte(int32_t paperType);

inline constexpr int32_t kDocTypeRecordBytes = 32;
using DocTypeRecord = std::array<uint8_t, kDocTypeRecordBytes>;

// Record number `docType` of the document-type table found with `key`: only
// for a document type of 1 or more below the table's count, from a table
// whose data is exactly 4 + 32 x count bytes (and more than 36).
std::optional<DocTypeRecord> ReadDocTypeRecord(HalftoneTableSource* source, const HalftoneKey& key,
                                               int32_t docType, CtsUsageRecord* usage);

}  // namespace tvra
