// Whether a band of 1-bit data holds no ink: every byte 0xFF, or every byte
// `paper` where ink is the 1 bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace tvra {

inline bool IsBlankBand(std::span<const uint8_t> bytes, uint8_t paper = 0xFF) {
    const uint64_t paperWord = uint64_t{paper} * 0x0101010101010101u;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word != paperWord) return false;
    }
    for (; i < bytes.size(); ++i) {
        if (bytes[i] != paper) return false;
    }
    return true;
}

}  // namespace tvra
