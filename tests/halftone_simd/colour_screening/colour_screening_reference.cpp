/*
 * Screens a four-plane band one pixel at a time, as the expected result for the vector kernels.
 * ScreenBand cuts each line into blocks of 16 pixels, derives the blank and alternate masks from
 * the object plane and lets a hook change the block before it is screened. Each output field is
 * the number of thresholds its level reaches. The cap step reads the C and M fields back from the
 * band, so it has to follow the planes. Skipped blocks and white units are not written, so the
 * caller must fill the band beforehand.
 */
#include "halftone_simd/colour_screening/colour_screening_reference.h"

#include <algorithm>

#include "interface/pipeline_types.h"

namespace tvra::reference {
namespace {

// ORing 0xC0 makes the top two bits irrelevant: 0x37, 0x77, 0xB7 and 0xF7 all match 0xF7, and 0x3D
// matches 0xFD in the same way. 0xFF matches neither, so a blank pixel never asks for the
// alternate screen.
bool IsAlternate(Rule rule, uint8_t object) {
    if (rule == Rule::kTypes) return (object | 0xC0) == 0xF7 || (object | 0xC0) == 0xFD;
    if (rule == Rule::kByte01) return object == 0x01;
    return false;
}

// The field of output column X on a line of `bits`-bit fields.
int Shift(int bits, int64_t X) { return 8 - bits * static_cast<int>(X % (8 / bits) + 1); }

// The leftmost column sits in the highest bits. With 2 bits, X = 5 is byte 1, shift 4, mask 0x30;
// the neighbouring fields keep their bits.
void PutField(uint8_t* line, int bits, int64_t X, int value) {
    uint8_t& b = line[X / (8 / bits)];
    const int s = Shift(bits, X);
    const int mask = ((1 << bits) - 1) << s;
    b = static_cast<uint8_t>((b & ~mask) | ((value << s) & mask));
}
int GetField(const uint8_t* line, int bits, int64_t X) {
    return (line[X / (8 / bits)] >> Shift(bits, X)) & ((1 << bits) - 1);
}

// The cap step on one pixel: which of C, M, K lie below their thresholds
// (bytes 2, 3, 4) picks the limits of the C and M values (bytes 5 to 10).
void Cap(const uint8_t* p, int k, int c, int m, int& cv, int& mv) {
    // The five cases exclude each other, and a colorant below its own threshold is never limited.
    // With C and M both below, nothing is capped.
    const bool cd = c < p[2], md = m < p[3], kd = k < p[4];
    if (kd && !cd && !md) cv = std::min(cv, int{p[5]}), mv = std::min(mv, int{p[8]});
    if (md && !cd && !kd) cv = std::min(cv, int{p[6]});
    if (md && kd && !cd) cv = std::min(cv, int{p[7]});
    if (cd && !md && !kd) mv = std::min(mv, int{p[9]});
    if (cd && kd && !md) mv = std::min(mv, int{p[10]});
}

}  // namespace

int32_t ScreenBand(const Family& f, Rule rule, BandDescriptor& out, const BandDescriptor& in,
                   const HalftoneSettings& settings, const ScreenSet& screens, const uint8_t* capParams,
                   const Hooks& hooks) {
    const int64_t planeStride = int64_t{in.bytesPerLine} * (in.lines + in.contextAbove + in.contextBelow);
    const int32_t pixels = std::min(in.width, f.twoWide ? out.width / 2 : out.width);
    const int32_t lines = f.halfHeight ? std::min(in.lines, 2 * out.lines)
                                       : std::min(in.lines, f.twoLines ? out.lines / 2 : out.lines);
    const auto* side = static_cast<const BandSideRecord*>(out.side);
    // In plane order K, C, M, Y; a nonzero flag skips that plane, and without a side record none
    // is skipped.
    const int32_t blank[4] = {side ? side->kEmpty : 0, side ? side->cEmpty : 0, side ? side->mEmpty : 0,
                              side ? side->yEmpty : 0};
    const int outLines = f.twoLines ? 2 : 1;
    const bool alternates = f.alternates && rule != Rule::kNone;
    int32_t wrote = 0;
    for (int32_t n = 0; n < lines; ++n) {
        if (in.lineTags != nullptr && in.lineTags[n] == 0) continue;
        for (int32_t x = 0; x < pixels; x += 16) {
            Block b;
            b.line = n;
            b.x = x;
            b.count = std::min(16, pixels - x);
            for (int p = 0; p < 4; ++p) {
                for (int i = 0; i < 16; ++i) {
                    b.levels[p][i] = i < b.count ? in.data[p * planeStride + int64_t{n} * in.bytesPerLine + x + i] : 255;
                }
            }
            uint32_t alt = 0;
            for (int i = 0; i < b.count; ++i) {
                if (rule == Rule::kNone) {
                    b.nonBlank |= 1u << i;
                    continue;
                }
                // Object lines are in.width bytes apart, not bytesPerLine. Under kNone the object
                // plane is not read at all.
                const uint8_t o = screens.objectPlane[int64_t{n} * in.width + x + i];
                if (o != 0xFF) b.nonBlank |= 1u << i;
                if (IsAlternate(rule, o)) alt |= 1u << i;
            }
            for (int p = 0; p < 3; ++p) b.alternate[p] = alt;
            // A before hook replaces the blank-block test, so it has to reject blank blocks
            // itself.
            const bool keep = hooks.before ? hooks.before(b) : (rule == Rule::kNone || b.nonBlank != 0);
            if (!keep) continue;
            for (int p = 0; p < 4; ++p) {
                if (blank[p] != 0) continue;
                // The units: the block, or its two halves of doubled pixels.
                const int units = f.twoWide ? 2 : 1;
                for (int h = 0; h < units; ++h) {
                    const int first = f.twoWide ? 8 * h : 0, span = f.twoWide ? 8 : 16;
                    bool white = true;
                    uint32_t unitBlank = 0, unitAlt = 0;
                    for (int i = first; i < first + span; ++i) {
                        white = white && b.levels[p][i] == 255;
                        unitBlank |= (b.nonBlank >> i & 1) << (i - first);
                        unitAlt |= (b.alternate[p] >> i & 1) << (i - first);
                    }
                    if (white) continue;
                    wrote = 1;
                    const bool useAlt = alternates && p < 3;
                    // If all non-blank pixels of the unit are alternate, the whole unit is, blank
                    // pixels included. With nonBlank 0111, alternate 0111 also moves pixel 3 to
                    // the alternate screen, while 0011 moves only pixels 0 and 1.
                    const bool allAlt = useAlt && unitAlt == unitBlank;
                    for (int u = 0; u < outLines; ++u) {
                        uint8_t* line = out.data + (int64_t{p} * out.lines +
                                                    (f.halfHeight ? n / 2 : int64_t{n} * outLines + u)) *
                                                       out.bytesPerLine;
                        for (int j = 0; j < 16; ++j) {
                            const int i = f.twoWide ? first + j / 2 : j;  // the input pixel
                            if (i >= b.count) continue;
                            const bool onAlt = useAlt && (allAlt || (b.alternate[p] >> i & 1));
                            const int s = onAlt ? AlternateScreenIndex(p) : DefaultScreenIndex(p);
                            const PreparedScreen& screen = *screens.screens[s];
                            // The row counts from the top of the page, so bands continue the
                            // screen. At firstLine 6, n = 1, u = 1 and cellHeight 7, doubled lines
                            // give 15 % 7 = 1. Adding cellHeight folds a negative remainder back
                            // into range.
                            const int64_t row = ((f.twoLines ? 2 * int64_t{settings.firstLine} + 2 * n + u
                                                             : int64_t{settings.firstLine} + n) %
                                                     screen.cellHeight +
                                                 screen.cellHeight) %
                                                screen.cellHeight;
                            const int32_t column = f.twoWide ? 2 * x + 16 * h : x;
                            // Each cell row holds f.levels threshold rows. The column offset is
                            // looked up once per 16 output columns and not wrapped after that, so
                            // a prepared row must continue the pattern up to 15 bytes past it.
                            const uint8_t* t = screen.thresholds.get() + row * f.levels * screen.rowStride +
                                               screens.columns[s][column] + (f.twoWide ? j : i);
                            int value = 0;
                            // Level 120 against thresholds 50, 100 and 200 gives 2. Level 255
                            // reaches them all, so white is the full count.
                            for (int k = 0; k < f.levels; ++k) value += b.levels[p][i] >= t[k * screen.rowStride];
                            if (b.hasValueMask[p]) value &= b.valueMask[p][i];
                            const int64_t X = f.twoWide ? 2 * int64_t{x} + 16 * h + j : x + i;
                            if (f.halfHeight) {
                                // The dot of an even line in the upper, of an odd line in the lower bit.
                                if (value == 0) {
                                    line[X / 4] &= static_cast<uint8_t>(~(1 << (7 - 2 * (X % 4) - (n & 1))));
                                }
                            } else {
                                PutField(line, f.bits, X, value);
                            }
                        }
                    }
                }
            }
            // Line n is used unscaled, which fits because the families with caps are 1:1. Cap gets
            // the block's levels as the before hook left them.
            if (f.caps && capParams != nullptr && rule != Rule::kByte01) {
                uint8_t* cLine = out.data + (int64_t{1} * out.lines + n) * out.bytesPerLine;
                uint8_t* mLine = out.data + (int64_t{2} * out.lines + n) * out.bytesPerLine;
                for (int i = 0; i < b.count; ++i) {
                    int c = GetField(cLine, f.bits, x + i);
                    int m = GetField(mLine, f.bits, x + i);
                    Cap(capParams, b.levels[0][i], b.levels[1][i], b.levels[2][i], c, m);
                    PutField(cLine, f.bits, x + i, c);
                    PutField(mLine, f.bits, x + i, m);
                }
            }
            if (hooks.after) hooks.after(b, out);
        }
    }
    return wrote;
}

}  // namespace tvra::reference
