// A decoder of EncCore plane streams, written from the stream format alone:
// every start code, length, header field, alignment and zero fill is
// checked, the blocks are decoded and the plane must end exactly where its
// lengths say. Nothing for a malformed stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvra::testing {

struct EncCorePlaneRead {
    uint32_t componentId = 0;
    uint32_t width = 0;
    uint32_t lines = 0;
    std::vector<uint8_t> samples;
    std::string blockKinds;  // per block: 'p' predictive, 'r' raw, 's' same as the one before
    std::vector<uint32_t> tables;  // the table of each predictive block
    std::vector<uint8_t> dataPayload;  // the data segment's bytes after its length
};

std::optional<EncCorePlaneRead> DecodeEncCorePlane(const std::vector<uint8_t>& stream,
                                                   std::string* why = nullptr);

// The pixel-interleaved band of the plane streams, which must agree in
// width and lines.
std::optional<std::vector<uint8_t>> DecodeEncCoreBand(const std::vector<std::vector<uint8_t>>& planes);

}  // namespace tvra::testing
