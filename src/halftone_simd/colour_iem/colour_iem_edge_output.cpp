// The per-pixel edge output of the multi-level 1:1 families and of method
// 3: each of C, M and K measures how much lighter its neighbour across the
// edge is, turns that through a level map of table 1 into an output value,
// and either forces a multi-level code or reworks the pixel's 2 x 2 cell.
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/setup/dither_objects.h"
#include "halftone_simd/colour_iem/colour_iem_pixel_steps.h"

namespace tvra {

namespace {

// The colorants of the edge output and their map index: C 0, M 1, K 2.
constexpr int kOutputColorants = 3;
constexpr int kOutputPlane[kOutputColorants] = {kPlaneC, kPlaneM, kPlaneK};
constexpr int kMultiLevelIndex[kOutputColorants] = {1, 2, 0};  // multiLevelOut and the cells: K, C, M
constexpr int kMapBytes = 1024;
constexpr int kMapGroups = 3;

// Object groups of the maps: 0 for 0xFE, 0xFF and every other code.
int MapGroup(uint8_t objectCode) {
    switch (objectCode) {
        case 0xFD:
        case 0xF7: return 1;
        case 0xFB:
        case 0xEB:
        case 0xDB: return 2;
        default: return 0;
    }
}

// The values of one pixel: write[q] when colorant q (C, M, K) reaches an
// output value v[q] (255 - map + sum + mark offset, not clamped).
struct EdgeOutputValues {
    bool write[kOutputColorants] = {};
    int v[kOutputColorants] = {};
};

// lowByteSum: per colorant, whether the sum enters as its low byte.
template <bool kObject>
EdgeOutputValues EdgeOutput(const ColorIemContext& context, const ColorIemBlock& block, const uint8_t* t1, int i,
                            const bool lowByteSum[kOutputColorants]) {
    EdgeOutputValues out;
    const int e = IemTableEdgeLevel(context.edgeEnhance);
    if (e == 0) return out;  // the maps hold edge levels 1 and 2 only
    const int x = context.blockX + i;
    int d[kOutputColorants] = {}, direction[kOutputColorants] = {};
    for (int q = 0; q < kOutputColorants; ++q) {
        const int p = kOutputPlane[q];
        const uint8_t mark = block.correctionMarks[p][i];
        const bool active = (block.activeMask[p] >> i & 1) != 0;
        if (block.pixelFlags[p][i] != 0) continue;
        if (p != kPlaneK && (mark == kMarkFirstCorrection || (!active && mark != kMarkFromNeighbour))) continue;
        if (p == kPlaneK && !active) continue;
        if (p == kPlaneC && (block.storedDeltaMaskC >> i & 1)) {
            d[q] = block.storedDeltaC[i];
            continue;
        }
        if (p == kPlaneM && (block.storedDeltaMaskM >> i & 1)) {
            d[q] = block.storedDeltaM[i];
            continue;
        }
        uint8_t code = context.patternCodes[p][i];
        if (code == 0) code = block.patternCodes2[p][i];
        if (code == 0) code = block.patternCodes4[p][i];
        int dx = 0, dy = 0;
        switch (code & 0xF0) {
            case 0x20: case 0x70: case 0x80: dx = -1; direction[q] = 1; break;
            case 0x30: case 0x60: case 0x90: dx = 1; direction[q] = 1; break;
            case 0x40: dy = -1; break;
            case 0x50: dy = 1; break;
            case 0xA0:
                if (code & 0x08) {
                    dy = -1;
                    direction[q] = 1;
                } else {
                    dx = -1;
                }
                break;
            default: continue;
        }
        const int neighbour = context.Row(dy, p)[x + dx];
        const int level = block.levels[p][i];
        d[q] = neighbour > level ? neighbour - level : 0;
    }
    const unsigned sum = static_cast<unsigned>(d[0] + d[1] + d[2]) >> (t1[kT1DotSumShift] & 31);
    const int group = kObject ? MapGroup(context.ObjectRow(0)[x] | 0xC0) : 0;
    for (int q = 0; q < kOutputColorants; ++q) {
        const int p = kOutputPlane[q];
        if (d[q] <= t1[kT1DifferenceThreshold] || block.levels[p][i] == 0) continue;
        const int map = kT1DotCurves + kMapBytes * (kMapGroups * q + group) + 512 * (e - 1) + 256 * direction[q];
        const uint8_t mark = block.correctionMarks[p][i];
        int v = 255 - t1[map + d[q]] + static_cast<int>(lowByteSum[q] ? sum & 255u : sum);
        if (mark != 0) v += t1[kT1DotMarkOffset + 4 * q + mark];
        out.write[q] = true;
        out.v[q] = v;
    }
    return out;
}

template <bool kObject, int kBits>
int LevelPixel(int i, const ColorIemContext& context, ColorIemBlock& block, const CIEMService& dither) {
    static constexpr bool kLowByte[kOutputColorants] = {true, true, true};
    const EdgeOutputValues out = EdgeOutput<kObject>(context, block, dither.iemTable1, i, kLowByte);
    constexpr int kLimit = kBits == 2 ? 192 : 240;
    constexpr int kShift = 8 - kBits;
    for (int q = 0; q < kOutputColorants; ++q) {
        if (!out.write[q] || out.v[q] >= kLimit) continue;
        const int k = kMultiLevelIndex[q];
        block.multiLevelOut[k][i] = static_cast<uint8_t>(out.v[q] >> kShift);
        block.multiLevelResult[k] |= 1u << i;
    }
    return 1;
}

// The 1-bit cells by value: upper line (left, right) and lower line dots.
struct BiCell {
    int limit;  // values below it
    uint8_t upper, lower;  // two bits each, left dot high
};
constexpr BiCell kBiCells[] = {{51, 0b00, 0b00}, {102, 0b01, 0b00}, {153, 0b01, 0b10}, {256, 0b01, 0b11}};

void ReworkBiCell(uint8_t* upper, uint8_t* lower, int k, int v) {
    const int shift = 6 - 2 * (k & 3);
    uint8_t& up = upper[k >> 2];
    uint8_t& down = lower[k >> 2];
    const int q = __builtin_popcount((up >> shift) & 3) + __builtin_popcount((down >> shift) & 3);
    if (v >= 51 * q) return;
    for (const BiCell& cell : kBiCells) {
        if (v < cell.limit) {
            up = static_cast<uint8_t>((up & ~(3 << shift)) | cell.upper << shift);
            down = static_cast<uint8_t>((down & ~(3 << shift)) | cell.lower << shift);
            return;
        }
    }
}

// The 2-bit cell patterns as nibbles, by (6 x v) >> 7.
constexpr uint8_t kUpperNibbles[12] = {0, 0, 0, 0, 4, 8, 12, 13, 14, 15, 15, 15};
constexpr uint8_t kLowerNibbles[12] = {0, 1, 2, 3, 3, 3, 3, 3, 3, 3, 7, 11};

void ReworkMultiCell(uint8_t* upper, uint8_t* lower, int k, int v) {
    const int pattern = (6 * v) >> 7;
    const int shift = (k & 1) ? 0 : 4;
    const uint8_t keep = static_cast<uint8_t>(0x0F << (4 - shift));
    upper[k >> 1] &= static_cast<uint8_t>(keep | kUpperNibbles[pattern] << shift);
    lower[k >> 1] &= static_cast<uint8_t>(keep | kLowerNibbles[pattern] << shift);
}

template <bool kObject, bool kMulti>
int CellPixel(int k, const ColorIemBlock& block, const CIEMService& dither, const ColorIemContext& context,
              const Iem3OutputRows& rows) {
    // Without object plane M alone takes the sum's low byte.
    static constexpr bool kLowByte[kOutputColorants] = {false, !kObject, false};
    const EdgeOutputValues out = EdgeOutput<kObject>(context, block, dither.iemTable1, k, kLowByte);
    for (int q = 0; q < kOutputColorants; ++q) {
        if (!out.write[q]) continue;
        const int v = out.v[q] > 255 ? 255 : out.v[q];
        const int r = kMultiLevelIndex[q];
        if (kMulti) {
            ReworkMultiCell(rows.upper[r], rows.lower[r], k, v);
        } else {
            ReworkBiCell(rows.upper[r], rows.lower[r], k, v);
        }
    }
    return 1;
}

}  // namespace

int SSE2ColorIemLevelPixel2BitEx(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither) {
    return LevelPixel<true, 2>(i, context, block, dither);
}
int SSE2ColorIemLevelPixel2BitNo(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither) {
    return LevelPixel<false, 2>(i, context, block, dither);
}
int SSE2ColorIemLevelPixel4BitEx(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither) {
    return LevelPixel<true, 4>(i, context, block, dither);
}
int SSE2ColorIemLevelPixel4BitNo(int i, const ColorIemContext& context, ColorIemBlock& block,
                                 const CIEMService& dither) {
    return LevelPixel<false, 4>(i, context, block, dither);
}

int SSE2ColorIem3PixelBiEx(int k, const ColorIemBlock& block, const CIEMService& dither,
                           const ColorIemContext& context, const Iem3OutputRows& rows) {
    return CellPixel<true, false>(k, block, dither, context, rows);
}
int SSE2ColorIem3PixelBiNo(int k, const ColorIemBlock& block, const CIEMService& dither,
                           const ColorIemContext& context, const Iem3OutputRows& rows) {
    return CellPixel<false, false>(k, block, dither, context, rows);
}
int SSE2ColorIem3PixelMultiEx(int k, const ColorIemBlock& block, const CIEMService& dither,
                              const ColorIemContext& context, const Iem3OutputRows& rows) {
    return CellPixel<true, true>(k, block, dither, context, rows);
}
int SSE2ColorIem3PixelMultiNo(int k, const ColorIemBlock& block, const CIEMService& dither,
                              const ColorIemContext& context, const Iem3OutputRows& rows) {
    return CellPixel<false, true>(k, block, dither, context, rows);
}

}  // namespace tvra
