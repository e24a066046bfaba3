// Requests and base tables for the table-building operations: colour tables
// in the forms a colour-table file holds them (id 0 without the
// parameter-block head, the others with it; 8- or 16-bit samples), and a
// request carrying one adjustment, a name, a base id and a preview table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/cts_format.h"
#include "tvra.h"
#include "uccm_fixture.h"

namespace tvra::test {

constexpr size_t kPreviewBytes = 17 * 17 * 17 * 3;

// {17, 4, sampleBytes} and the samples (16-bit ones little-endian, the
// table byte high), after a parameter-block head when `withHead`.
inline std::vector<uint8_t> LutPayload(const std::vector<uint8_t>& table, int sampleBytes = 1, bool withHead = true) {
    std::vector<uint8_t> block = {17, 0, 4, 0, static_cast<uint8_t>(sampleBytes), 0};
    for (uint8_t level : table) {
        if (sampleBytes == 2) block.push_back(0x3C);
        block.push_back(level);
    }
    if (!withHead) return block;
    CtsParameterBlock head;
    head.count16B = 3;
    head.count8B = static_cast<uint32_t>(block.size() - 6);
    std::vector<uint8_t> payload(kCtsParameterHeadSize);
    head.Write(payload.data());
    payload.insert(payload.end(), block.begin(), block.end());
    return payload;
}

struct BuildRequest {
    UCSRequest request{};
    std::vector<int32_t> values;
    std::vector<uint8_t> preview = RandomTable(77);
    std::string name = "adjusted set";

    BuildRequest(int32_t kind, int word, std::vector<int32_t> vector, int32_t baseId) : values(std::move(vector)) {
        preview.resize(kPreviewBytes);
        std::memset(&request, 0, sizeof request);
        request.word[0].value = kind;
        if (word > 0) request.word[word].pointer = values.data();
        request.word[17].value = baseId;
        request.word[20].pointer = name.c_str();
        SetTable(preview.data(), 3);
    }
    BuildRequest(const BuildRequest&) = delete;
    void SetTable(const uint8_t* table, uint16_t channels, uint16_t grid = 17, uint16_t sampleBytes = 1) {
        request.word[21].half[0] = grid;
        request.word[21].half[1] = channels;
        request.word[22].half[0] = sampleBytes;
        request.word[23].pointer = table;
    }
    void SetImage(const std::vector<uint8_t>& image) {
        request.word[24].pointer = image.data();
        request.word[25].value = static_cast<int32_t>(image.size());
    }
};

}  // namespace tvra::test
