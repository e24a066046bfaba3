// Colour tables and requests for the adjustment tests: a random source
// table, nodes by grid index, and parameter vectors with their 16- and 8-bit
// fields placed by byte.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tvra.h"
#include "usercolour/adjust/uccm_algorithm.h"

namespace tvra::test {

constexpr size_t kUccmTableBytes = 17 * 17 * 17 * 4;

inline size_t NodeAt(int i, int j, int k) { return ((static_cast<size_t>(i) * 17 + j) * 17 + k) * 4; }

// Levels drawn from [low, high].
inline std::vector<uint8_t> RandomTable(uint32_t seed, int low = 0, int high = 255) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(low, high);
    std::vector<uint8_t> table(kUccmTableBytes);
    for (auto& v : table) v = static_cast<uint8_t>(level(rng));
    return table;
}

inline std::vector<uint8_t> Node(const std::vector<uint8_t>& table, int i, int j, int k) {
    return {table.begin() + NodeAt(i, j, k), table.begin() + NodeAt(i, j, k) + 4};
}

// A parameter vector of `words` 32-bit values, the first ones given, with
// bytes placed at their offsets.
struct VectorBytes {
    size_t offset;
    std::vector<uint16_t> halves;
    std::vector<uint8_t> bytes;
};
inline std::vector<int32_t> ParameterVector(size_t words, std::vector<int32_t> first,
                                            const std::vector<VectorBytes>& placed = {}) {
    std::vector<int32_t> values(words, 0);
    std::copy(first.begin(), first.end(), values.begin());
    auto* raw = reinterpret_cast<uint8_t*>(values.data());
    for (const VectorBytes& p : placed) {
        std::copy(p.halves.begin(), p.halves.end(), reinterpret_cast<uint16_t*>(raw + p.offset));
        std::copy(p.bytes.begin(), p.bytes.end(), raw + p.offset + 2 * p.halves.size());
    }
    return values;
}

inline const std::vector<uint16_t> kStandardBounds = {30, 90, 150, 210, 270, 330};

inline UCSRequest KindRequest(int32_t kind, std::initializer_list<std::pair<int, const std::vector<int32_t>*>> vectors) {
    UCSRequest request;
    std::memset(&request, 0, sizeof request);
    request.word[0].value = kind;
    for (const auto& [word, vector] : vectors) request.word[word].pointer = vector->data();
    return request;
}

// The destination after one adjustment, or empty when Apply refused.
inline std::vector<uint8_t> Adjusted(const std::vector<uint8_t>& source, const UCSRequest& request) {
    std::vector<uint8_t> destination(kUccmTableBytes, 0xCD);
    if (CUCCMAlgorithm().Apply(source.data(), &request, destination.data()) != 1) return {};
    return destination;
}
inline std::vector<uint8_t> Adjusted(const std::vector<uint8_t>& source, int32_t kind, int word,
                                     const std::vector<int32_t>& values) {
    return Adjusted(source, KindRequest(kind, {{word, &values}}));
}

// The source with every level 0 of the first `channels` bytes raised to 1.
inline std::vector<uint8_t> ZeroLevelsRaised(std::vector<uint8_t> table, int channels) {
    for (size_t n = 0; n < table.size(); ++n) {
        if (static_cast<int>(n % 4) < channels && table[n] == 0) table[n] = 1;
    }
    return table;
}

}  // namespace tvra::test
