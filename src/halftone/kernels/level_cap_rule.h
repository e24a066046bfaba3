// The level caps of the 2- and 4-bit colour kernels: next to dark black,
// cyan or magenta, the cyan and magenta output values are capped by limits of
// the edge-enhancement parameters P. A colorant is dark (present) when its
// level lies below its threshold (unsigned): cyan P[2], magenta P[3], black
// P[4]. The pixel's code is 4 (cyan) + 2 (magenta) + 1 (black); by the code:
//   1 black alone       cyan <= P[5], magenta <= P[8]
//   2 magenta alone     cyan <= P[6]
//   3 black, magenta    cyan <= P[7]
//   4 cyan alone        magenta <= P[9]
//   5 black, cyan       magenta <= P[10]
//   0, 6, 7             nothing
// A cap is a minimum: a value above the limit becomes the limit. Yellow and
// black values are never capped. The scalar kernels cap each pixel before
// they write it; the SSE2 kernels cap the block they have just written.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tvra {

inline constexpr int kLevelCapParamBytes = 11;

// The dark colorants of a pixel as the code above.
inline int LevelCapCode(uint8_t k, uint8_t c, uint8_t m, const uint8_t* p) {
    return 4 * (c < p[2]) + 2 * (m < p[3]) + (k < p[4]);
}

// True for the codes that cap a value.
inline constexpr bool LevelCapCodeCaps(int code) { return code >= 1 && code <= 5; }

struct LevelCapLimits {
    uint8_t cyan = 0xFF;  // 0xFF: not capped
    uint8_t magenta = 0xFF;
};

inline LevelCapLimits LevelCapLimitsOf(int code, const uint8_t* p) {
    switch (code) {
        case 1: return {p[5], p[8]};
        case 2: return {p[6], 0xFF};
        case 3: return {p[7], 0xFF};
        case 4: return {0xFF, p[9]};
        case 5: return {0xFF, p[10]};
        default: return {};
    }
}

// Caps the cyan and magenta values of one pixel.
inline void CapLevels(uint8_t k, uint8_t c, uint8_t m, const uint8_t* p, uint8_t& cyanValue,
                      uint8_t& magentaValue) {
    const LevelCapLimits limits = LevelCapLimitsOf(LevelCapCode(k, c, m, p), p);
    cyanValue = std::min(cyanValue, limits.cyan);
    magentaValue = std::min(magentaValue, limits.magenta);
}

}  // namespace tvra
