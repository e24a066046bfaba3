// What the colour-table adjustments share: the 17x17x17 table of four levels
// per node (0 full colorant, 255 none), the conversions between RGB and HSV,
// the lookup of a node by colour, the hue sectors and the conversions of
// real values to integers. The adjustments compute in double precision and
// round chosen intermediates to single precision; those roundings and the
// truncations toward zero are part of their results, so this code is built
// without contraction of multiply-adds and never with fast-math.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tvra::uccm {

constexpr int kGridPoints = 17;
constexpr size_t kNodeCount = 17 * 17 * 17;
constexpr size_t kNodeBytes = 4;
constexpr size_t kTableBytes = kNodeCount * kNodeBytes;  // 19,652

struct Hsv {
    float hue = 0;         // degrees
    float saturation = 0;  // 0 to 1
    float value = 0;       // the inputs' scale
};
struct Rgb {
    float r = 0, g = 0, b = 0;
};

Hsv ConvertRgbToHsv(float r, float g, float b);
Rgb ConvertHsvToRgb(float hue, float saturation, float value);

// Toward zero; values beyond the 32-bit range are held at its ends first, NaN gives 0.
inline int32_t Trunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
// Capped at 255, then toward zero.
inline int32_t CapTrunc(double v) { return v >= 255.0 ? 255 : Trunc(v); }
inline double Clamp(double v, double low, double high) { return v < low ? low : v > high ? high : v; }
inline uint8_t LowByte(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }
inline float Single(double v) { return static_cast<float>(v); }

// The grid colour of a node index: 16 i, index 16 standing for 255.
inline float GridLevel(int index) { return index >= 16 ? 255.0f : static_cast<float>(16 * index); }
inline size_t NodeOffset(int i, int j, int k) { return ((static_cast<size_t>(i) * 17 + j) * 17 + k) * kNodeBytes; }

// The source node at a colour: grid index trunc(16 (c + add) / 255) per
// component, held inside the grid.
const uint8_t* LookupNode(const uint8_t* table, const Rgb& colour, double add);

// Every node in storage order, red outermost: visit(i, j, k, byte offset).
template <class Visit>
void ForEachNode(Visit&& visit) {
    for (int i = 0; i < kGridPoints; ++i) {
        for (int j = 0; j < kGridPoints; ++j) {
            for (int k = 0; k < kGridPoints; ++k) visit(i, j, k, NodeOffset(i, j, k));
        }
    }
}
inline Hsv GridHsv(int i, int j, int k) { return ConvertRgbToHsv(GridLevel(i), GridLevel(j), GridLevel(k)); }

// The bytes of a parameter vector, for the 16- and 8-bit fields inside it.
inline uint16_t HalfAt(const int32_t* values, size_t byteOffset) {
    uint16_t half;
    std::memcpy(&half, reinterpret_cast<const uint8_t*>(values) + byteOffset, sizeof half);
    return half;
}
inline uint8_t ByteAt(const int32_t* values, size_t byteOffset) {
    return reinterpret_cast<const uint8_t*>(values)[byteOffset];
}

// The six colour sectors in the order of the per-colour settings (red,
// green, blue, cyan, magenta, yellow), each between two of the six boundary
// hues A0 (red-yellow) to A5 (magenta-red); red wraps through 0.
enum Sector { kRed, kGreen, kBlue, kCyan, kMagenta, kYellow, kSectorCount };
struct SectorBoundIndex {
    int lower, upper;
};
constexpr SectorBoundIndex kSectorBounds[kSectorCount] = {{5, 0}, {1, 2}, {3, 4}, {2, 3}, {4, 5}, {0, 1}};

struct HueBoundaries {
    double a[6] = {};
    double Lower(int sector) const { return a[kSectorBounds[sector].lower]; }
    double Upper(int sector) const { return a[kSectorBounds[sector].upper]; }
    // Inside a chosen sector, its bounds included.
    bool Inside(int sector, float hue) const {
        if (sector == kRed) return hue >= Lower(kRed) || hue <= Upper(kRed);
        return Lower(sector) <= hue && hue <= Upper(sector);
    }
};
inline HueBoundaries BoundariesAt(const int32_t* values, size_t byteOffset) {
    HueBoundaries bounds;
    for (int q = 0; q < 6; ++q) bounds.a[q] = HalfAt(values, byteOffset + 2 * q);
    return bounds;
}

// The soft bands beside a sector: rising from 0 at bound - width to 1 at the
// bound (both included), and from 0 just above the bound to 1 just below
// bound + width. A negative weight outside the band.
inline float RisingWeight(float hue, double bound, double width) {
    if (bound - width <= hue && hue <= bound) return Single((hue - (bound - width)) / width);
    return -1.0f;
}
inline float FallingWeight(float hue, double bound, double width) {
    if (bound < hue && hue < bound + width) return Single((hue - bound) / width);
    return -1.0f;
}
// trunc(a x w + b x (1 - w)) for bytes and a weight of 0 to 1.
inline uint8_t Blend(uint8_t a, float w, uint8_t b) {
    return static_cast<uint8_t>(Trunc(a * static_cast<double>(w) + b * (1.0 - w)));
}

}  // namespace tvra::uccm
