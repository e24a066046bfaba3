// Blank tests of pixel-interleaved bands: which byte channels hold only
// 0xFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvra {

// Walks `count` bytes of pixels of N bytes (a trailing part pixel is left
// out) and sets bit c of `flags` when every byte of channel c is 0xFF;
// stops once no channel can be blank. True when every channel is blank.
template <int N>
bool IsBlankChannels(const uint8_t* data, size_t count, uint32_t* flags) {
    uint8_t ink[N] = {};
    const size_t pixels = count / N;
    for (size_t k = 0; k < pixels; ++k) {
        bool allInked = true;
        for (int c = 0; c < N; ++c) {
            ink[c] |= static_cast<uint8_t>(~data[k * N + static_cast<size_t>(c)]);
            allInked &= ink[c] != 0;
        }
        if (allInked) break;
    }
    uint32_t blank = 0;
    for (int c = 0; c < N; ++c) {
        if (ink[c] == 0) blank |= 1u << c;
    }
    *flags = blank;
    return blank == (1u << N) - 1;
}

inline bool IsBlankChannels2(const uint8_t* data, size_t count, uint32_t* flags) {
    return IsBlankChannels<2>(data, count, flags);
}
inline bool IsBlankChannels3(const uint8_t* data, size_t count, uint32_t* flags) {
    return IsBlankChannels<3>(data, count, flags);
}
inline bool IsBlankChannels4(const uint8_t* data, size_t count, uint32_t* flags) {
    return IsBlankChannels<4>(data, count, flags);
}

}  // namespace tvra
