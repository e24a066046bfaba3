// Decoders of the two LZ band streams, written from their formats alone: the
// LZ copy-distance stream (scheme 17) and the 12-bit LZW stream (scheme 18).
// Each returns the band as the encoder was given it, or nothing when the
// stream is malformed in any way (bad magic, bad lengths, tokens that reach
// outside the band, bytes left over).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tvra::testing {

std::optional<std::vector<uint8_t>> DecodeLzOffsetsStream(const std::vector<uint8_t>& stream,
                                                          int32_t bytesPerLine, int32_t lines);

std::optional<std::vector<uint8_t>> DecodeLzw12Stream(const std::vector<uint8_t>& stream,
                                                      int32_t bytesPerLine, int32_t lines);

// What a decoder saw, for tests of the format itself.
struct LzStreamInfo {
    uint32_t magic = 0;
    uint32_t lengthWord = 0;
    bool raw = false;
    std::vector<uint16_t> codes;  // LZW: every 12-bit code, padding included
};

std::optional<LzStreamInfo> ReadLzStreamInfo(const std::vector<uint8_t>& stream, bool lzw);

}  // namespace tvra::testing
