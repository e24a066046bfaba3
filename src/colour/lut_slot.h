// The 17x17x17 lookup tables and the 256-entry tone curves that the colour
// stage converts through. A table node (i, j, k) holds the output for the
// input levels (L(i), L(j), L(k)), L(n) = 16 n below 16 and L(16) = 255;
// i follows red, j green, k blue.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "interface/aligned_bytes.h"

namespace tvra {

inline constexpr int kLutGridPoints = 17;
inline constexpr int kLutNodes = kLutGridPoints * kLutGridPoints * kLutGridPoints;  // 4913
inline constexpr int kRgbLutBytes = kLutNodes * 3;   // 14739
inline constexpr int kCmykLutBytes = kLutNodes * 4;  // 19652

// The input level L(n) of grid index n.
constexpr int NodeLevel(int n) { return n < kLutGridPoints - 1 ? 16 * n : 255; }

struct LutSlot {
    int32_t valid = 0;
    int32_t channels = 0;
    int32_t gridPoints = 0;
    int32_t gridStep = 0;
    int32_t fractionBits = 0;
    int32_t nodeBytes = 0;
    int32_t middleStride = 0;
    int32_t outerStride = 0;
    int32_t totalBytes = 0;
    AlignedBytes data;

    // Sets the geometry of a table of 3 or 4 channels and frees the data.
    void Reset(int32_t channelCount);
    // Frees the data and zeroes every word.
    void Clear();
    bool HasData() const { return data != nullptr; }
    // The geometry every four-channel table of the system has.
    bool IsStandardCmyk() const;
};

// Output level for each input level.
using ToneCurve = std::array<uint8_t, 256>;
using ToneCurvePtr = std::unique_ptr<ToneCurve>;

bool IsIdentityCurve(const ToneCurve& curve);
const ToneCurve& IdentityCurve();

}  // namespace tvra
