// Colour-table payloads built in code for the loader tests: parameter
// blocks, table blocks and whole memory images written by the container
// writer.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "colour/cts_format.h"
#include "colour/cts_writer.h"
#include "colour/lut_slot.h"

namespace tvra::test {

inline std::vector<uint8_t> ParameterBlockPayload(const std::vector<uint8_t>& data) {
    CtsParameterBlock head;
    head.count8B = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> payload(kCtsParameterHeadSize + data.size());
    head.Write(payload.data());
    std::memcpy(payload.data() + kCtsParameterHeadSize, data.data(), data.size());
    return payload;
}

// A table block {grid, channels, sampleBytes} whose every node holds `node`
// (high bytes of 16-bit samples when sampleBytes is 2).
inline std::vector<uint8_t> FlatLutBlock(const std::vector<uint8_t>& node, int grid = 17, int sampleBytes = 1) {
    const size_t channels = node.size();
    std::vector<uint8_t> block = {uint8_t(grid), 0, uint8_t(channels), 0, uint8_t(sampleBytes), 0};
    for (int n = 0; n < grid * grid * grid; ++n) {
        for (size_t c = 0; c < channels; ++c) {
            if (sampleBytes == 2) block.push_back(0x5A);  // low byte, never used
            block.push_back(node[c]);
        }
    }
    return block;
}

inline std::vector<uint8_t> CurveRecord(int scale, int offset) {
    std::vector<uint8_t> curve(256);
    for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>((i * scale + offset) & 0xFF);
    return ParameterBlockPayload(curve);
}

using Key = std::array<uint8_t, 12>;

class ImageBuilder {
public:
    ImageBuilder& Add(uint32_t id, const Key& key, const std::vector<uint8_t>& payload) {
        writer_.AddTable(id, key, payload);
        return *this;
    }
    std::vector<uint8_t> Build() const { return writer_.Write(CtsByteOrder::Native); }

private:
    CCTSWriter writer_;
};

}  // namespace tvra::test
