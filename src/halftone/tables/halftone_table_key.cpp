/*
 * Builds the halftoning lookup keys by handing over to the colour stage's key functions, so both
 * stages address tables alike, and reads one document-type record through such a key. Each step of
 * that read that fails ends in an empty result, on which RunSetup keeps the screen and edge level
 * of the options.
 */
#include "halftone/tables/halftone_table_key.h"

#include <cstring>

#include "colour/colour_table_records.h"
#include "colour/table_key.h"
#include "platform/byte_order.h"
#include "interface/conversion_options.h"

namespace tvra {
namespace {

constexpr int32_t kDocTypeRecordsTable = 31;

}  // namespace

uint8_t RgbColorKeyByte(int32_t rgbColor) { return RgbColorKeyMap(rgbColor); }

uint8_t PaperTypeKeyByte(int32_t paperType) { return PaperTypeKeyMap(paperType); }

HalftoneKey BuildHalftoneTableKey(const ConversionOptions& options) { return BuildTableKey(options); }

HalftoneKey BuildHalftoneFallbackKey(const ConversionOptions& options) {
    return BuildFallbackTableKey(options);
}

std::optional<DocTypeRecord> ReadDocTypeRecord(HalftoneTableSource* source, const HalftoneKey& key,
                                               int32_t docType, CtsUsageRecord* usage) {
    if (source == nullptr || docType < 1) return std::nullopt;
    const std::vector<uint8_t> payload = source->Fetch(kDocTypeRecordsTable, key, usage);
    const auto data = ParameterBlockData(payload);
    if (!data) return std::nullopt;
    // The header's size rule of 4 + 32 x count means that three records take exactly 100 bytes.
    const auto bytes = RecordOfArray(*data, kDocTypeRecordBytes, 36, docType);
    if (!bytes) return std::nullopt;
    DocTypeRecord record;
    // Copied out because payload is destroyed on return.
    std::memcpy(record.data(), bytes->data(), kDocTypeRecordBytes);
    return record;
}

}  // namespace tvra
