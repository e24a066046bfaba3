/*
 * Measures colour-table payloads against the sizes they declare before handing out views into
 * them. ReadLut3dBlock and Lut3dBlock::Holds share one size calculation, the first to cut the
 * samples out, the second to confirm a whole table of the expected shape. RecordOfArray cuts one
 * record from a counted array, and ParseDocTypeRecord decodes such a record. Blocks and records
 * are spans into the payload, which must outlive them.
 */
#include "colour/colour_table_records.h"

namespace tvra {

namespace {

bool HasSampleSize(uint32_t sampleBytes) { return sampleBytes == 1 || sampleBytes == 2; }

// Bytes of grid^3 x channels samples; none when that passes `limit` (the
// words are 16 bits each, so nothing here can overflow 64 bits before the
// last step, which is checked).
std::optional<uint64_t> SampleBytes(uint64_t grid, uint64_t channels, uint64_t sampleBytes, uint64_t limit) {
    const uint64_t nodes = grid * grid * grid;  // below 2^48
    // Dividing the limit keeps the product from wrapping: 17 grid points with 4 channels of 2-byte
    // samples give 4913 nodes, 19652 samples and 39304 bytes.
    if (channels != 0 && nodes > limit / channels) return std::nullopt;
    const uint64_t samples = nodes * channels;
    if (sampleBytes != 0 && samples > limit / sampleBytes) return std::nullopt;
    return samples * sampleBytes;
}

}  // namespace

bool Lut3dBlock::Holds(uint32_t grid, uint32_t channelCount) const {
    if (gridPoints != grid || channels != channelCount || !HasSampleSize(sampleBytes)) return false;
    const auto expected = SampleBytes(grid, channelCount, sampleBytes, samples.size());
    return expected && *expected == samples.size();
}

std::optional<Lut3dBlock> ReadLut3dBlock(std::span<const uint8_t> bytes) {
    if (bytes.size() < 6) return std::nullopt;
    Lut3dBlock block;
    block.gridPoints = ReadLe16(bytes, 0);
    block.channels = ReadLe16(bytes, 2);
    block.sampleBytes = ReadLe16(bytes, 4);
    if (!HasSampleSize(block.sampleBytes)) return block;
    const auto needed = SampleBytes(block.gridPoints, block.channels, block.sampleBytes, bytes.size() - 6);
    if (!needed) return std::nullopt;
    block.samples = bytes.subspan(6, static_cast<size_t>(*needed));
    return block;
}

std::optional<std::span<const uint8_t>> RecordOfArray(std::span<const uint8_t> data, size_t recordBytes,
                                                      size_t minimumSize, int64_t index) {
    if (data.size() <= minimumSize || data.size() < 4 || index < 0) return std::nullopt;
    const uint64_t count = ReadLe32(data, 0);
    // The size must match exactly: three 32-byte records need 100 bytes, and index 2 then starts
    // at byte 68.
    if (data.size() != 4 + recordBytes * count || static_cast<uint64_t>(index) >= count) {
        return std::nullopt;
    }
    return data.subspan(4 + recordBytes * static_cast<size_t>(index), recordBytes);
}

// Takes its fields from bytes 0 to 19, passing over byte 11. r[10] is indexed directly, so the
// caller must supply a whole record.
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
