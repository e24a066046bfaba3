/*
 * Models a whole band of gray screening with edge treatment, as the expected result for the SSE2
 * kernels. Each line is cut into blocks of 16 pixels; a block gets its context rows and object
 * type masks, the edge steps adjust a local copy of its levels, and the result is compared with
 * the screen thresholds and packed into the output. Method 2 smooths listed patterns before the
 * edge steps, and method 3 rewrites finished 2 x 2 cells. The order matters: screening needs the
 * final levels, and the rewrite reads the dots that screening has just written.
 */
#include "halftone_simd/kernels/mono_edge_reference.h"

#include <algorithm>
#include <bit>

#include "halftone/screens/prepared_screen.h"
#include "halftone_simd/gray_iem/gray_iem_reference.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"

namespace tvra::reference {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;

// The position here is the index into `typeMasks`, and the steps address types by that index, so
// the order must not change. Entry 0 is handled as background.
constexpr uint8_t kTypes[7] = {0xFF, 0xFE, 0xFD, 0xFB, 0xF7, 0xEB, 0xDB};

// `levels` is the number of thresholds tested per dot, `bits` the width of its output field. They
// differ at half height, where two input lines with one threshold each share a 2-bit field.
struct Shape {
    bool twoWide, twoLines, halfHeight;
    int levels, bits;
};

Shape ShapeOf(C c) {
    switch (c) {
        case C::kSame1Bit: return {false, false, false, 1, 1};
        case C::kWide1Bit: return {true, false, false, 1, 1};
        case C::kDouble1Bit: return {true, true, false, 1, 1};
        case C::kHalfHeight2Bit: return {false, false, true, 1, 2};
        case C::kSame2Bit: return {false, false, false, 3, 2};
        case C::kSame4Bit: return {false, false, false, 15, 4};
        case C::kDouble2Bit: return {true, true, false, 3, 2};
        default: return {};
    }
}

uint8_t Threshold(const ScreenSet& s, int screen, int64_t row, int k, int32_t unitColumn, int32_t column) {
    // Rows repeat with the cell height, and each holds `levels` threshold rows in succession: with
    // height 7 and 3 levels, row 9 and k = 1 read threshold row 2 x 3 + 1 = 7. The column table is
    // consulted only at the start of a unit; later columns follow on in memory, so rows must reach
    // that far past the start.
    const PreparedScreen& p = *s.screens[screen];
    const int64_t at = ((row % p.cellHeight) * p.levels + k) * p.rowStride + s.columns[screen][unitColumn] +
                       (column - unitColumn);
    return p.thresholds.get()[at];
}

// The `bits`-wide field of output column `column` of a line.
int GetField(const uint8_t* line, int32_t column, int bits) {
    // The leftmost column sits in the highest bits. Column 5 at 2 bits lies in byte 1, shifted by
    // 8 - 2 x 2 = 4.
    const int perByte = 8 / bits;
    return (line[column / perByte] >> (8 - bits * (column % perByte + 1))) & ((1 << bits) - 1);
}
void PutField(uint8_t* line, int32_t column, int bits, int value) {
    const int perByte = 8 / bits;
    const int shift = 8 - bits * (column % perByte + 1);
    const int mask = ((1 << bits) - 1) << shift;
    uint8_t& b = line[column / perByte];
    // Neighbouring fields in the byte are kept, and value bits beyond the field are cut off.
    b = static_cast<uint8_t>((b & ~mask) | ((value << shift) & mask));
}

bool Bit(uint32_t mask, int i) { return (mask >> i) & 1; }

// Method 3's rewrite of the cell of pixel i (output columns 2X, 2X + 1 of
// output lines `even` and `odd`).
void RewriteCell(bool ex, bool twoBit, int i, const IemBlockContext& ctx, const IemBlockMasks& masks,
                 const uint8_t* levels, const uint8_t* t2, uint8_t* even, uint8_t* odd) {
    const int v = levels[i];
    if (v == 0) return;
    const int32_t c = ctx.x + i;
    auto stored = [&](int dy, int32_t col) { return int{ctx.Row(dy)[std::clamp(col, 0, ctx.width - 1)]}; };
    // The upper half of the code is the edge class, which decides the neighbour to compare with
    // and, through `h`, which of two maps applies. A class not listed leaves `nb` at -1, which
    // gives difference 0 and no rewrite.
    const int code = ctx.codes[i], cls = code & 0xF0;
    int nb = -1, h = 0;
    if (cls == 0x20 || cls == 0x70 || cls == 0x80) nb = stored(0, c - 1), h = 1;
    if (cls == 0x30 || cls == 0x60 || cls == 0x90) nb = stored(0, c + 1), h = 1;
    if (cls == 0x40) nb = stored(-1, c);
    if (cls == 0x50) nb = stored(1, c);
    if (cls == 0xA0) {
        if (code & 8) nb = stored(-1, c), h = 1;
        else nb = stored(0, c - 1);
    }
    // The neighbour's stored level is set against the pixel's working level, so earlier
    // corrections count.
    const int d = nb < 0 ? 0 : std::max(nb - v, 0);
    if (d <= t2[0]) return;
    int g = 0;
    if (ex) {
        const uint32_t* t = ctx.typeMasks;
        // Other types fall to group 0, unlike in `GrayCap`, where a pixel of no group skips the
        // map.
        if (Bit(t[6] | t[5] | t[3], i)) g = 2;
        else if (Bit(t[4] | t[2], i)) g = 1;
    }
    // The edge level must be 1 or 2 here, or the index leaves the maps; the caller checks this.
    int y = 255 - t2[48 + 1024 * g + 512 * (ctx.edgeLevel - 1) + 256 * h + d];
    if (!Bit(masks.uncorrected, i)) {
        const int change = (v - stored(0, c)) * t2[42];
        // Rounds towards minus infinity like an arithmetic right shift, where plain division would
        // round towards zero: -20 gives -(35 / 16) = -2, not -1.
        const int floorDiv = change >= 0 ? change / 16 : -((-change + 15) / 16);
        y = std::clamp(y + floorDiv, 0, 255);
    }
    const int32_t col = 2 * c;
    if (!twoBit) {
        const int dots = GetField(even, col, 1) + GetField(even, col + 1, 1) + GetField(odd, col, 1) +
                         GetField(odd, col + 1, 1);
        // The rewrite may only remove set dots. Past this line y / 51 is less than `dots`: with 4
        // dots and y = 120, two stay set, the even line's right and the odd line's left.
        if (y >= 51 * dots) return;
        const int setDots = y / 51;  // 0 to 3: even right, odd left, odd right
        PutField(even, col, 1, 0);
        PutField(even, col + 1, 1, setDots >= 1);
        PutField(odd, col, 1, setDots >= 2);
        PutField(odd, col + 1, 1, setDots >= 3);
        return;
    }
    // Pattern j fills the odd line's right dot first, then the even line's
    // left dot, the even line's right dot, last the odd line's left dot.
    const int j = (6 * y) >> 7;
    // j runs from 0 to 11, and each dot takes up to 3 of it in turn. For y = 128, j = 768 >> 7 =
    // 6, which fills the odd right and even left dots and leaves the other two at 0.
    const int oddRight = std::min(j, 3), evenLeft = std::clamp(j - 3, 0, 3), evenRight = std::clamp(j - 6, 0, 3);
    const int oddLeft = std::clamp(j - 9, 0, 3);
    // ANDing with the pattern only clears bits, so no dot rises above its screened value; 2
    // against a pattern value of 1 becomes 0.
    PutField(even, col, 2, GetField(even, col, 2) & evenLeft);
    PutField(even, col + 1, 2, GetField(even, col + 1, 2) & evenRight);
    PutField(odd, col, 2, GetField(odd, col, 2) & oddLeft);
    PutField(odd, col + 1, 2, GetField(odd, col + 1, 2) & oddRight);
}

}  // namespace

// Returns 1 once a unit has been written and 0 if the band left the output untouched. Blocks
// without work are skipped, so their output bytes keep what they held before.
int32_t MonoEdgeBand(F family, C kase, int32_t method, BandDescriptor& out, const BandDescriptor& in,
                     const GrayIemTables& tables, const HalftoneSettings& settings, int32_t e, const ScreenSet& s) {
    const bool ex = family == F::kEx;
    const Shape shape = ShapeOf(kase);
    const uint8_t *t1 = tables.table1, *t2 = tables.table2, *t3 = tables.table3;
    // Weak edge pixels are treated in one of two ways outside method 3: with several levels the
    // screened value is capped, with one level the gray level is lowered before screening.
    const bool caps = method != 3 && shape.levels > 1;
    const bool lowering = method != 3 && shape.levels == 1;
    const bool useAlternate = ex && method != 3;
    const int32_t pixels = std::min(in.width, out.width / (shape.twoWide ? 2 : 1));
    int32_t lines = std::min(in.lines, out.lines);
    if (shape.twoLines) lines = std::min(in.lines, out.lines / 2);
    // Two input lines feed one output line. The product is taken in 64 bits so that a large line
    // count cannot overflow.
    if (shape.halfHeight) lines = static_cast<int32_t>(std::min<int64_t>(in.lines, 2 * int64_t{out.lines}));
    int32_t wrote = 0;
    for (int32_t n = 0; n < lines; ++n) {
        // Method 2 ignores the line tags; the other methods skip a line tagged 0.
        if (method != 2 && in.lineTags != nullptr && in.lineTags[n] == 0) continue;
        IemBlockContext ctx;
        ctx.width = in.width;
        ctx.edgeLevel = e;
        for (int k = 0; k < 7; ++k) {
            const int64_t line = std::clamp<int64_t>(n - 3 + k, -in.contextAbove, in.lines - 1 + in.contextBelow);
            ctx.rows[k] = in.data + line * in.bytesPerLine;
            // The object plane is packed at the input width, not at `bytesPerLine`, and must also
            // cover the context lines.
            if (ex) ctx.objectRows[k] = s.objectPlane + line * in.width;
        }
        for (int32_t x = 0; x < pixels; x += 16) {
            const int count = std::min(16, pixels - x);
            ctx.x = x;
            alignas(16) uint8_t levels[16], codes[16] = {}, neighbours[16] = {};
            uint8_t types[16];
            ctx.codes = codes;
            for (int i = 0; i < 16; ++i) {
                // Places past the end of the band get level 255 and type 0xFF, so they count as
                // neither inked nor foreground.
                levels[i] = i < count ? ctx.Row(0)[x + i] : 255;
                // The top two bits of an object byte are ignored: 0x37 and 0xF7 are the same type.
                types[i] = i < count && ex ? static_cast<uint8_t>(ctx.objectRows[3][x + i] | 0xC0) : 0xFF;
            }
            for (int k = 0; k < 7; ++k) {
                ctx.typeMasks[k] = 0;
                if (!ex) continue;
                for (int i = 0; i < 16; ++i) ctx.typeMasks[k] |= uint32_t{types[i] == kTypes[k]} << i;
            }
            const uint32_t existing = (1u << count) - 1;
            const uint32_t background = ex ? ctx.typeMasks[0] : 0;
            const uint32_t alternate = ex ? ctx.typeMasks[4] | ctx.typeMasks[2] : 0;
            // Reads the levels at the moment of the call, so method 2 sees its smoothed levels.
            auto inked = [&] {
                uint32_t m = 0;
                for (int i = 0; i < count; ++i) m |= uint32_t{levels[i] != 255} << i;
                return m;
            };
            IemBlockMasks masks;
            masks.neighbourLevels = neighbours;
            uint32_t verified = 0, pattern = 0;
            // The edge steps of the case on `edge`.
            auto steps = [&](uint32_t edge) {
                pattern = GrayPatternCodes(t2, ctx, levels, edge);
                if (pattern == 0) return;
                masks.input = pattern;
                const uint32_t correct = GrayClassify(ex, t2, ctx, levels, &masks);
                // With lowering, correction comes first, and verification then narrows
                // `uncorrected` to the pixels that are lowered.
                if (lowering) {
                    if (correct != 0) {
                        masks.input = correct;
                        GrayCorrect(ex, levels, masks, t2, ctx);
                    }
                    if (masks.uncorrected == 0) return;
                    masks.input = masks.uncorrected;
                    masks.uncorrected = GrayVerify(t2, masks, levels, ctx);
                    if (masks.uncorrected != 0) GrayLowerLevels(ex, ctx, masks, levels, t1);
                    return;
                }
                // Here verification comes before correction, the reverse of the lowering path, so
                // it judges the levels as they were. Merging the two paths would change the
                // result.
                if (masks.active != 0) {
                    masks.input = masks.active;
                    verified = GrayVerify(t2, masks, levels, ctx);
                }
                if (correct != 0) {
                    masks.input = correct;
                    GrayCorrect(ex, levels, masks, t2, ctx);
                }
            };
            uint32_t r = 0;  // the block's pixel mask
            if (method == 2) {
                if (ex && background == 0xFFFF) continue;
                uint32_t smoothed = 0;
                if (settings.patternOpt == 1) {
                    // Smoothing leaves out background and the types of the alternate screen.
                    smoothed = GrayMethod2Step(levels, t3, ex ? existing & ~(alternate | background) : existing, ctx);
                }
                // Ex takes the pixels that are not background, even white ones; the other family
                // goes by level. Missing places have type 0xFF and drop out too.
                r = ex ? ~background & 0xFFFF : inked();
                // Smoothed pixels skip the edge steps, which edge level 0 turns off altogether in
                // this method.
                if ((r & ~smoothed) != 0 && e != 0) steps(r & ~smoothed);
                if (r == 0) continue;
            } else {
                r = inked();
                if (r == 0) continue;
                steps(r);
                if (method == 3 && ex) {
                    // If active pixels lie within the pattern and verified ones within the active,
                    // this selects the pattern pixels that are not active plus the verified
                    // uncorrected ones. With pattern 0x0F, active 0x07 and the last 0x01 it gives
                    // 0x09. Only type 0xFE is sharpened.
                    const uint32_t unsharp = ((masks.uncorrected & verified) ^ masks.active ^ pattern) & ctx.typeMasks[1];
                    if (unsharp != 0) GrayUnsharp(unsharp, levels, ctx, t2);
                }
            }
            // Screening, pixel by pixel: value of pixel i on output line l, column 2X + j.
            int values[16][2][2] = {};
            bool unitWritten[2] = {false, false};
            // Doubled width turns 16 pixels into 32 columns, handled as two units of 8 pixels. A
            // unit with no pixel in `r` is left unwritten, even if the other one is written.
            const int units = shape.twoWide ? 2 : 1;
            for (int u = 0; u < units; ++u) {
                const int from = shape.twoWide ? 8 * u : 0, to = shape.twoWide ? 8 * u + 8 : 16;
                const uint32_t unitMask = ((1u << (to - from)) - 1) << from;
                if (shape.twoWide && (r & unitMask) == 0) continue;
                unitWritten[u] = true;
                wrote = 1;
                // When the unit's pixels in `r` are exactly its alternate ones, the remaining
                // pixels of the unit use screen 1 as well. In a mixed unit each pixel chooses for
                // itself.
                const bool allAlternate = useAlternate && (r & unitMask) == (alternate & unitMask);
                const int32_t unitColumn = shape.twoWide ? 2 * x + 16 * u : x;
                for (int i = from; i < std::min(to, count); ++i) {
                    const int screen = useAlternate && (allAlternate || Bit(alternate, i)) ? 1 : 0;
                    for (int line = 0; line < (shape.twoLines ? 2 : 1); ++line) {
                        const int64_t row = shape.twoLines ? 2 * int64_t{settings.firstLine} + 2 * n + line
                                                           : int64_t{settings.firstLine} + n;
                        for (int j = 0; j < (shape.twoWide ? 2 : 1); ++j) {
                            const int32_t col = shape.twoWide ? 2 * (x + i) + j : x + i;
                            for (int k = 0; k < shape.levels; ++k) {
                                // The value counts the thresholds that the level reaches, from 0
                                // to `levels`; level 255 reaches them all.
                                values[i][line][j] += levels[i] >= Threshold(s, screen, row, k, unitColumn, col);
                            }
                        }
                    }
                }
            }
            // Caps: once, on the verified pixels whose value is not 0.
            if (caps && verified != 0 && (e == 1 || e == 2)) {
                uint32_t capped = 0;
                for (int i = 0; i < count; ++i) capped |= uint32_t{Bit(verified, i) && values[i][0][0] != 0} << i;
                if (capped != 0) {
                    masks.input = capped;
                    uint8_t capBytes[16];
                    std::fill(std::begin(capBytes), std::end(capBytes), static_cast<uint8_t>((1 << shape.bits) - 1));
                    GrayCap(ex, shape.bits, capBytes, masks, t2, ctx, levels);
                    // The cap works as a bit mask on the screened value: 3 under cap 2 becomes 2,
                    // but 1 under cap 2 becomes 0.
                    for (int i = 0; i < 16; ++i) values[i][0][0] &= capBytes[i];
                }
            }
            for (int i = 0; i < count; ++i) {
                if (!unitWritten[shape.twoWide ? i / 8 : 0]) continue;
                for (int line = 0; line < (shape.twoLines ? 2 : 1); ++line) {
                    const int64_t outLine = shape.twoLines ? 2 * int64_t{n} + line : shape.halfHeight ? n / 2 : n;
                    uint8_t* dst = out.data + outLine * out.bytesPerLine;
                    for (int j = 0; j < (shape.twoWide ? 2 : 1); ++j) {
                        const int32_t col = shape.twoWide ? 2 * (x + i) + j : x + i;
                        const int value = values[i][line][j];
                        if (shape.halfHeight) {
                            // Even lines own the field's upper bit, odd lines its lower bit.
                            if (value == 0) dst[col / 4] &= static_cast<uint8_t>(~(1 << (7 - 2 * (col % 4) - (n % 2))));
                        } else {
                            PutField(dst, col, shape.bits, value);
                        }
                    }
                }
            }
            if (method == 3) {
                // Background and type 0xFE are not rewritten; 0xFE pixels are the ones the unsharp
                // step handles.
                if (ex) verified &= ~(ctx.typeMasks[0] | ctx.typeMasks[1]);
                if (verified == 0 || (e != 1 && e != 2)) continue;
                uint8_t* even = out.data + 2 * int64_t{n} * out.bytesPerLine;
                for (int i = 0; i < 16; ++i) {
                    if (Bit(verified, i)) {
                        RewriteCell(ex, shape.levels == 3, i, ctx, masks, levels, t2, even, even + out.bytesPerLine);
                    }
                }
            }
        }
    }
    return wrote;
}

}  // namespace tvra::reference
