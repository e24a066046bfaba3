/*
 * Builds the fixed integer tables of the tone mapping and the saturation gains, and works out hues
 * with one of them. Each accessor fills its own function-local static on the first call, which C++
 * does once even when threads race, and hands out the same reference until the program ends. The
 * tables hold 256 entries, so callers keep their index within 0 to 255.
 */
#include "colour/ibce_tables.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tvra {
namespace {

IbceTable BuildReciprocals() {
    IbceTable t{};
    t[0] = 65536;
    // Adding k / 2 first rounds to the nearest: k = 2 gives 65537 / 2 = 32768.
    for (int k = 1; k < 256; ++k) t[k] = (65536 + k / 2) / k;
    // Entries the mapping was tuned with.
    t[29] = 2259, t[35] = 1873, t[41] = 1599, t[44] = 1490;
    t[49] = 1338, t[73] = 897, t[145] = 451, t[218] = 300;
    return t;
}

IbceTable BuildPowerCurve(double exponent) {
    IbceTable t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<int32_t>(std::lround(4096.0 * std::pow(i / 255.0, exponent)));
    return t;
}

IbceTable BuildShadowCurve() {
    static constexpr int32_t kLow[63] = {0,  1,  3,  4,  5,  7,  8,  10, 11, 12, 14, 15, 16, 18, 19, 21,
                                         22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33, 35, 36, 37, 38, 39,
                                         40, 41, 42, 42, 43, 44, 45, 45, 46, 47, 48, 48, 49, 50, 51, 51,
                                         52, 53, 54, 54, 55, 56, 57, 57, 58, 59, 60, 60, 61, 62, 63};
    IbceTable t{};
    // kLow ends with 63 at index 62 and the identity starts at 63, so the curve never falls; level
    // 20 becomes 26.
    for (int i = 0; i < 256; ++i) t[i] = i < 63 ? kLow[i] : i;
    return t;
}

// Straight lines between the points, rounded; the last point holds to 255.
struct GainPoint {
    int32_t at, gain;
};
template <size_t N>
IbceTable BuildGainTable(const GainPoint (&points)[N]) {
    IbceTable t{};
    for (int i = 0; i < 256; ++i) {
        t[i] = points[N - 1].gain;
        for (size_t k = 0; k + 1 < N; ++k) {
            const GainPoint a = points[k], b = points[k + 1];
            // A level on a shared point is caught by the earlier line, and both lines agree there.
            // Luma 24 lies halfway between 16 and 32 and gets 1024 + 4 = 1028.
            if (i >= a.at && i <= b.at) {
                t[i] = a.gain + static_cast<int32_t>(std::lround(double(b.gain - a.gain) * (i - a.at) / (b.at - a.at)));
                break;
            }
        }
    }
    return t;
}

}  // namespace

const IbceTable& IbceLumaGainTable() {
    static constexpr GainPoint kPoints[] = {{0, 1024},   {16, 1024},  {32, 1032},  {64, 1072},
                                            {96, 1064},  {128, 1052}, {192, 1035}, {253, 1024}};
    static const IbceTable table = BuildGainTable(kPoints);
    return table;
}

const IbceTable& IbceChromaGainTable() {
    static constexpr GainPoint kPoints[] = {{0, 1024},  {12, 1176}, {16, 1159},  {32, 1119},
                                            {48, 1097}, {64, 1081}, {128, 1044}, {253, 1024}};
    static const IbceTable table = BuildGainTable(kPoints);
    return table;
}

int32_t IbceHue(int32_t r, int32_t g, int32_t b) {
    const int32_t high = std::max({r, g, b});
    const int32_t delta = high - std::min({r, g, b});
    if (delta == 0) return -1;
    int32_t h = 0, base = 0;
    // On a tie the later test wins: for 255, 255, 0 green overrides red, h is -255 with base 2,
    // and the result is 61441, about 60 degrees.
    if (high == r) h = g - b, base = 0;
    if (high == g) h = b - r, base = 2;
    if (high == b) h = r - g, base = 4;
    constexpr int32_t kFullTurn = 368640;
    // The reciprocal stands in for the division by delta; a sixth of the circle is 65536, and
    // 65536 x 60 >> 6 is 60 x 1024.
    int32_t hue = ((IbceReciprocalTable()[delta] * h + base * 65536) * 60 + 32) >> 6;
    if (hue < 0) hue += kFullTurn;
    if (hue > kFullTurn) hue -= kFullTurn;
    return hue;
}

const IbceTable& IbceReciprocalTable() {
    static const IbceTable table = BuildReciprocals();
    return table;
}
const IbceTable& IbceLowerCurve() {
    static const IbceTable table = BuildPowerCurve(1.4);
    return table;
}
const IbceTable& IbceUpperCurve() {
    static const IbceTable table = BuildPowerCurve(1.0 / 1.4);
    return table;
}
const IbceTable& IbceShadowCurve() {
    static const IbceTable table = BuildShadowCurve();
    return table;
}

}  // namespace tvra
