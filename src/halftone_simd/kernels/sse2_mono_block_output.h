// How the SSE2 gray kernels turn the 16 levels of a block into output
// bytes, shared by the screening and the edge-enhancement kernels: the
// shape of each case, the screen rows of a line, the threshold fetch with
// the alternate screen blended in, the packing and the store of a block
// (whole bytes, or only the bits of existing pixels in a line's last block).
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "halftone/screens/prepared_screen.h"
#include "halftone_simd/kernels/sse2_mono_screening.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"
#include "halftone_simd/primitives/sse2_screen_values.h"

namespace tvra::sse2mono {

// Screened values kept as they are.
inline __m128i KeepValues(__m128i values) { return values; }

// What a case reads and writes, per input pixel and per line.
struct CaseShape {
    int levels;        // threshold rows per screen row read
    int bits;          // output bits per input pixel on one output line
    bool twoWide;      // one input pixel gives two output columns
    bool twoLines;     // one input line gives two output lines
    bool halfHeight;   // two input lines give one output line
};

constexpr CaseShape ShapeOf(SSE2MonoCase c) {
    using C = SSE2MonoCase;
    switch (c) {
        case C::kSame1Bit: return {1, 1, false, false, false};
        case C::kWide1Bit: return {1, 2, true, false, false};
        case C::kDouble1Bit: return {1, 2, true, true, false};
        case C::kHalfHeight2Bit: return {1, 2, false, false, true};
        case C::kSame2Bit: return {3, 2, false, false, false};
        case C::kSame4Bit: return {15, 4, false, false, false};
        case C::kDouble2Bit: return {3, 4, true, true, false};
        case C::kNone: break;
    }
    return {0, 0, false, false, false};
}

// Input pixels screened per line and input lines screened.
inline int32_t PixelsOf(const CaseShape& shape, const BandDescriptor& out, const BandDescriptor& in) {
    return std::min(in.width, out.width / (shape.twoWide ? 2 : 1));
}
inline int32_t LinesOf(const CaseShape& shape, const BandDescriptor& out, const BandDescriptor& in) {
    if (shape.twoLines) return std::min(in.lines, out.lines / 2);
    // Two input lines per output line; a surplus line past the output is dropped.
    if (shape.halfHeight) return static_cast<int32_t>(std::min<int64_t>(in.lines, int64_t{2} * out.lines));
    return std::min(in.lines, out.lines);
}

// A screen's current threshold row for one output line.
struct ScreenRow {
    const uint8_t* row = nullptr;  // level row 0 of the current screen row
    const uint16_t* columns = nullptr;
    int32_t stride = 0;            // bytes of one level row
};

class ScreenRows {
public:
    ScreenRows() = default;
    ScreenRows(const PreparedScreen* s, const uint16_t* columns) : columns_(columns) {
        if (s == nullptr) return;
        base_ = s->thresholds.get();
        stride_ = s->rowStride;
        step_ = int64_t{s->levels} * s->rowStride;
        height_ = s->cellHeight;
    }
    ScreenRow At(int64_t pageRow) const {
        if (base_ == nullptr) return {};
        const int64_t r = (pageRow % height_ + height_) % height_;
        return {base_ + r * step_, columns_, stride_};
    }

private:
    const uint8_t* base_ = nullptr;
    const uint16_t* columns_ = nullptr;
    int32_t stride_ = 0;
    int64_t step_ = 0;
    int64_t height_ = 1;
};

// Where one input line's output goes: its output lines and the screen
// rows of each (Double: two output lines per input line).
struct LineOutput {
    uint8_t* dst[2] = {nullptr, nullptr};
    ScreenRow def[2], alt[2];
    int parity = 0;  // of the input line, for half-height output
};

template <SSE2MonoCase kCase>
LineOutput LineOutputOf(const BandDescriptor& out, int32_t n, int32_t firstLine, const ScreenRows& defRows,
                        const ScreenRows& altRows) {
    constexpr CaseShape kShape = ShapeOf(kCase);
    LineOutput l;
    const int64_t outLine = kShape.twoLines ? 2 * int64_t{n} : kShape.halfHeight ? n / 2 : n;
    l.dst[0] = out.data + outLine * out.bytesPerLine;
    if (kShape.twoLines) l.dst[1] = l.dst[0] + out.bytesPerLine;
    for (int u = 0; u < (kShape.twoLines ? 2 : 1); ++u) {
        const int64_t row = kShape.twoLines ? 2 * int64_t{firstLine} + 2 * n + u : int64_t{firstLine} + n;
        l.def[u] = defRows.At(row);
        l.alt[u] = altRows.At(row);
    }
    l.parity = n & 1;
    return l;
}

// The levels (and object bytes, when `objects` is not null) of the `count`
// pixels at x into 16 bytes; pixels past the line are white and blank.
inline void LoadBlockAt(const uint8_t* levels, const uint8_t* objects, int32_t x, int32_t count, __m128i& v,
                        __m128i& o) {
    o = _mm_set1_epi8(static_cast<char>(0xFF));
    if (count == 16) {
        v = SSE2Load16(levels + x);
        if (objects != nullptr) o = SSE2Load16(objects + x);
        return;
    }
    alignas(16) uint8_t lv[16], ob[16];
    std::memset(lv, 0xFF, 16);
    std::memset(ob, 0xFF, 16);
    std::memcpy(lv, levels + x, static_cast<size_t>(count));
    if (objects != nullptr) std::memcpy(ob, objects + x, static_cast<size_t>(count));
    v = _mm_load_si128(reinterpret_cast<const __m128i*>(lv));
    o = _mm_load_si128(reinterpret_cast<const __m128i*>(ob));
}

// One unit of a block: the whole block (one output column per pixel) or a
// half (two output columns per pixel); its 16 output columns start at
// column-index entry `column`.
struct Unit {
    __m128i levels;       // one byte per output column
    uint32_t reference;   // output columns of the pixels that decide the screen
    uint32_t alternate;   // output columns of alternate pixels
    int32_t column;
};

// The 16 thresholds of level row k for a unit, with the alternate screen's
// where its pixels ask for it.
template <bool kAlt>
inline __m128i Thresholds(const Unit& u, const ScreenRow& def, const ScreenRow& alt, int k) {
    if constexpr (kAlt) {
        const uint8_t* a = alt.row + k * alt.stride + alt.columns[u.column];
        if (u.alternate == u.reference) return SSE2Load16(a);
        const __m128i t = SSE2Load16(def.row + k * def.stride + def.columns[u.column]);
        if (u.alternate == 0) return t;
        return SSE2Select(SSE2ByteMask(u.alternate), SSE2Load16(a), t);
    } else {
        return SSE2Load16(def.row + k * def.stride + def.columns[u.column]);
    }
}

// Count of the unit's L thresholds that each column's level reaches, one
// byte per column. A unit that mixes the two screens loads its rows blended,
// three at a time.
template <bool kAlt, int kLevels>
inline __m128i LevelCounts(const Unit& u, const ScreenRow& def, const ScreenRow& alt) {
    __m128i count = _mm_setzero_si128();
    if (!kAlt || u.alternate == 0 || u.alternate == u.reference) {
        for (int k = 0; k < kLevels; ++k) {
            count = _mm_sub_epi8(count, SSE2Reaches(u.levels, Thresholds<kAlt>(u, def, alt, k)));
        }
        return count;
    }
    const __m128i level = _mm_xor_si128(u.levels, _mm_set1_epi8(static_cast<char>(0x80)));
    ThresholdRowCursor cursor;
    cursor.defaultRow = def.row + def.columns[u.column];
    cursor.defaultStride = def.stride;
    cursor.altRow = alt.row + alt.columns[u.column];
    cursor.altStride = alt.stride;
    cursor.referenceMask = u.reference;
    cursor.altMask = u.alternate;
    count = _mm_set1_epi8(kLevels);
    alignas(16) uint8_t rows[3][16];
    for (int k = 0; k < kLevels; k += 3) {
        SSE2LoadMultiLevelThresholds(cursor, rows[0], rows[1], rows[2]);
        for (int j = 0; j < 3; ++j) {
            const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(rows[j]));
            count = _mm_add_epi8(count, _mm_cmpgt_epi8(t, level));  // -1 per threshold above
        }
    }
    return count;
}

// Output bytes of one block on up to two output lines; half h covers
// bytes h * bits .. h * bits + bits - 1 (bits = output bits per pixel).
struct BlockBytes {
    alignas(16) uint8_t line[2][8];
    bool half[2];
};

// What decides a block's output: the pixels whose halves are written, the
// pixels that decide the screen (alternate = reference: the alternate screen
// for the whole unit) and the alternate pixels.
struct BlockMasks {
    uint32_t written;
    uint32_t reference;
    uint32_t alternate;
};

template <SSE2MonoCase kCase, bool kAlt>
class BlockOutput {
public:
    static constexpr CaseShape kShape = ShapeOf(kCase);
    static constexpr int kBlockBytes = 2 * kShape.bits;  // per output line
    static constexpr int kOutLines = kShape.twoLines ? 2 : 1;

    // Screens the block's levels into b; a unit of two output columns per
    // pixel is skipped when none of its pixels is written. In the cases of
    // one output column per pixel and several levels, `adjust` takes the
    // screened values (one byte per pixel) and returns those to pack. False
    // when nothing was screened.
    template <typename Adjust>
    static bool Screen(__m128i v, const BlockMasks& m, int32_t x, const ScreenRow* def, const ScreenRow* alt,
                       int parity, Adjust&& adjust, BlockBytes& b) {
        b.half[0] = b.half[1] = true;
        if constexpr (!kShape.twoWide) {
            const Unit u{v, m.reference, m.alternate, x};
            ScreenUnit(u, def, alt, parity, adjust, b, 0);
            return true;
        } else {
            bool any = false;
            for (int h = 0; h < 2; ++h) {
                const int shift = 8 * h;
                b.half[h] = ((m.written >> shift) & 0xFF) != 0;
                if (!b.half[h]) continue;
                any = true;
                const Unit u{h == 0 ? _mm_unpacklo_epi8(v, v) : _mm_unpackhi_epi8(v, v),
                             kSSE2BitDoubling[(m.reference >> shift) & 0xFF],
                             kSSE2BitDoubling[(m.alternate >> shift) & 0xFF], 2 * x + 16 * h};
                ScreenUnit(u, def, alt, parity, KeepValues, b, h);
            }
            return any;
        }
    }

    // Writes the block's bytes: whole bytes for a full block; in the tail
    // only the bits of pixels that exist. Half-height lines AND their bits in.
    static void Store(uint8_t* const* dst, int32_t x, int32_t count, const BlockBytes& b) {
        const int64_t at = int64_t{x} * kShape.bits / 8;
        if (count == 16) {
            for (int line = 0; line < kOutLines; ++line) {
                uint8_t* out = dst[line] + at;
                if constexpr (kShape.halfHeight) {
                    uint32_t word;
                    std::memcpy(&word, out, 4);
                    uint32_t value;
                    std::memcpy(&value, b.line[line], 4);
                    word &= value;
                    std::memcpy(out, &word, 4);
                } else if constexpr (kShape.twoWide) {
                    for (int h = 0; h < 2; ++h) {
                        if (b.half[h]) std::memcpy(out + h * kShape.bits, b.line[line] + h * kShape.bits, kShape.bits);
                    }
                } else {
                    std::memcpy(out, b.line[line], kBlockBytes);
                }
            }
            return;
        }
        const int validBits = count * kShape.bits;
        for (int line = 0; line < kOutLines; ++line) {
            uint8_t* out = dst[line] + at;
            for (int i = 0; i < kBlockBytes; ++i) {
                if (!b.half[i / kShape.bits]) continue;
                const int bitsLeft = validBits - 8 * i;
                if (bitsLeft <= 0) break;
                const uint8_t keep = bitsLeft >= 8 ? 0xFF : static_cast<uint8_t>(0xFF00 >> bitsLeft);
                const uint8_t value = b.line[line][i];
                if constexpr (kShape.halfHeight) {
                    out[i] &= static_cast<uint8_t>(value | ~keep);
                } else {
                    out[i] = static_cast<uint8_t>((value & keep) | (out[i] & ~keep));
                }
            }
        }
    }

private:
    // The output bytes of one unit into b at half h.
    template <typename Adjust>
    static void ScreenUnit(const Unit& u, const ScreenRow* def, const ScreenRow* alt, int parity,
                           Adjust&& adjust, BlockBytes& b, int h) {
        for (int line = 0; line < kOutLines; ++line) {
            uint8_t* bytes = b.line[line] + h * kShape.bits;
            if constexpr (kShape.levels == 1) {
                const __m128i reach = SSE2Reaches(u.levels, Thresholds<kAlt>(u, def[line], alt[line], 0));
                if constexpr (kShape.halfHeight) {
                    // Field (dot, 1) on even lines, (1, dot) on odd lines.
                    const __m128i dot = _mm_and_si128(reach, _mm_set1_epi8(1));
                    const __m128i field = parity == 0 ? _mm_or_si128(_mm_add_epi8(dot, dot), _mm_set1_epi8(1))
                                                      : _mm_or_si128(dot, _mm_set1_epi8(2));
                    SSE2Pack2Bit(field, bytes);
                } else {
                    SSE2PackDots(reach, bytes);
                }
            } else {
                const __m128i counts = adjust(LevelCounts<kAlt, kShape.levels>(u, def[line], alt[line]));
                if constexpr (kShape.levels == 15) {
                    SSE2Pack4Bit(counts, bytes);
                } else {
                    SSE2Pack2Bit(counts, bytes);
                }
            }
        }
    }
};

}  // namespace tvra::sse2mono
