// The write-back steps and the method-2 pattern step, pixel by pixel, from
// their rules.
#include <algorithm>

#include "halftone_simd/gray_iem/gray_iem_reference.h"

namespace tvra::reference {
namespace {

// Halves round up, as in the SSE2 byte average, so nested calls lean above the true mean: 0, 0, 0
// and 1 give 1.
int Avg(int a, int b) { return (a + b + 1) >> 1; }

int Stored(const IemBlockContext& ctx, int dy, int32_t c) { return ctx.Row(dy)[std::clamp(c, 0, ctx.width - 1)]; }

// The pixel itself is left out, and its neighbours come from the stored lines, so changes already
// made in `levels` do not feed into the mean. Keep the pairing, because each average rounds up.
int EightMean(const IemBlockContext& ctx, int32_t c) {
    auto s = [&](int dy, int dx) { return Stored(ctx, dy, c + dx); };
    const int a = Avg(Avg(s(-1, -1), s(-1, 0)), Avg(s(-1, 1), s(0, 1)));
    const int b = Avg(Avg(s(1, 1), s(1, 0)), Avg(s(1, -1), s(0, -1)));
    return Avg(a, b);
}

// (p x f) >> n with the product taken as a signed 16-bit value.
int ProductShift(int p, int f, int n) {
    // Levels and factors are at most 255, so a product from 32768 up is negative as a signed
    // 16-bit value and counts as 0: 200 x 200 gives 0, while 40 x 10 >> 2 gives 100.
    const int product = p * f;
    if (product >= 32768) return 0;
    return std::min(product >> n, 255);
}

// Object group of pixel i: 0 (0xFE), 1 (0xF7, 0xFD), 2 (0xDB, 0xEB, 0xFB), -1 none.
int Group(const IemBlockContext& ctx, int i) {
    const uint32_t* t = ctx.typeMasks;
    auto has = [&](int k) { return (t[k] >> i) & 1; };
    if (has(1)) return 0;
    if (has(4) || has(2)) return 1;
    if (has(6) || has(5) || has(3)) return 2;
    return -1;
}

}  // namespace

int GrayLowerLevels(bool ex, const IemBlockContext& ctx, const IemBlockMasks& masks, uint8_t* levels,
                    const uint8_t* t1) {
    const int l = ctx.edgeLevel;
    if (l != 1 && l != 2) return 0;
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        if (!((masks.uncorrected >> i) & 1) || levels[i] == 0) continue;
        any = true;
        int factor = t1[101 + l];
        if (ex) {
            const int g = Group(ctx, i);
            // A pixel of no group gets factor 0 and keeps its level, yet the step still returns 1
            // for it.
            factor = g == 1 ? t1[85 + l] : g == 2 ? t1[93 + l] : g == 0 ? t1[101 + l] : 0;
        }
        const int d = std::max(EightMean(ctx, ctx.x + i) - levels[i], 0);
        levels[i] = static_cast<uint8_t>(std::max(levels[i] - ProductShift(d, factor, 2), 0));
    }
    return any ? 1 : 0;
}

uint32_t GrayCap(bool ex, int bits, uint8_t* caps, const IemBlockMasks& masks, const uint8_t* t2,
                 const IemBlockContext& ctx, const uint8_t* levels) {
    const int l = ctx.edgeLevel;
    if (l != 1 && l != 2) return 0;
    const int shift = bits == 2 ? 6 : 4, floor = bits == 2 ? 63 : 15;
    int mapped[16];
    uint32_t selected = 0;
    for (int i = 0; i < 16; ++i) {
        const int e = std::max(masks.neighbourLevels[i] - levels[i], 0);
        if (!((masks.input >> i) & 1) || e <= t2[0]) continue;
        const int s = (masks.secondMap >> i) & 1;
        const int g = ex ? Group(ctx, i) : 0;
        // Group, edge level and `secondMap` choose one map of 256 entries, indexed by the
        // difference. A pixel of no group uses its difference unmapped.
        mapped[i] = g < 0 ? e : t2[48 + 1024 * g + 512 * (l - 1) + 256 * s + e];
        // Up to the floor the cap would stay full: (255 - 63) >> 6 = 3. From 64 on it drops: 191
        // >> 6 = 2.
        if (mapped[i] > floor) selected |= 1u << i;
    }
    if (selected == 0) return 0;
    // One flagged pixel among the selected switches the raise on for the whole selection, each
    // pixel by its own gain over its stored level.
    const bool raise = (masks.flagged & selected) != 0;
    for (int i = 0; i < 16; ++i) {
        if (!((selected >> i) & 1)) continue;
        int y = 255 - mapped[i];
        if (raise) {
            const int r = ProductShift(std::max(levels[i] - Stored(ctx, 0, ctx.x + i), 0), t2[42], 4);
            y = std::min(y + r, 255);
        }
        // This is an AND, not a minimum: a cap byte of 1 met by 2 becomes 0.
        caps[i] = static_cast<uint8_t>(caps[i] & (y >> shift));
    }
    return selected;
}

int GrayUnsharp(uint32_t pixels, uint8_t* levels, const IemBlockContext& ctx, const uint8_t* t2) {
    const int l = ctx.edgeLevel;
    if (l != 1 && l != 2) return 0;
    for (int i = 0; i < 16; ++i) {
        if (!((pixels >> i) & 1)) continue;
        const int mean = EightMean(ctx, ctx.x + i), v = levels[i];
        // Only one adjustment can act. A pixel below the mean is lowered and stays below it; one
        // above keeps p = v and gains half its excess, so 120 against a mean of 100 becomes 130.
        const int p = std::max(v - ProductShift(std::max(mean - v, 0), t2[39 + l], 2), 0);
        levels[i] = static_cast<uint8_t>(std::min(p + std::max(p - mean, 0) / 2, 255));
    }
    return 1;
}

uint32_t GrayMethod2Step(uint8_t* levels, const uint8_t* t3, uint32_t candidates, const IemBlockContext& ctx) {
    uint8_t result[16];
    std::copy(levels, levels + 16, result);
    uint32_t changed = 0;
    for (int i = 0; i < 16; ++i) {
        if (!((candidates >> i) & 1)) continue;
        const int32_t c = ctx.x + i;
        const int v = levels[i];
        bool flat = true;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dy != 0 || dx != 0) && (Stored(ctx, dy, c + dx) & 0xF8) != (v & 0xF8)) flat = false;
            }
        }
        if (flat) continue;
        int q[4];
        for (int row = 0; row < 4; ++row) {
            // The pixel takes its working level in the mean, but the pattern below reads its
            // stored level.
            auto at = [&](int dx) { return row == 2 && dx == 0 ? v : Stored(ctx, row - 2, c + dx); };
            q[row] = Avg(Avg(at(-2), at(-1)), Avg(at(0), at(1)));
        }
        const int m = Avg(Avg(q[0], q[1]), Avg(q[2], q[3]));
        int pattern = 0;
        for (int k = 0; k < 16; ++k) {
            // Bit k stands for line k / 4 and column k % 4 of the window, so bit 10 is the pixel
            // itself and `t3` needs 65536 entries.
            if (Stored(ctx, k / 4 - 2, c + k % 4 - 2) <= m) pattern |= 1 << k;
        }
        if (t3[pattern] != 0) {
            result[i] = static_cast<uint8_t>(m);
            changed |= 1u << i;
        }
    }
    std::copy(result, result + 16, levels);
    return changed;
}

}  // namespace tvra::reference
