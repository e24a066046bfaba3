/*
 * Builds the twelve-byte keys that select halftone tables and reads one document-type record
 * through such a key. The table key maps colour mode and paper type to key bytes, while the
 * fallback key takes the raw option values; both share the remaining bytes.
 */
#include "halftone/halftone_table_key.h"

#include <cstring>

#include "halftone/byte_reader.h"
#include "interface/conversion_options.h"

namespace tvra {
namespace {

constexpr int32_t kDocTypeRecordsTable = 31;

// Keeps the low eight bits, so an option of -1 becomes 255 and 256 becomes 0.
uint8_t Low(int32_t value) { return static_cast<uint8_t>(value); }

HalftoneKey KeyWithHead(const ConversionOptions& options, uint8_t b0, uint8_t b1, uint8_t b2) {
    return {b0,
            b1,
            b2,
            0,
            0,
            Low(options.epEnv),
            Low(options.duplex),
            Low(options.curlMode),
            Low(options.halftoneLpi),
            Low(options.darkenText),
            0,
            Low(options.saveMode)};
}

}  // namespace

uint8_t RgbColorKeyByte(int32_t rgbColor) {
    switch (rgbColor) {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        case 3: return 7;
        case 17: return 4;
        case 18: return 5;
        case 19: return 6;
        case 126: return 126;
        case 127: return 127;
        default: return 0;
    }
}

// Type 3 maps to 8, 52 to 100 and 67 to 115. Unlisted types such as 58 give 0, the same byte as
// type 0.
uint8_t PaperTypeKeyByte(int32_t paperType) {
    static constexpr uint8_t kFirst[19] = {0, 1, 4, 8, 6, 7, 13, 5, 9, 10,
                                           2, 3, 11, 12, 14, 17, 0, 0, 16};
    if (paperType >= 0 && paperType < 19) return kFirst[paperType];
    if (paperType >= 52 && paperType <= 56) return static_cast<uint8_t>(paperType + 48);
    if (paperType >= 67 && paperType <= 72) return static_cast<uint8_t>(paperType + 48);
    switch (paperType) {
        case 57: return 2;
        case 59: return 6;
        case 60: return 15;
        default: return 0;
    }
}

HalftoneKey BuildHalftoneTableKey(const ConversionOptions& options) {
    return KeyWithHead(options, RgbColorKeyByte(options.rgbColor), Low(options.resolution),
                       PaperTypeKeyByte(options.paperType));
}

// Besides skipping the mappings, this key carries the quality where the table key has the
// resolution.
HalftoneKey BuildHalftoneFallbackKey(const ConversionOptions& options) {
    return KeyWithHead(options, Low(options.rgbColor), Low(options.quality),
                       Low(options.paperType));
}

std::optional<DocTypeRecord> ReadDocTypeRecord(HalftoneTableSource* source, const HalftoneKey& key,
                                               int32_t docType, CtsUsageRecord* usage) {
    if (source == nullptr || docType < 1) return std::nullopt;
    const std::vector<uint8_t> payload = source->Fetch(kDocTypeRecordsTable, key, usage);
    const auto data = ParameterBlockData(payload);
    if (!data || data->size() <= 36) return std::nullopt;
    // The 64-bit count keeps the size check below from overflowing on a huge stored value. Only an
    // exact size match is accepted, which makes the later copy stay inside the data.
    const uint64_t count = ReadU32(*data, 0);
    if (data->size() != 4 + kDocTypeRecordBytes * count) return std::nullopt;
    // docType is used directly as the record index, so it must be below count; record 0 is never
    // returned because values under 1 are refused above.
    if (static_cast<uint64_t>(docType) >= count) return std::nullopt;
    DocTypeRecord record;
    std::memcpy(record.data(), data->data() + 4 + kDocTypeRecordBytes * static_cast<size_t>(docType),
                kDocTypeRecordBytes);
    return record;
}

}  // namespace tvra
