// The output values of a level against its thresholds and how they are
// ANDed into packed output bytes, shared by the gray and colour kernels.
#pragma once

#include <cstdint>

namespace tvra {

// The 2-bit value of a level against thresholds t0 > t1 > t2: the number of
// thresholds at or below it (3 = no colorant): 3 at or above t0, else 0
// below t2, else 1 below t1, else 2. Without branches: screened levels are
// close to random against their thresholds.
inline uint8_t TwoBitValue(int level, const uint8_t* t) {
    const unsigned above0 = level >= t[0];
    const unsigned above1 = level >= t[1];
    const unsigned above2 = level >= t[2];
    return static_cast<uint8_t>(above0 ? 3u : above2 * (1u + above1));
}

// The 4-bit value against fifteen falling thresholds, by a four-step search
// (each step's comparison picks the next threshold).
inline uint8_t FourBitValue(int level, const uint8_t* t) {
    int v = 15 - 8 * (level >= t[7]);
    v -= 4 * (level >= t[v - 4]);
    v -= 2 * (level >= t[v - 2]);
    v -= level >= t[v - 1];
    return static_cast<uint8_t>(15 - v);
}

// ANDs value `v` of `Bits` bits into field `field` of a byte whose fields run
// from the most significant bits; returns true when a bit was cleared.
template <int Bits>
inline bool Put(uint8_t* byte, int field, uint8_t v) {
    constexpr uint8_t kMask = (1 << Bits) - 1;
    const int shift = 8 - Bits * (field + 1);
    const uint8_t clear = static_cast<uint8_t>((~v & kMask) << shift);
    *byte = static_cast<uint8_t>(*byte & ~clear);
    return clear != 0;
}

// The masks of a doubled 2-bit pixel's four values (line A left and right,
// line B left and right) for an edge level of index i = (6 x level) >> 7:
// as the level rises, B-right opens first, then A-left, A-right, B-left.
inline constexpr uint8_t kDouble2Masks[4][12] = {
    {0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3},  // A-left
    {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3},  // A-right
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2},  // B-left
    {0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3},  // B-right
};

// A value of `Bits` bits (2 or 4) after the dot step with edge level or dot
// byte `dot`: ANDed with its top bits.
template <int Bits>
inline uint8_t WithDotLevel(uint8_t value, int dot) {
    return static_cast<uint8_t>(value & (dot >> (8 - Bits)));
}

// The mask of value k (0 A-left .. 3 B-right) of a doubled 2-bit pixel for
// edge level or dot byte `dot`.
inline uint8_t DoubleDotMask(int k, int dot) { return kDouble2Masks[k][(6 * dot) >> 7]; }

}  // namespace tvra
