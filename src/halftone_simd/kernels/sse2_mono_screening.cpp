#include "halftone_simd/kernels/sse2_mono_screening.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "halftone/screens/prepared_screen.h"
#include "halftone/setup/band_geometry.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftone_scale.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;

// What a case reads and writes, per input pixel and per line.
struct CaseShape {
    int levels;        // threshold rows per screen row read
    int bits;          // output bits per input pixel on one output line
    bool twoWide;      // one input pixel gives two output columns
    bool twoLines;     // one input line gives two output lines
    bool halfHeight;   // two input lines give one output line
};

constexpr CaseShape ShapeOf(C c) {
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

// Whether the family screens some pixels of the case with the alternate
// screen; Ex doubled 2-bit output reads the default screen only.
constexpr bool UsesAlternate(F f, C c) { return f != F::kNo && !(f == F::kEx && c == C::kDouble2Bit); }

// Input pixels screened per line and input lines screened.
int32_t PixelsOf(const CaseShape& shape, const BandDescriptor& out, const BandDescriptor& in) {
    return std::min(in.width, out.width / (shape.twoWide ? 2 : 1));
}
int32_t LinesOf(const CaseShape& shape, const BandDescriptor& out, const BandDescriptor& in) {
    if (shape.twoLines) return std::min(in.lines, out.lines / 2);
    // Two input lines per output line; a surplus line past the output is dropped.
    if (shape.halfHeight) return static_cast<int32_t>(std::min<int64_t>(in.lines, int64_t{2} * out.lines));
    return std::min(in.lines, out.lines);
}

bool ScreenFits(const PreparedScreen* screen, const uint16_t* columns, int levels, int32_t columnCount) {
    if (screen == nullptr || columns == nullptr || !screen->HasThresholds()) return false;
    if (screen->cellHeight < 1 || screen->rowStride < 16 || screen->levels < levels) return false;
    const uint64_t rows = uint64_t(screen->cellHeight) * uint64_t(screen->levels);
    if (rows * uint64_t(screen->rowStride) > screen->size) return false;
    for (int32_t c = 0; c < columnCount; c += 16) {
        if (int32_t{columns[c]} + 16 > screen->rowStride) return false;
    }
    return true;
}

// 1-bit pixel masks to output bytes: bit i (pixel i) to bit 7 - i.
constexpr std::array<uint8_t, 256> MakeBitReversal() {
    std::array<uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
        t[v] = static_cast<uint8_t>(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kBitReversal = MakeBitReversal();

// Eight pixel bits to sixteen column bits, each pixel's bit twice.
constexpr std::array<uint16_t, 256> MakeBitDoubling() {
    std::array<uint16_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) * (3 << (2 * b));
        t[v] = static_cast<uint16_t>(r);
    }
    return t;
}
constexpr std::array<uint16_t, 256> kBitDoubling = MakeBitDoubling();

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF where level >= threshold, as unsigned bytes.
inline __m128i Reaches(__m128i level, __m128i threshold) {
    return _mm_cmpeq_epi8(_mm_max_epu8(level, threshold), level);
}

// Four bytes of values 0..3 per 32-bit lane to one byte, first value in the top bits.
inline uint32_t Pack2Bit(__m128i v) {
    __m128i w = _mm_or_si128(v, _mm_slli_epi32(v, 10));
    w = _mm_or_si128(w, _mm_slli_epi32(v, 20));
    w = _mm_or_si128(w, _mm_slli_epi32(v, 30));
    w = _mm_srli_epi32(w, 24);
    w = _mm_packs_epi32(w, w);
    w = _mm_packus_epi16(w, w);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(w));
}

// Two bytes of values 0..15 per 16-bit lane to one byte, first value in the high nibble.
inline void Pack4Bit(__m128i v, uint8_t* out8) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i first = _mm_slli_epi16(_mm_and_si128(v, low), 4);
    const __m128i second = _mm_srli_epi16(v, 8);
    const __m128i packed = _mm_packus_epi16(_mm_or_si128(first, second), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out8), packed);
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

// One unit of a block: the whole block (one output column per pixel) or a
// half (two output columns per pixel); its 16 output columns start at
// column-index entry `column`.
struct Unit {
    __m128i levels;       // one byte per output column
    uint32_t reference;   // output columns of non-blank pixels
    uint32_t alternate;   // output columns of alternate pixels
    int32_t column;
};

// The 16 thresholds of level row k for a unit, with the alternate screen's
// where its pixels ask for it.
template <bool kAlt>
inline __m128i Thresholds(const Unit& u, const ScreenRow& def, const ScreenRow& alt, int k) {
    if constexpr (kAlt) {
        const uint8_t* a = alt.row + k * alt.stride + alt.columns[u.column];
        if (u.alternate == u.reference) return Load16(a);
        const __m128i t = Load16(def.row + k * def.stride + def.columns[u.column]);
        if (u.alternate == 0) return t;
        return SSE2Select(SSE2ByteMask(u.alternate), Load16(a), t);
    } else {
        return Load16(def.row + k * def.stride + def.columns[u.column]);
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
            count = _mm_sub_epi8(count, Reaches(u.levels, Thresholds<kAlt>(u, def, alt, k)));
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

template <F kFamily, C kCase>
class Kernel {
    static constexpr CaseShape kShape = ShapeOf(kCase);
    static constexpr bool kAlt = UsesAlternate(kFamily, kCase);
    static constexpr int kBlockBytes = 2 * kShape.bits;  // per output line
    static constexpr int kOutLines = kShape.twoLines ? 2 : 1;

public:
    static int32_t Run(BandDescriptor& out, const BandDescriptor& in, int32_t firstLine,
                       const ScreenSet& s) {
        const int32_t pixels = PixelsOf(kShape, out, in);
        const int32_t lines = LinesOf(kShape, out, in);
        const ScreenRows defRows(s.screens[0], s.columns[0]);
        const ScreenRows altRows = kAlt ? ScreenRows(s.screens[1], s.columns[1]) : ScreenRows();
        int32_t wrote = 0;
        for (int32_t n = 0; n < lines; ++n) {
            if (in.lineTags != nullptr && in.lineTags[n] == 0) continue;
            const uint8_t* levels = in.data + int64_t{n} * in.bytesPerLine;
            const uint8_t* objects = kFamily == F::kNo ? nullptr : s.objectPlane + int64_t{n} * in.width;
            const int64_t outLine = kShape.twoLines ? 2 * int64_t{n} : kShape.halfHeight ? n / 2 : n;
            uint8_t* dst[2] = {out.data + outLine * out.bytesPerLine, nullptr};
            if (kShape.twoLines) dst[1] = dst[0] + out.bytesPerLine;
            ScreenRow def[2], alt[2];
            for (int u = 0; u < kOutLines; ++u) {
                const int64_t row = kShape.twoLines ? 2 * int64_t{firstLine} + 2 * n + u : int64_t{firstLine} + n;
                def[u] = defRows.At(row);
                alt[u] = altRows.At(row);
            }
            const int parity = n & 1;
            for (int32_t x = 0; x < pixels; x += 16) {
                const int32_t count = std::min(16, pixels - x);
                __m128i v, o = _mm_set1_epi8(static_cast<char>(0xFF));
                if (count == 16) {
                    v = Load16(levels + x);
                    if constexpr (kFamily != F::kNo) o = Load16(objects + x);
                } else {
                    // Pixels past the line are white and blank.
                    alignas(16) uint8_t lv[16], ob[16];
                    std::memset(lv, 0xFF, 16);
                    std::memset(ob, 0xFF, 16);
                    std::memcpy(lv, levels + x, static_cast<size_t>(count));
                    if constexpr (kFamily != F::kNo) std::memcpy(ob, objects + x, static_cast<size_t>(count));
                    v = _mm_load_si128(reinterpret_cast<const __m128i*>(lv));
                    o = _mm_load_si128(reinterpret_cast<const __m128i*>(ob));
                }
                BlockBytes b;
                if (!Screen(v, o, x, def, alt, parity, b)) continue;
                Store(dst, x, count, b);
                wrote = 1;
            }
        }
        return wrote;
    }

private:
    static uint32_t AlternateMask(__m128i o) {
        if constexpr (kFamily == F::kEx) {
            const __m128i top = _mm_or_si128(o, _mm_set1_epi8(static_cast<char>(0xC0)));
            return SSE2PixelMask(_mm_or_si128(_mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0xF7))),
                                              _mm_cmpeq_epi8(top, _mm_set1_epi8(static_cast<char>(0xFD)))));
        } else if constexpr (kFamily == F::kScreen) {
            return SSE2PixelMask(_mm_cmpeq_epi8(o, _mm_set1_epi8(1)));
        }
        return 0;
    }

    // Screens one block into b; false when the block is skipped whole.
    static bool Screen(__m128i v, __m128i o, int32_t x, const ScreenRow* def, const ScreenRow* alt,
                       int parity, BlockBytes& b) {
        const uint32_t white = SSE2PixelMask(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
        uint32_t blank = 0xFFFF, alternate = 0;
        if constexpr (kFamily != F::kNo) {
            blank = SSE2PixelMask(_mm_cmpeq_epi8(o, _mm_set1_epi8(static_cast<char>(0xFF))));
            if (blank == 0xFFFF) return false;
            if constexpr (kAlt) alternate = AlternateMask(o);
        } else {
            if (white == 0xFFFF) return false;
        }
        const uint32_t reference = ~blank & 0xFFFF;
        b.half[0] = b.half[1] = true;
        if constexpr (!kShape.twoWide) {
            const Unit u{v, reference, alternate, x};
            ScreenUnit(u, def, alt, parity, b, 0);
            return true;
        } else {
            bool any = false;
            for (int h = 0; h < 2; ++h) {
                const int shift = 8 * h;
                const bool skip = kFamily == F::kEx ? ((blank >> shift) & 0xFF) == 0xFF
                                                    : ((white >> shift) & 0xFF) == 0xFF;
                b.half[h] = !skip;
                if (skip) continue;
                any = true;
                const Unit u{h == 0 ? _mm_unpacklo_epi8(v, v) : _mm_unpackhi_epi8(v, v),
                             kBitDoubling[(reference >> shift) & 0xFF],
                             kBitDoubling[(alternate >> shift) & 0xFF], 2 * x + 16 * h};
                ScreenUnit(u, def, alt, parity, b, h);
            }
            return any;
        }
    }

    // The output bytes of one unit into b at half h.
    static void ScreenUnit(const Unit& u, const ScreenRow* def, const ScreenRow* alt, int parity,
                           BlockBytes& b, int h) {
        for (int line = 0; line < kOutLines; ++line) {
            uint8_t* bytes = b.line[line] + h * kShape.bits;
            if constexpr (kShape.levels == 1) {
                const __m128i reach = Reaches(u.levels, Thresholds<kAlt>(u, def[line], alt[line], 0));
                if constexpr (kShape.halfHeight) {
                    // Field (dot, 1) on even lines, (1, dot) on odd lines.
                    const __m128i dot = _mm_and_si128(reach, _mm_set1_epi8(1));
                    const __m128i field = parity == 0 ? _mm_or_si128(_mm_add_epi8(dot, dot), _mm_set1_epi8(1))
                                                      : _mm_or_si128(dot, _mm_set1_epi8(2));
                    const uint32_t packed = Pack2Bit(field);
                    std::memcpy(bytes, &packed, 4);
                } else {
                    const uint32_t bits = SSE2PixelMask(reach);
                    bytes[0] = kBitReversal[bits & 0xFF];
                    bytes[1] = kBitReversal[(bits >> 8) & 0xFF];
                }
            } else {
                const __m128i counts = LevelCounts<kAlt, kShape.levels>(u, def[line], alt[line]);
                if constexpr (kShape.levels == 15) {
                    Pack4Bit(counts, bytes);
                } else {
                    const uint32_t packed = Pack2Bit(counts);
                    std::memcpy(bytes, &packed, 4);
                }
            }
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
};

template <F kFamily>
int32_t RunFamily(C c, BandDescriptor& out, const BandDescriptor& in, int32_t firstLine, const ScreenSet& s) {
    switch (c) {
        case C::kSame1Bit: return Kernel<kFamily, C::kSame1Bit>::Run(out, in, firstLine, s);
        case C::kWide1Bit: return Kernel<kFamily, C::kWide1Bit>::Run(out, in, firstLine, s);
        case C::kDouble1Bit: return Kernel<kFamily, C::kDouble1Bit>::Run(out, in, firstLine, s);
        case C::kHalfHeight2Bit: return Kernel<kFamily, C::kHalfHeight2Bit>::Run(out, in, firstLine, s);
        case C::kSame2Bit: return Kernel<kFamily, C::kSame2Bit>::Run(out, in, firstLine, s);
        case C::kSame4Bit: return Kernel<kFamily, C::kSame4Bit>::Run(out, in, firstLine, s);
        case C::kDouble2Bit:
            if constexpr (kFamily != F::kScreen) return Kernel<kFamily, C::kDouble2Bit>::Run(out, in, firstLine, s);
            return 0;
        case C::kNone: break;
    }
    return 0;
}

}  // namespace

SSE2MonoCase DecideSSE2MonoCase(const BandDescriptor& output, const BandDescriptor& input) {
    const HalftoneScale scale = DecideHalftoneScale(output, input);
    switch (output.format) {
        case kBlack1:
            if (scale == HalftoneScale::kSame) return C::kSame1Bit;
            if (scale == HalftoneScale::kWide) return C::kWide1Bit;
            if (scale == HalftoneScale::kDouble) return C::kDouble1Bit;
            break;
        case kBlack2:
            if (scale == HalftoneScale::kHalfHeight) return C::kHalfHeight2Bit;
            if (scale == HalftoneScale::kSame) return C::kSame2Bit;
            if (scale == HalftoneScale::kDouble) return C::kDouble2Bit;
            break;
        case kBlack4:
            if (scale != HalftoneScale::kNone) return C::kSame4Bit;
            break;
        default:
            break;
    }
    return C::kNone;
}

bool SSE2MonoScreeningFits(F family, C kase, const BandDescriptor& output, const BandDescriptor& input,
                           const ScreenSet& screens) {
    const CaseShape shape = ShapeOf(kase);
    if (shape.levels == 0) return false;
    if (!BandHoldsItsLinesAndContext(input) || !BandHoldsItsLinesAndContext(output)) return false;
    const int32_t columns = PixelsOf(shape, output, input) * (shape.twoWide ? 2 : 1);
    if (!ScreenFits(screens.screens[0], screens.columns[0], shape.levels, columns)) return false;
    if (family == F::kNo) return true;
    if (UsesAlternate(family, kase) &&
        !ScreenFits(screens.screens[1], screens.columns[1], shape.levels, columns)) {
        return false;
    }
    return ObjectPlaneInsideBand(input, screens.objectPlane, input.contextAbove, input.contextBelow);
}

int32_t SSE2MonoScreenBand(F family, C kase, BandDescriptor& output, const BandDescriptor& input,
                           const HalftoneSettings& settings, const ScreenSet& screens) {
    switch (family) {
        case F::kNo: return RunFamily<F::kNo>(kase, output, input, settings.firstLine, screens);
        case F::kEx: return RunFamily<F::kEx>(kase, output, input, settings.firstLine, screens);
        case F::kScreen: return RunFamily<F::kScreen>(kase, output, input, settings.firstLine, screens);
    }
    return 0;
}

}  // namespace tvra
