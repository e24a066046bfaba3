// The parameter block of the colour-table file: a 28-byte head of seven
// 32-bit words (kind, then the item counts of six arrays) and the data
// those counts declare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tvra {

inline constexpr size_t kParameterBlockHead = 28;

// The data of a parameter block (after its head), when the payload holds all
// of it; empty otherwise.
std::optional<std::span<const uint8_t>> ParameterBlockData(std::span<const uint8_t> payload);

}  // namespace tvra
