// The records the colour stage reads from colour-table payloads, each
// checked against the payload's length: the data of a parameter block, the
// table blocks, the per-document-type records and the black-option records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "colour/parameter_block.h"
#include "platform/byte_order.h"

namespace tvra {

// A table block: three 16-bit words (grid points, channels, sample bytes),
// then the samples.
struct Lut3dBlock {
    uint32_t gridPoints = 0;
    uint32_t channels = 0;
    uint32_t sampleBytes = 0;
    std::span<const uint8_t> samples;  // as many as the words declare; none for other sample sizes

    // Whether the block is a whole table of `grid`^3 nodes of `channelCount`
    // channels with one- or two-byte samples, all of them present. Every
    // reader of samples asks this first.
    bool Holds(uint32_t grid, uint32_t channelCount) const;

    // Output byte n of a table that Holds: the sample itself, or the high
    // byte of a little-endian 16-bit sample.
    uint8_t Byte(size_t n) const { return sampleBytes == 2 ? samples[2 * n + 1] : samples[n]; }
};

// The block when its three words are present and, for one- or two-byte
// samples, all samples the words declare lie inside `bytes`. Other sample
// sizes come back with their words and no samples; a short block is none.
std::optional<Lut3dBlock> ReadLut3dBlock(std::span<const uint8_t> bytes);

// The fields of a 32-byte document-type record that the colour stage reads.
struct DocTypeFields {
    std::array<uint16_t, 3> blackOptLevels{};  // per object type
    uint16_t halftoneLpi = 0;
    uint16_t edgeEnhance = 0;
    uint8_t lutKeyByte = 0;        // replaces key byte 0 of the CMYK table lookup
    uint16_t objectKeyEnable = 0;  // non-zero: objectKeyBytes apply
    std::array<uint16_t, 3> objectKeyBytes{};
};

inline constexpr size_t kDocTypeRecordLength = 32;

// Record `index` of a record array (u32 count, then count records of
// `recordBytes`): only when the data is exactly 4 + count x recordBytes,
// more than `minimumSize` bytes, and the index below the count.
std::optional<std::span<const uint8_t>> RecordOfArray(std::span<const uint8_t> data, size_t recordBytes,
                                                      size_t minimumSize, int64_t index);

DocTypeFields ParseDocTypeRecord(std::span<const uint8_t> record);

}  // namespace tvra
