// Whether a band of 1-bit data holds no ink: every byte 0xFF.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace tvra {

inline bool IsBlankBand(std::span<const uint8_t> bytes) {
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        if (word != ~uint64_t{0}) return false;
    }
    for (; i < bytes.size(); ++i) {
        if (bytes[i] != 0xFF) return false;
    }
    return true;
}

}  // namespace tvra
