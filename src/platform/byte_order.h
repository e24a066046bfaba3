// Words in files, tables and printer streams are read and written byte by
// byte in the order of their format, never by laying a struct over memory:
// little-endian (Le) or big-endian (Be), 16 or 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tvra {

inline uint16_t LoadLe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
inline uint16_t LoadBe16(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }

inline uint32_t LoadLe32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
inline uint32_t LoadBe32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | uint32_t{at[3]};
}

inline void StoreLe16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}
inline void StoreBe16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

inline void StoreLe32(uint8_t* at, uint32_t value) {
    StoreLe16(at, value);
    StoreLe16(at + 2, value >> 16);
}
inline void StoreBe32(uint8_t* at, uint32_t value) {
    StoreBe16(at, value >> 16);
    StoreBe16(at + 2, value);
}

// Whether `length` bytes from `offset` lie inside `bytes`, without overflow.
inline bool SpanHolds(std::span<const uint8_t> bytes, uint64_t offset, uint64_t length) {
    return offset <= bytes.size() && length <= bytes.size() - offset;
}

// Reads from a bounded span; callers check the bounds first (SpanHolds).
inline uint16_t ReadLe16(std::span<const uint8_t> bytes, size_t offset) {
    return LoadLe16(bytes.subspan(offset, 2).data());
}
inline uint32_t ReadLe32(std::span<const uint8_t> bytes, size_t offset) {
    return LoadLe32(bytes.subspan(offset, 4).data());
}

}  // namespace tvra
