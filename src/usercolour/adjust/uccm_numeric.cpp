/*
 * Converts colours between RGB and HSV and finds the table node that belongs to a colour. The
 * functions are stateless; an adjustment can turn a node's grid colour into HSV, change it, turn
 * it back and look up the result.
 */
#include "usercolour/adjust/uccm_numeric.h"

namespace tvra::uccm {

Hsv ConvertRgbToHsv(float r, float g, float b) {
    float max = r;
    if (r <= g) max = g;
    if (max <= b) max = b;
    float min = r;
    if (g <= r) min = g;
    if (b <= min) min = b;
    Hsv hsv;
    hsv.value = max;
    const float delta = Single(static_cast<double>(max) - min);
    hsv.saturation = max == 0.0f ? 0.0f : Single(static_cast<double>(delta) / max);
    // A gray has delta 0; dividing by 1 instead gives hue 0 rather than NaN.
    const double divisor = delta == 0.0f ? 1.0 : delta;
    float h;
    if (max == r) {
        h = Single((static_cast<double>(g) - b) / divisor);
    } else if (g == max) {
        h = Single((static_cast<double>(b) - r) / divisor + 2.0);
    } else {
        h = Single((static_cast<double>(r) - g) / divisor + 4.0);
    }
    hsv.hue = Single(h * 60.0);
    // Reds leaning to magenta come out negative: (255, 0, 128) gives about -30.1, stored as 329.9.
    if (hsv.hue < 0.0f) hsv.hue = Single(hsv.hue + 360.0);
    return hsv;
}

Rgb ConvertHsvToRgb(float hue, float saturation, float value) {
    const float h = Single(hue / 60.0);
    const int32_t sector = Trunc(h);
    const float f = Single(static_cast<double>(h) - sector);
    const float p = Single((1.0 - saturation) * value);
    const float q = Single((1.0 - static_cast<double>(f) * saturation) * value);
    const float t = Single(value * (1.0 - saturation * (1.0 - f)));
    switch (sector) {
        case 0: return {value, t, p};
        case 1: return {q, value, p};
        case 2: return {p, value, t};
        case 3: return {p, q, value};
        case 4: return {t, p, value};
        default: return {value, p, q};
    }
}

const uint8_t* LookupNode(const uint8_t* table, const Rgb& colour, double add) {
    const auto index = [add](float c) {
        // Grid levels map back to their own index when `add` is 0: level 240 gives 16 x 240 / 255
        // = 15.06, so 15.
        return static_cast<int>(Clamp(Trunc(Clamp(16.0 * (c + add) / 255.0, -1.0, 17.0)), 0, 16));
    };
    return table + NodeOffset(index(colour.r), index(colour.g), index(colour.b));
}

}  // namespace tvra::uccm
