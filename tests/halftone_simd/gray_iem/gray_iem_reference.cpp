#include "halftone_simd/gray_iem/gray_iem_reference.h"

#include <algorithm>

#include "halftone/tables/iem_pattern_tables.h"

namespace tvra::reference {
namespace {

// Level of line y + dy at column c, clamped into the line.
int At(const IemBlockContext& ctx, int dy, int32_t c) { return ctx.Row(dy)[std::clamp(c, 0, ctx.width - 1)]; }

int Digit(int q, int v) {
    if (q - v > 15) return 0;
    if (v - q > 23) return 2;
    return 1;
}

bool In(int n, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), n) != set.end(); }

}  // namespace

uint32_t GrayPatternCodes(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                          uint32_t candidates) {
    int numbers[16];
    uint32_t active = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t c = ctx.x + i;
        const int v = levels[i];
        const int n = 27 * Digit(At(ctx, 0, c - 1), v) + 9 * Digit(At(ctx, 0, c + 1), v) +
                      3 * Digit(At(ctx, 1, c), v) + Digit(At(ctx, -1, c), v);
        numbers[i] = n;
        if ((candidates >> i & 1) && n != 40 && n != 80) active |= 1u << i;
    }
    if (active == 0) return 0;
    const int t = table2[0];
    for (int i = 0; i < 16; ++i) {
        const int n = numbers[i];
        if (!(active >> i & 1)) continue;
        const bool lower = In(n, {3, 6, 39}), upper = In(n, {1, 2, 37});
        const bool leftEnd = In(n, {27, 31, 54}), rightEnd = In(n, {9, 13, 18});
        if (!(lower || upper || leftEnd || rightEnd || n == 0)) continue;
        const int32_t c = ctx.x + i;
        const int v = levels[i];
        const bool ul = At(ctx, -1, c - 1) > v + t, ur = At(ctx, -1, c + 1) > v + t;
        const bool dl = At(ctx, 1, c - 1) > v + t, dr = At(ctx, 1, c + 1) > v + t;
        if (!ul && !ur && !dl && !dr) {
            active &= ~(1u << i);  // an isolated dot
            continue;
        }
        const bool becomesLine = (lower && ((dl && dr) || (!ul && !ur))) || (upper && ((ul && ur) || (!dl && !dr))) ||
                                 (leftEnd && ((ul && dl) || (!ur && !dr))) ||
                                 (rightEnd && ((ur && dr) || (!ul && !dl)));
        if (becomesLine) numbers[i] = 4;
    }
    if (active == 0) return 0;
    for (int i = 0; i < 16; ++i) ctx.codes[i] = IemPatternCodeTable[numbers[i]];
    return active;
}

}  // namespace tvra::reference
