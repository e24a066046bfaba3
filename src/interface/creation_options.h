// Options fixed at handle creation: one group of sixteen values per service
// slot, read from the creation string's named keys and its packed option.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tvra {

inline constexpr int kServiceSlotCount = 6;
inline constexpr int kOptionsPerGroup = 16;
inline constexpr int kPackedOptionBytes = 10;

using OptionGroup = std::array<int32_t, kOptionsPerGroup>;

struct CreationOptions {
    std::array<OptionGroup, kServiceSlotCount> groups{};
};

// Positions in the groups that named keys fill.
struct CreationKey {
    int group;
    int index;
    const char* key;
};
std::span<const CreationKey> CreationKeyTable();

// Spreads the ten packed bytes of XA_TVRAPARAM over the groups: four
// big-endian parts of 2-bit fields, each part storing its first non-zero
// field. 0 when the options are null.
int32_t DecodePackedOptions(const uint8_t* packed, CreationOptions* options);

}  // namespace tvra
