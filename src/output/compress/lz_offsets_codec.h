// Band coder of scheme 17: byte-oriented LZ77 restricted to 64 copy distances
// per band, chosen by a histogram of byte repeats at distances 1 to 1024.
//
// Stream (little-endian): magic 0x09ABCDEF; m, the length of the raw prefix
// (0xFFFFFFFF for a band stored raw, whose bytes then follow directly); the 64
// distances as 16-bit values; the first m bytes of the coded data; tokens.
// A token byte below 0x80 is a literal run of (byte + 1) bytes; otherwise it
// and the next byte are a copy of L + 3 bytes (L = low 7 bits of the first
// byte | bits 7-6 of the second << 7) from distance[second & 0x3F] back.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

inline constexpr int kLzDistanceSlots = 64;
inline constexpr int32_t kLzMaxDistance = 1024;
inline constexpr int32_t kLzMinCopy = 3;
inline constexpr int32_t kLzMaxCopy = 514;
inline constexpr int32_t kLzMaxPrefix = 128;
inline constexpr int32_t kLzDistanceListOffset = 8;
inline constexpr int32_t kLzPrefixOffset = kLzDistanceListOffset + 2 * kLzDistanceSlots;  // 136

// The copy distances of the current analysis and, per slot, the match length
// at which the search stops at once. Kept by the compressor from band to band
// within a page; a first distance of 0 means no analysis since the last clear.
struct LzTables {
    std::array<int32_t, kLzDistanceSlots> distance{};   // 1 to 1024, most frequent first
    std::array<int32_t, kLzDistanceSlots> threshold{};  // 3 to 514

    void Clear() {
        distance.fill(0);
        threshold.fill(0);
    }
};

// Codes the band (`lines` rows of `bytesPerLine` bytes) into `output`, whose
// capacity must be at least LzOutputSize of the band; `workArea` (at least the
// band size) receives the transposed band. Level 0 reuses the tables of an
// earlier band when there are any; 10, 50 and 100 analyse the band anew.
// Returns the stream size, or -1 when the arguments or the output capacity do
// not allow coding.
int32_t CompressLzOffsets(uint8_t* output, int64_t outputCapacity, int32_t bytesPerLine,
                          const uint8_t* source, int32_t lines, uint8_t* workArea,
                          int64_t workCapacity, int32_t level, LzTables& tables);

// Fills both tables from `rows` rows of `rowLength` bytes.
void AnalyseCopyDistances(LzTables& tables, const uint8_t* data, int32_t rowLength, int32_t rows,
                          int32_t level);

inline constexpr int32_t kLzGaveUp = -3;

// Writes everything after the magic for `n` bytes of coded data; returns the
// stream size from offset 0, or kLzGaveUp when the tokens would pass 3/4 of n
// (or the capacity).
int32_t EncodeLzOffsets(uint8_t* output, int64_t outputCapacity, const uint8_t* data, int32_t n,
                        const LzTables& tables);

}  // namespace tvra
