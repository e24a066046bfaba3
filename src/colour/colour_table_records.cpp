#include "colour/colour_table_records.h"

namespace tvra {

std::optional<Lut3dBlock> ReadLut3dBlock(std::span<const uint8_t> bytes) {
    if (bytes.size() < 6) return std::nullopt;
    Lut3dBlock block;
    block.gridPoints = ReadLe16(bytes, 0);
    block.channels = ReadLe16(bytes, 2);
    block.sampleBytes = ReadLe16(bytes, 4);
    if (block.sampleBytes != 1 && block.sampleBytes != 2) return block;
    const uint64_t g = block.gridPoints;
    const uint64_t needed = g * g * g * block.channels * block.sampleBytes;
    if (needed > bytes.size() - 6) return std::nullopt;
    block.samples = bytes.subspan(6, static_cast<size_t>(needed));
    return block;
}

std::optional<std::span<const uint8_t>> RecordOfArray(std::span<const uint8_t> data, size_t recordBytes,
                                                      size_t minimumSize, int64_t index) {
    if (data.size() <= minimumSize || data.size() < 4 || index < 0) return std::nullopt;
    const uint64_t count = ReadLe32(data, 0);
    if (data.size() != 4 + recordBytes * count || static_cast<uint64_t>(index) >= count) {
        return std::nullopt;
    }
    return data.subspan(4 + recordBytes * static_cast<size_t>(index), recordBytes);
}

DocTypeFields ParseDocTypeRecord(std::span<const uint8_t> r) {
    DocTypeFields d;
    for (int t = 0; t < 3; ++t) {
        d.blackOptLevels[t] = static_cast<uint16_t>(ReadLe16(r, 2 * t));
        d.objectKeyBytes[t] = static_cast<uint16_t>(ReadLe16(r, 14 + 2 * t));
    }
    d.halftoneLpi = static_cast<uint16_t>(ReadLe16(r, 6));
    d.edgeEnhance = static_cast<uint16_t>(ReadLe16(r, 8));
    d.lutKeyByte = r[10];
    d.objectKeyEnable = static_cast<uint16_t>(ReadLe16(r, 12));
    return d;
}

}  // namespace tvra
