// The four prefix-code tables of the EncCore block coder, one code per
// residual (sample minus the sample before it, mod 256), and the cost table
// that sums a residual's four code lengths in one 64-bit addition.
#pragma once

#include <array>
#include <cstdint>

namespace tvra {

inline constexpr int32_t kEncCoreTableCount = 4;
inline constexpr uint32_t kEncCoreLongestCode = 20;

struct EncCoreCode {
    uint32_t length;  // 1 to 20 bits
    uint32_t bits;    // right-aligned
};

// Entry table x 256 + residual. Each table is a complete prefix code.
const std::array<EncCoreCode, kEncCoreTableCount * 256>& EncCoreCodeTables();

// Per residual the code lengths of tables 0 to 3 as 16-bit lanes from the
// least significant end.
const std::array<uint64_t, 256>& EncCoreCostTable();

// floor(log2 v) for 1 <= v < 2^24.
inline uint32_t EncCoreBitLength(uint32_t v) { return 31u - static_cast<uint32_t>(__builtin_clz(v | 1)); }

}  // namespace tvra
