#include "halftone_simd/colour_multi/colour_edge_reference.h"

#include <algorithm>

#include "halftone/screens/prepared_screen.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone_simd/colour_iem/colour_iem_block_sequence.h"
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"
#include "halftone_simd/colour_iem/colour_iem_reference.h"
#include "interface/pipeline_types.h"

namespace tvra::reference {

namespace {

bool Bit(uint32_t mask, int i) { return (mask >> i & 1) != 0; }

struct Geometry {
    int thresholds;    // per output value
    int scale;         // output pixels per input pixel across
    int linesPerLine;  // output lines per input line (0: two input lines to one)
    int bits;          // per output field
    bool altScreens;
    bool halves;  // screened and skipped per half block
    bool fixup;
};

Geometry GeometryOf(EdgeFamily f, int method) {
    switch (f) {
        case EdgeFamily::kHalfHeight: return {1, 1, 0, 2, true, false, false};
        case EdgeFamily::kSame2Bit: return {3, 1, 1, 2, true, false, true};
        case EdgeFamily::kFourBit: return {15, 1, 1, 4, true, false, true};
        case EdgeFamily::kDouble2Bit: return {3, 2, 2, 2, false, true, false};
        case EdgeFamily::kBiSame: return {1, 1, 1, 1, true, false, false};
        case EdgeFamily::kBiWide: return {1, 2, 1, 1, true, true, false};
        case EdgeFamily::kBiDouble: return {1, 2, 2, 1, method != 3, true, false};
    }
    return {};
}

// Field q of an output line: `bits` wide, the leftmost field in the high bits.
int Field(const uint8_t* line, int64_t q, int bits) {
    const int64_t bit = q * bits;
    return line[bit / 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1);
}
void SetField(uint8_t* line, int64_t q, int bits, int v) {
    const int64_t bit = q * bits;
    const int shift = static_cast<int>(8 - bits - bit % 8);
    const int mask = ((1 << bits) - 1) << shift;
    line[bit / 8] = static_cast<uint8_t>((line[bit / 8] & ~mask) | (v << shift & mask));
}

// The number of the screen's `count` thresholds of row `row`, column
// `column` that `level` reaches.
int Reached(const PreparedScreen& s, int64_t row, int64_t column, int count, int level) {
    int v = 0;
    for (int k = 0; k < count; ++k) v += level >= s.thresholds[(row * count + k) * s.rowStride + column];
    return v;
}

struct Band {
    EdgeFamily family;
    Geometry g;
    bool objects;
    BandDescriptor* out;
    const BandDescriptor* in;
    const CIEMService* dither;
    const HalftoneSettings* settings;
    const ScreenSet* screens;
    const BandSideRecord* side;

    uint8_t* OutLine(int p, int64_t line) const {
        return out->data + (int64_t{p} * out->lines + line) * out->bytesPerLine;
    }
    bool PlaneBlank(int p) const {
        if (side == nullptr) return false;
        const int32_t words[] = {side->kEmpty, side->cEmpty, side->mEmpty, side->yEmpty};
        return words[p] != 0;
    }
};

// Which screen pixel i of the block (or of half h) takes for plane p.
bool TakesAlternate(const Band& b, int p, uint32_t alt, uint32_t nonBlank, int i) {
    if (!b.objects || !b.g.altScreens || p == kPlaneY) return false;
    if (b.g.halves) {
        // A half without alternate pixels takes the default screen, also
        // when none of its pixels has an object.
        const int h = i / 8;
        if ((alt >> 8 * h & 0xFF) == 0) return false;
        if ((alt >> 8 * h & 0xFF) == (nonBlank >> 8 * h & 0xFF)) return true;
        return Bit(alt, i);
    }
    if (alt == nonBlank) return true;
    return Bit(alt, i);
}

// Screens one block's four planes from the corrected levels; true when it
// stored any.
bool ScreenBlock(const Band& b, int32_t n, int32_t x, uint32_t pixels, uint32_t nonBlank,
                 const uint8_t levels[4][16], const uint32_t alt[3], const uint8_t* const values[3]) {
    const Geometry& g = b.g;
    bool stored = false;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        if (b.PlaneBlank(p)) continue;
        const PreparedScreen* screen[2] = {b.screens->screens[DefaultScreenIndex(p)],
                                           b.screens->screens[AlternateScreenIndex(p)]};
        const uint16_t* columns[2] = {b.screens->columns[DefaultScreenIndex(p)],
                                      b.screens->columns[AlternateScreenIndex(p)]};
        const int halves = g.halves ? 2 : 1;
        const int span = 16 / halves;
        for (int h = 0; h < halves; ++h) {
            bool white = true;
            for (int i = h * span; i < (h + 1) * span; ++i) white = white && levels[p][i] == 255;
            if (white) continue;
            stored = true;
            const int outLines = g.linesPerLine == 2 ? 2 : 1;
            for (int j = 0; j < outLines; ++j) {
                int64_t inLine = int64_t{b.settings->firstLine} + n;
                int64_t outLine = g.linesPerLine == 0 ? n / 2 : int64_t{n} * outLines + j;
                for (int i = h * span; i < (h + 1) * span; ++i) {
                    if (!Bit(pixels, i)) continue;
                    const int s = TakesAlternate(b, p, p < 3 ? alt[p] : 0, nonBlank, i) ? 1 : 0;
                    const int64_t row = (g.linesPerLine == 2 ? 2 * inLine + j : inLine) % screen[s]->cellHeight;
                    for (int d = 0; d < g.scale; ++d) {
                        // Column: the block's (or half's) entry plus the
                        // output pixel's place in it.
                        const int64_t first = g.halves ? 2 * int64_t{x} + 16 * h : x;
                        const int64_t q = int64_t{x + i} * g.scale + d;
                        const int64_t column = columns[s][first] + (q - first);
                        int v = Reached(*screen[s], row, column, g.thresholds, levels[p][i]);
                        if (p < 3 && values[p] != nullptr) v &= values[p][i];
                        uint8_t* line = b.OutLine(p, outLine);
                        if (g.linesPerLine == 0) {
                            // The even line's dot is the field's upper bit,
                            // the odd line's the lower one, ANDed in.
                            const int bit = n % 2 == 0 ? 2 : 1;
                            SetField(line, q, 2, Field(line, q, 2) & (v != 0 ? 3 : 3 - bit));
                        } else {
                            SetField(line, q, g.bits, v);
                        }
                    }
                }
            }
        }
    }
    return stored;
}

// The cyan and magenta caps from the corrected K, C and M levels.
void Fixup(const Band& b, int32_t n, int32_t x, uint32_t pixels, const uint8_t levels[4][16]) {
    const uint8_t* t = b.dither->iemParams;
    int code[16] = {};
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        if (!Bit(pixels, i)) continue;
        code[i] = (levels[kPlaneK][i] < t[4] ? 1 : 0) | (levels[kPlaneM][i] < t[3] ? 2 : 0) |
                  (levels[kPlaneC][i] < t[2] ? 4 : 0);
        any = any || (code[i] >= 1 && code[i] <= 5);
    }
    if (!any) return;
    uint8_t* c = b.OutLine(kPlaneC, n);
    uint8_t* m = b.OutLine(kPlaneM, n);
    const int bits = b.g.bits;
    auto cap = [&](uint8_t* line, int64_t q, int limit) { SetField(line, q, bits, std::min(Field(line, q, bits), limit)); };
    for (int i = 0; i < 16; ++i) {
        const int64_t q = int64_t{x} + i;
        switch (code[i]) {
            case 1: cap(c, q, t[5]); cap(m, q, t[8]); break;
            case 2: cap(c, q, t[6]); break;
            case 3: cap(c, q, t[7]); break;
            case 4: cap(m, q, t[9]); break;
            case 5: cap(m, q, t[10]); break;
            default: break;
        }
    }
}

template <bool kObject, ColorIemOutput kOutput, int kMethod>
int32_t Run(const Band& b) {
    const HalftoneSettings& settings = *b.settings;
    ColorIemFillOptions options;
    options.fillsThreeLines = kMethod == 2;
    options.takesTagZeroLines = kMethod == 2 && settings.patternOpt != 0;
    options.readsPlaneDisabled = !(kOutput == ColorIemOutput::kBiLevel && b.family != EdgeFamily::kHalfHeight &&
                                   !kObject && kMethod != 3);
    const ColorIemBandSettings bandSettings = ColorIemSettingsOf(settings, b.side, options);
    const BandDescriptor& in = *b.in;
    ColorIemPlanarBand planar;
    planar.line0 = in.data;
    planar.bytesPerLine = in.bytesPerLine;
    planar.planeStride = int64_t{in.bytesPerLine} * (int64_t{in.lines} + in.contextAbove + in.contextBelow);
    planar.width = in.width;
    planar.firstLine = -in.contextAbove;
    planar.lastLine = in.lines - 1 + in.contextBelow;
    planar.objectLine0 = kObject ? b.screens->objectPlane : nullptr;
    ColorIemLineFill fill;
    ColorIemWindowStorage storage;
    if (!fill.Init(planar, bandSettings, options, storage)) return 0;
    ColorIemBlockSequence<kObject, kOutput, kMethod, ReferenceStepSet<kObject>> sequence(
        *b.dither, bandSettings.remapEnable, settings.patternOpt);

    const int32_t width = std::min(in.width, b.out->width / b.g.scale);
    int32_t lines = std::min(in.lines, b.out->lines);
    if (b.g.linesPerLine == 0) lines = in.lines;
    if (b.g.linesPerLine == 0) lines = std::min(lines, 2 * b.out->lines);
    if (b.g.linesPerLine == 2) lines = std::min(lines, b.out->lines / 2);
    int32_t result = 0;
    ColorIemContext context;
    ColorIemBlock block;
    ColorIemBlockArrays arrays;
    for (int32_t n = 0; n < lines; ++n) {
        if (!fill.Processes(in.lineTags[n])) continue;
        fill.Fill(n, context);
        for (int32_t x = 0; x < width; x += 16) {
            const int inside = std::min(width - x, 16);
            const uint32_t pixels = (1u << inside) - 1;
            if (!sequence.BeforeScreening(context, x, block, arrays, pixels)) continue;
            const uint32_t nonBlank = sequence.NonBlank();
            uint32_t alt[3] = {};
            if (kObject) {
                alt[kPlaneK] = context.objectTypeMask[2] | context.objectTypeMask[4];
                // The corrections' masks when they ran (they start at K's).
                const bool corrected = block.altScreenMask[kPlaneK] == alt[kPlaneK];
                alt[kPlaneC] = corrected ? block.altScreenMask[kPlaneC] : alt[kPlaneK];
                alt[kPlaneM] = corrected ? block.altScreenMask[kPlaneM] : alt[kPlaneK];
            }
            const uint8_t* values[3] = {};
            for (int k = 0; k < 3; ++k) {
                if (block.multiLevelResult[k] != 0) values[k] = block.multiLevelOut[k];
            }
            if (ScreenBlock(b, n, x, pixels, nonBlank, arrays.levels, alt, values)) result = 1;
            if (b.g.fixup && settings.iemParam0 != 0) Fixup(b, n, x, pixels, arrays.levels);
            if constexpr (kMethod == 3) {
                Iem3OutputRows rows;
                const int64_t byte = int64_t{x} * 2 * b.g.bits / 8;
                for (int k = 0; k < 3; ++k) {
                    rows.upper[k] = b.OutLine(k, 2 * int64_t{n}) + byte;
                    rows.lower[k] = b.OutLine(k, 2 * int64_t{n} + 1) + byte;
                }
                sequence.AfterScreening(context, block, rows);
            }
        }
    }
    return result;
}

template <bool kObject>
int32_t RunFamily(const Band& b, int method) {
    switch (b.family) {
        case EdgeFamily::kSame2Bit:
            return method == 1 ? Run<kObject, ColorIemOutput::kTwoBit, 1>(b) : Run<kObject, ColorIemOutput::kTwoBit, 2>(b);
        case EdgeFamily::kFourBit:
            return method == 1 ? Run<kObject, ColorIemOutput::kFourBit, 1>(b)
                               : Run<kObject, ColorIemOutput::kFourBit, 2>(b);
        case EdgeFamily::kDouble2Bit: return Run<kObject, ColorIemOutput::kTwoBit, 3>(b);
        default:
            return method == 1   ? Run<kObject, ColorIemOutput::kBiLevel, 1>(b)
                   : method == 2 ? Run<kObject, ColorIemOutput::kBiLevel, 2>(b)
                                 : Run<kObject, ColorIemOutput::kBiLevel, 3>(b);
    }
}

}  // namespace

int32_t EdgeBand(EdgeFamily family, bool objects, int method, BandDescriptor& output, const BandDescriptor& input,
                 const CIEMService& dither, const HalftoneSettings& settings, const ScreenSet& screens) {
    Band b{family, GeometryOf(family, method), objects, &output, &input, &dither, &settings, &screens,
           static_cast<const BandSideRecord*>(output.side)};
    return objects ? RunFamily<true>(b, method) : RunFamily<false>(b, method);
}

}  // namespace tvra::reference
