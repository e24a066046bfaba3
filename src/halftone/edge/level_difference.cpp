/*
 * Turns the difference value - base, which wraps when value is the smaller, into a correction
 * amount by a shift, a mask or a fixed-point factor that method and kind select.
 */
#include "halftone/edge/level_difference.h"

namespace tvra {

uint32_t ScaleLevelDifference(uint32_t value, uint32_t base, uint8_t method, uint8_t kind) {
    const uint32_t d = value - base;
    // The factors of methods 9 to 15 in units of 1/16384, by kind 0, 1, 2, 3
    // and any other kind.
    static constexpr uint32_t kFactors[7][5] = {
        {10080, 10080, 15120, 15120, 15120},  // 9
        {10080, 10080, 15120, 15120, 15120},  // 10
        {7704, 7704, 7704, 11556, 7704},      // 11
        {3536, 3536, 21216, 3536, 3536},      // 12
        {9888, 9888, 2472, 14832, 9888},      // 13
        {9888, 9888, 2472, 14832, 9888},      // 14
        {7584, 7584, 1896, 11376, 7584},      // 15
    };
    switch (method) {
        case 1:
        case 2:
            return d * 2u;
        case 3:
            return d;
        case 4:
            return d * 8u;
        case 5:
        case 6:
            // The masks matter only for a wrapped difference: 10 - 12 is 0xFFFFFFFE, which gives
            // 0x0FFFFFFF for kind Y.
            return kind == kScaleKindY ? (d >> 1) & 0x0FFFFFFFu : (d & 0x07FFFFFFu) * 2u;
        case 7:
            return kind == kScaleKindY ? (d >> 2) & 0x07FFFFFFu : d & 0x07FFFFFFu;
        case 8:
            return (d * 336u) >> 7;
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // Method 12 with kind 2 and d = 100 gives 100 * 21216 = 2121600, and >> 14 leaves 129.
            return (d * kFactors[method - 9][kind < 4 ? kind : 4]) >> 14;
        default:
            return 0;
    }
}

}  // namespace tvra
