/*
 * Models three steps on a block of 16 pixels, each returning a mask whose bit i stands for column
 * ctx.x + i. GrayPatternCodes compares each pixel with its neighbours and stores codes in
 * ctx.codes; GrayClassify and GrayVerify read those codes, so they must run after it.
 * Classification fills the masks that tell which neighbour lies across the edge, and verification
 * drops pixels of masks.input whose surroundings do not support an edge. Neighbour columns are
 * clamped into the line, but lines are not, so the context must supply lines up to two away.
 */
#include "halftone_simd/gray_iem/gray_iem_reference.h"

#include <algorithm>
#include <cstdlib>

#include "halftone/tables/iem_pattern_tables.h"

namespace tvra::reference {
namespace {

// Level of line y + dy at column c, clamped into the line.
int At(const IemBlockContext& ctx, int dy, int32_t c) { return ctx.Row(dy)[std::clamp(c, 0, ctx.width - 1)]; }

// The bounds are uneven: for v = 50, a neighbour of 66 gives 0, 65 down to 27 gives 1, and 26
// gives 2.
int Digit(int q, int v) {
    if (q - v > 15) return 0;
    if (v - q > 23) return 2;
    return 1;
}

bool In(int n, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), n) != set.end(); }

}  // namespace

// A return of 0 leaves ctx.codes untouched. Otherwise all 16 codes are written, also for pixels
// that are not active, so the codes are only meaningful together with the returned mask.
uint32_t GrayPatternCodes(const uint8_t* table2, const IemBlockContext& ctx, const uint8_t* levels,
                          uint32_t candidates) {
    int numbers[16];
    uint32_t active = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t c = ctx.x + i;
        const int v = levels[i];
        // The digits form a base-3 number from 0 to 80, in the order left, right, below, above.
        // Four flat neighbours give 27 + 9 + 3 + 1 = 40 and four darker ones 80; neither is an
        // edge.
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
        // In base 3, 39 is 1110, where only the line above is lighter, while 3 and 6 are 0010 and
        // 0020, where every side but the one below is lighter. The other three sets are the same
        // shapes turned.
        const bool lower = In(n, {3, 6, 39}), upper = In(n, {1, 2, 37});
        const bool leftEnd = In(n, {27, 31, 54}), rightEnd = In(n, {9, 13, 18});
        if (!(lower || upper || leftEnd || rightEnd || n == 0)) continue;
        const int32_t c = ctx.x + i;
        const int v = levels[i];
        // The sum is an int and does not wrap: once v + t reaches 255, no diagonal can be high.
        const bool ul = At(ctx, -1, c - 1) > v + t, ur = At(ctx, -1, c + 1) > v + t;
        const bool dl = At(ctx, 1, c - 1) > v + t, dr = At(ctx, 1, c + 1) > v + t;
        if (!ul && !ur && !dl && !dr) {
            active &= ~(1u << i);  // an isolated dot
            continue;
        }
        const bool becomesLine = (lower && ((dl && dr) || (!ul && !ur))) || (upper && ((ul && ur) || (!dl && !dr))) ||
                                 (leftEnd && ((ul && dl) || (!ur && !dr))) ||
                                 (rightEnd && ((ur && dr) || (!ul && !dl)));
        // 4 is 0011 in base 3: lighter on the left and right, flat above and below.
        if (becomesLine) numbers[i] = 4;
    }
    if (active == 0) return 0;
    for (int i = 0; i < 16; ++i) ctx.codes[i] = IemPatternCodeTable[numbers[i]];
    return active;
}

uint32_t GrayClassify(bool ex, const uint8_t* t2, const IemBlockContext& ctx, const uint8_t* levels,
                      IemBlockMasks* m) {
    const int e = ctx.edgeLevel;
    uint32_t bit3 = 0, active = 0;
    for (int i = 0; i < 16; ++i) {
        const int code = ctx.codes[i], side = code & 7;
        if (code & 8) bit3 |= 1u << i;
        if ((m->input >> i & 1) && code != 0 && side != 4 && side != 6) active |= 1u << i;
    }
    m->secondMap = bit3;
    // Only secondMap has been written at this point; the other masks keep their previous contents.
    if (active == 0) return 0;
    auto cls = [&](int i) { return ctx.codes[i] & 0xF0; };
    uint32_t lines = 0, uncorrected = 0;
    uint32_t aside = 0;
    if (ex) {
        const uint32_t* t = ctx.typeMasks;
        aside = t[6] | t[5] | t[4] | t[2] | (t2[8] == 1 ? t[1] : 0);
    }
    for (int i = 0; i < 16; ++i) {
        if (!(active >> i & 1)) continue;
        if (cls(i) == 0xA0) lines |= 1u << i;
        // These pixels stay active and are only kept out of the returned mask.
        if (levels[i] > t2[13 + e] || cls(i) == 0xA0 || (aside >> i & 1)) uncorrected |= 1u << i;
    }
    m->lineClass = lines;
    if ((active & ~lines) != 0) {
        uint32_t above = 0, below = 0, left = 0, right = 0, pass = 0, straight = 0;
        for (int i = 0; i < 16; ++i) {
            const int32_t c = ctx.x + i;
            // A pixel in none of the four groups keeps n1 = 0, which cannot exceed the unsigned
            // floor, so it never passes.
            int n1 = 0, n2 = 0;
            const bool on = active >> i & 1;
            const int k = cls(i);
            if (on && k == 0x40) above |= 1u << i, n1 = At(ctx, -1, c), n2 = At(ctx, 2, c);
            if (on && k == 0x50) below |= 1u << i, n1 = At(ctx, 1, c), n2 = At(ctx, -2, c);
            // Corner classes are grouped by their horizontal neighbour alone; n2 is the pixel two
            // columns away on the opposite side.
            if (on && (k == 0x20 || k == 0x70 || k == 0x80)) left |= 1u << i, n1 = At(ctx, 0, c - 1), n2 = At(ctx, 0, c + 2);
            if (on && (k == 0x30 || k == 0x60 || k == 0x90)) right |= 1u << i, n1 = At(ctx, 0, c + 1), n2 = At(ctx, 0, c - 2);
            if (on && k >= 0x20 && k <= 0x50) straight |= 1u << i;
            const int d = n2 > levels[i] ? n2 - levels[i] : levels[i] - n2;
            if (d < t2[1] && n1 > t2[11 + e]) pass |= 1u << i;
            m->neighbourLevels[i] = static_cast<uint8_t>(n1);
        }
        m->aboveClass = above, m->belowClass = below, m->leftClasses = left, m->rightClasses = right;
        m->stepEdge = active & pass & (above | below | left | right);
        // Only straight classes are given up when the step test fails. A corner stays in the
        // returned mask, since its vertical side has not been tested here.
        uncorrected |= straight & ~pass;
        // The earlier map is replaced: bit 3 of the code now counts for line pixels only, and the
        // others are set when their neighbour is to the left or right.
        m->secondMap = (lines & bit3) | left | right;
    }
    // This has to follow the class loop, which stores 0 as the neighbour level of line pixels.
    for (int i = 0; i < 16; ++i) {
        if (!(lines >> i & 1)) continue;
        const int32_t c = ctx.x + i;
        m->neighbourLevels[i] = static_cast<uint8_t>(bit3 >> i & 1 ? At(ctx, -1, c) : At(ctx, 0, c - 1));
    }
    m->active = active;
    m->uncorrected = uncorrected;
    return active & ~uncorrected;
}

uint32_t GrayVerify(const uint8_t* t2, const IemBlockMasks& masks, const uint8_t* levels, const IemBlockContext& ctx) {
    const int d = t2[0], e = t2[1];
    // Each average rounds up, so nesting matters: 0, 1, 0, 0 gives avg(1, 0) = 1, though the plain
    // mean rounds to 0.
    auto avg = [](int a, int b) { return (a + b + 1) >> 1; };
    uint32_t kept = 0;
    for (int i = 0; i < 16; ++i) {
        if (!(masks.input >> i & 1)) continue;
        const int32_t c = ctx.x + i;
        const int v = levels[i];
        const int a = At(ctx, -1, c), b = At(ctx, 1, c), l = At(ctx, 0, c - 1), r = At(ctx, 0, c + 1);
        const int ul = At(ctx, -1, c - 1), ur = At(ctx, -1, c + 1), bl = At(ctx, 1, c - 1), br = At(ctx, 1, c + 1);
        // Each of the four diagonals and the centre is compared with the average of the other
        // four, and the sum is capped at 255.
        const int s1 = std::min(255, std::abs(avg(avg(ur, v), avg(bl, br)) - ul) +
                                         std::abs(avg(avg(ul, v), avg(bl, br)) - ur) +
                                         std::abs(avg(avg(ul, ur), avg(bl, br)) - v) +
                                         std::abs(avg(avg(ul, ur), avg(v, br)) - bl) +
                                         std::abs(avg(avg(ul, ur), avg(v, bl)) - br));
        const int o = avg(avg(a, b), avg(l, r));
        // Neighbours 255, 255 above and below and 0, 0 at the sides average to 128 and sum to 510,
        // capped to 255. The pixel's own level plays no part.
        const int s2 = std::min(255, std::abs(a - o) + std::abs(b - o) + std::abs(l - o) + std::abs(r - o));
        if (std::min(s1, s2) >= 101) kept |= 1u << i;
    }
    if (kept == 0 || t2[2] == 0) return kept;
    uint32_t result = kept;
    for (int i = 0; i < 16; ++i) {
        if (!(kept >> i & 1)) continue;
        const int32_t c = ctx.x + i;
        auto L = [&](int32_t col, int dy) { return At(ctx, dy, col); };
        const int z = L(c, 0);
        const int k = ctx.codes[i] & 0xF0;
        bool removed = false;
        if (k == 0x20 || k == 0x30) {
            const int s = k == 0x20 ? -1 : 1;  // column across
            // Two lines up or down, both pixels across must be close to the centre level. Removal
            // also needs a step of more than d between the columns on both of those lines.
            const bool m = (std::abs(L(c + s, -2) - z) < e && std::abs(L(c + 2 * s, -2) - z) < e) ||
                           (std::abs(L(c + s, 2) - z) < e && std::abs(L(c + 2 * s, 2) - z) < e);
            removed = m && std::abs(L(c + s, -2) - L(c, -2)) > d && std::abs(L(c + s, 2) - L(c, 2)) > d;
        } else if (k == 0x40 || k == 0x50) {
            const int s = k == 0x40 ? -1 : 1;  // line across
            const bool m = (std::abs(L(c - 2, s) - z) < e && std::abs(L(c - 2, 2 * s) - z) < e) ||
                           (std::abs(L(c + 2, s) - z) < e && std::abs(L(c + 2, 2 * s) - z) < e);
            removed = m && std::abs(L(c - 2, s) - L(c - 2, 0)) > d && std::abs(L(c + 2, s) - L(c + 2, 0)) > d;
        } else if (k >= 0x60 && k <= 0x90) {
            // The signs point to the corner's side: 0x60 right and down, 0x70 left and down, 0x80
            // left and up, 0x90 right and up.
            const int sx = k == 0x60 || k == 0x90 ? 1 : -1, sy = k == 0x60 || k == 0x70 ? 1 : -1;
            removed = std::abs(L(c + sx, sy) - z) < e &&
                      ((std::abs(L(c, 2 * sy) - z) > d && std::abs(L(c + 2 * sx, 0) - z) > d) ||
                       (std::abs(L(c + sx, 2 * sy) - z) > d && std::abs(L(c + 2 * sx, sy) - z) > d));
        }
        if (removed) result &= ~(1u << i);
    }
    return result;
}

}  // namespace tvra::reference
