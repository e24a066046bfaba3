/*
 * Turns gray lines into 1, 2 or 4 bit output fields by counting, for each pixel, the screen
 * thresholds its level reaches. Lines are cut into blocks of 16 pixels, and into halves of 8 when
 * the output is two columns per pixel. A block or half that passes the blank or white test is
 * skipped, and its output bits stay as the caller left them. The other units choose between two
 * screens by object byte, then write each column in place, keeping the neighbouring bits.
 */
#include "halftone_simd/kernels/mono_screening_reference.h"

#include <algorithm>

#include "halftone/screens/prepared_screen.h"

namespace tvra::reference {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;

// The OR with 0xC0 drops the top two bits from the comparison, so 0x37, 0x77, 0xB7 and 0xF7 all
// match the first value. Blank 0xFF never matches.
bool IsAlternate(F family, SSE2MonoCase kase, uint8_t object) {
    if (family == F::kEx) {
        if (kase == C::kDouble2Bit) return false;
        const uint8_t top = static_cast<uint8_t>(object | 0xC0);
        return top == 0xF7 || top == 0xFD;
    }
    return family == F::kScreen && object == 0x01;
}

// Threshold k of output column `column` on screen row `row`, the unit's 16
// columns starting at column-index entry `unitColumn`.
uint8_t Threshold(const ScreenSet& s, int screen, int64_t row, int k, int32_t unitColumn, int32_t column) {
    const PreparedScreen& p = *s.screens[screen];
    const int64_t r = row % p.cellHeight;
    // The column index is read once per unit and then counted on linearly, so the row must repeat
    // past the cell width. With width 6 and unit column 16 the index is 4, and column 20 reads
    // offset 8, which repeats offset 2.
    const int64_t at = (r * p.levels + k) * p.rowStride + s.columns[screen][unitColumn] + (column - unitColumn);
    return p.thresholds.get()[at];
}

// Sets the `bits`-wide field of output column `column` to `value`.
void PutField(uint8_t* line, int32_t column, int bits, int value) {
    const int perByte = 8 / bits;
    // Column 0 is the highest field of its byte: with 2 bits, column 5 lands in byte 1 with shift
    // 4, mask 0x30.
    const int shift = 8 - bits * (column % perByte + 1);
    uint8_t& b = line[column / perByte];
    const int mask = ((1 << bits) - 1) << shift;
    b = static_cast<uint8_t>((b & ~mask) | ((value << shift) & mask));
}

}  // namespace

int32_t MonoScreenBand(F family, C kase, BandDescriptor& out, const BandDescriptor& in, int32_t firstLine,
                       const ScreenSet& s) {
    const bool twoWide = kase == C::kWide1Bit || kase == C::kDouble1Bit || kase == C::kDouble2Bit;
    const bool twoLines = kase == C::kDouble1Bit || kase == C::kDouble2Bit;
    const bool halfHeight = kase == C::kHalfHeight2Bit;
    const int levels = kase == C::kSame2Bit || kase == C::kDouble2Bit ? 3 : kase == C::kSame4Bit ? 15 : 1;
    const int bits = levels == 1 ? 1 : levels == 3 ? 2 : 4;  // per output column
    const int32_t pixels = std::min(in.width, out.width / (twoWide ? 2 : 1));
    int32_t lines = std::min(in.lines, out.lines);
    // An odd last output line stays untouched, as 5 output lines take only 2 input lines.
    if (twoLines) lines = std::min(in.lines, out.lines / 2);
    if (halfHeight) lines = static_cast<int32_t>(std::min<int64_t>(in.lines, 2 * int64_t{out.lines}));
    const bool objects = family != F::kNo;
    int32_t wrote = 0;
    for (int32_t n = 0; n < lines; ++n) {
        // A skipped line still counts in n, so later lines keep their screen row and output line.
        if (in.lineTags != nullptr && in.lineTags[n] == 0) continue;
        const uint8_t* level = in.data + int64_t{n} * in.bytesPerLine;
        // Object lines are in.width bytes apart, without the padding that gray lines may have.
        const uint8_t* object = objects ? s.objectPlane + int64_t{n} * in.width : nullptr;
        auto blank = [&](int32_t p) { return !objects || object[p] == 0xFF; };
        auto allOf = [&](int32_t from, int32_t to, auto test) {
            for (int32_t q = from; q < to; ++q) {
                if (!test(q)) return false;
            }
            return true;
        };
        auto white = [&](int32_t q) { return level[q] == 255; };
        auto isBlank = [&](int32_t q) { return objects && object[q] == 0xFF; };
        for (int32_t x = 0; x < pixels; x += 16) {
            const int32_t end = std::min(x + 16, pixels);
            // With an object plane only blank objects skip a block; white levels alone do not.
            if (objects ? allOf(x, end, isBlank) : allOf(x, end, white)) continue;
            for (int h = 0; h < (twoWide ? 2 : 1); ++h) {
                const int32_t from = twoWide ? x + 8 * h : x;
                const int32_t to = twoWide ? std::min(from + 8, end) : end;
                if (from >= to) continue;
                if (twoWide && (family == F::kEx ? allOf(from, to, isBlank) : allOf(from, to, white))) continue;
                wrote = 1;
                // A = M: every non-blank pixel of the unit is alternate.
                bool everyAlternate = true;
                // Blank pixels follow the alternate screen only when no other pixel objects; a
                // unit of blanks alone counts as alternate too.
                for (int32_t q = from; q < to; ++q) {
                    if (!blank(q) && !IsAlternate(family, kase, object[q])) everyAlternate = false;
                }
                const bool hasAlternate = objects && !(family == F::kEx && kase == C::kDouble2Bit);
                const int32_t unitColumn = twoWide ? 2 * x + 16 * h : x;
                for (int32_t p = from; p < to; ++p) {
                    const bool alternate =
                        hasAlternate && (everyAlternate || IsAlternate(family, kase, object[p]));
                    const int screen = alternate ? 1 : 0;
                    for (int u = 0; u < (twoLines ? 2 : 1); ++u) {
                        const int64_t row = twoLines ? 2 * int64_t{firstLine} + 2 * n + u : int64_t{firstLine} + n;
                        const int64_t outLine = twoLines ? 2 * int64_t{n} + u : halfHeight ? n / 2 : n;
                        uint8_t* line = out.data + outLine * out.bytesPerLine;
                        for (int32_t column = twoWide ? 2 * p : p; column <= (twoWide ? 2 * p + 1 : p); ++column) {
                            int value = 0;
                            for (int k = 0; k < levels; ++k) {
                                // Level 200 against thresholds 50, 150 and 250 gives 2.
                                value += level[p] >= Threshold(s, screen, row, k, unitColumn, column);
                            }
                            if (halfHeight) {
                                // Even lines own the field's upper bit, odd lines its lower bit.
                                if (value == 0) {
                                    // Bits are only cleared here, so a white dot relies on the bit
                                    // being set beforehand. Column 5 on an odd line clears 0x10 of
                                    // byte 1.
                                    uint8_t& b = line[column / 4];
                                    b &= static_cast<uint8_t>(~(1 << (7 - 2 * (column % 4) - (n % 2))));
                                }
                            } else {
                                PutField(line, column, bits, value);
                            }
                        }
                    }
                }
            }
        }
    }
    return wrote;
}

}  // namespace tvra::reference
