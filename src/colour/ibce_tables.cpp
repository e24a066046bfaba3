#include "colour/ibce_tables.h"

#include <cmath>

namespace tvra {
namespace {

IbceTable BuildReciprocals() {
    IbceTable t{};
    t[0] = 65536;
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
    for (int i = 0; i < 256; ++i) t[i] = i < 63 ? kLow[i] : i;
    return t;
}

}  // namespace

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
