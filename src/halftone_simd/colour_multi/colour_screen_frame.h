// The frame of every SSE2 colour screening kernel, bi- and multi-level:
// input lines in order, 16 pixels a block, the planes K, C, M, Y in turn.
//
// How a block is screened: the frame reads the block's 16 levels per plane
// and 16 object bytes (the last block of a line from a padded copy: pixels
// past the line are level 255 and object 0xFF, in no mask, and their output
// bits are never written) and builds the masks of the object rule. The
// hook's BeforeBlock then skips the block when every object byte is 0xFF
// (an edge kernel's hook makes its own test; it may also replace the levels
// by edge-corrected arrays and add alternate pixels or value masks).
// ScreenColourPlane screens each plane that the side record leaves on and
// that is not all 255 (per half in the two-wide shapes) against its rows,
// default or alternate per pixel; the C and M cap step follows where the
// family has one; AfterBlock sees the written bytes.
//
// An edge kernel runs the same frame with a hook of its own (the block
// sequence of colour_iem/) instead of ColourScreeningHook.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "halftone_simd/colour_multi/colour_block_fixup.h"
#include "halftone_simd/colour_multi/colour_screen_band.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"
#include "halftone_simd/primitives/sse2_screen_values.h"

namespace tvra {

// The threshold rows of one input line: per screen, level row 0 of the
// screen row of each of its output lines.
struct ColourLineRows {
    const uint8_t* row[kScreenCount][2] = {};
};

// One block as the planes are screened from it. The frame sets every field
// for each block (it is filled per block, not cleared).
struct ColourBlock {
    int32_t x;                     // first pixel
    int32_t count;                 // pixels inside the line
    const uint8_t* levels[4];      // 16 levels per plane
    const uint8_t* objects;        // 16 object bytes, or null
    uint32_t present;              // pixels inside the line
    uint32_t nonBlank;             // pixels with an object (all present pixels without object plane)
    uint32_t alternate[4];         // pixels on the alternate screen, per plane (Y: none)
    const uint8_t* valueMasks[4];  // null, or 16 bytes ANDed into the plane's values (1:1 multi-level shapes)
};

// The block's output bytes per plane and output line (the second line in
// the two-line shapes only).
struct ColourBlockOutput {
    uint8_t* bytes[4][2];
};

// The plain screening kernels: every tagged line; every block but those
// whose object bytes are all 0xFF, as the frame built it. A block of level
// 255 in every plane is passed over at once: no plane of it would be
// screened, and the cap step finds no dark colorant in it.
template <ColourObjectRule kRule>
struct ColourScreeningHook {
    bool TakesLine(uint8_t tag) const { return tag != 0; }
    void StartLine(int32_t) {}
    bool BeforeBlock(ColourBlock& block) {
        if (kRule != ColourObjectRule::kNone && block.nonBlank == 0) return false;
        const __m128i all = _mm_and_si128(_mm_and_si128(SSE2Load16(block.levels[0]), SSE2Load16(block.levels[1])),
                                          _mm_and_si128(SSE2Load16(block.levels[2]), SSE2Load16(block.levels[3])));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(static_cast<char>(0xFF)))) != 0xFFFF;
    }
    void AfterBlock(const ColourBlock&, const ColourBlockOutput&) {}
};

namespace colour_frame {

// One unit of a plane's block: the whole block, or in the two-wide shapes
// one half of 8 pixels doubled to 16 output columns, which start at
// column-index entry `column`.
struct Unit {
    __m128i levels;
    uint32_t reference;  // columns of pixels with an object
    uint32_t alternate;  // columns on the alternate screen
    int32_t column;
};

inline const uint8_t* RowAt(const ColourScreen& s, const uint8_t* row, int k, int32_t column) {
    return row + k * s.rowStride + s.columns[column];
}

// Count of the unit's thresholds that each column's level reaches. A unit
// that mixes its two screens takes its rows blended, three at a time.
template <int kLevels, bool kAlt>
inline __m128i LevelCounts(const Unit& u, const ColourScreen& ds, const uint8_t* dr, const ColourScreen& as,
                           const uint8_t* ar) {
    // Every pixel takes the alternate where the alternate pixels are all
    // those with an object (a half of blank pixels too).
    const bool allAlt = kAlt && u.alternate == u.reference;
    const bool mixed = kAlt && !allAlt && u.alternate != 0;
    if (!mixed) {
        const ColourScreen& s = allAlt ? as : ds;
        const uint8_t* row = allAlt ? ar : dr;
        __m128i count = _mm_setzero_si128();
        for (int k = 0; k < kLevels; ++k) {
            count = _mm_sub_epi8(count, SSE2Reaches(u.levels, SSE2Load16(RowAt(s, row, k, u.column))));
        }
        return count;
    }
    ThresholdRowCursor cursor;
    cursor.defaultRow = RowAt(ds, dr, 0, u.column);
    cursor.altRow = RowAt(as, ar, 0, u.column);
    cursor.defaultStride = static_cast<int32_t>(ds.rowStride);
    cursor.altStride = static_cast<int32_t>(as.rowStride);
    cursor.referenceMask = u.reference;
    cursor.altMask = u.alternate;
    if constexpr (kLevels == 1) {
        const __m128i m = SSE2ByteMask(u.alternate);
        const __m128i t = SSE2Select(m, SSE2Load16(cursor.altRow), SSE2Load16(cursor.defaultRow));
        return _mm_sub_epi8(_mm_setzero_si128(), SSE2Reaches(u.levels, t));
    } else {
        const __m128i level = _mm_xor_si128(u.levels, _mm_set1_epi8(static_cast<char>(0x80)));
        __m128i count = _mm_set1_epi8(kLevels);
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
}

// The unit's bytes of one output line: bits bytes (two-wide) or 2 x bits.
template <ColourShape kShape>
inline void PackUnit(__m128i counts, int parity, uint8_t* bytes) {
    if constexpr (kShape.halfHeight) {
        // Field (dot, 1) on even lines, (1, dot) on odd lines.
        const __m128i field = parity == 0 ? _mm_or_si128(_mm_add_epi8(counts, counts), _mm_set1_epi8(1))
                                          : _mm_or_si128(counts, _mm_set1_epi8(2));
        SSE2Pack2Bit(field, bytes);
    } else if constexpr (kShape.levels == 1) {
        SSE2PackDots(_mm_cmpgt_epi8(counts, _mm_setzero_si128()), bytes);
    } else if constexpr (kShape.levels == 3) {
        SSE2Pack2Bit(counts, bytes);
    } else {
        SSE2Pack4Bit(counts, bytes);
    }
}

template <ColourShape kShape>
inline void StoreUnit(const uint8_t* bytes, uint8_t* out) {
    constexpr int kBytes = kShape.twoWide ? kShape.bits : 2 * kShape.bits;
    if constexpr (kShape.halfHeight) {
        for (int i = 0; i < kBytes; ++i) out[i] &= bytes[i];
    } else {
        std::memcpy(out, bytes, kBytes);
    }
}

}  // namespace colour_frame

namespace colour_frame {

// One unit into its bytes on each output line.
template <ColourShape kShape, bool kAlt>
[[gnu::always_inline]] inline void ScreenUnit(const ColourScreenBand& band, const ColourLineRows& rows,
                                              const ColourBlock& block, int p, int parity, const Unit& u,
                                              int h, uint8_t* const* out) {
    constexpr int kOutLines = kShape.twoLines ? 2 : 1;
    const int d = DefaultScreenIndex(p);
    const int a = kAlt ? AlternateScreenIndex(p) : d;
    for (int line = 0; line < kOutLines; ++line) {
        __m128i counts = LevelCounts<kShape.levels, kAlt>(u, band.screens[d], rows.row[d][line], band.screens[a],
                                                          rows.row[a][line]);
        if constexpr (!kShape.twoWide && kShape.levels > 1) {
            if (block.valueMasks[p] != nullptr) counts = _mm_and_si128(counts, SSE2Load16(block.valueMasks[p]));
        }
        alignas(16) uint8_t bytes[8];
        PackUnit<kShape>(counts, parity, bytes);
        StoreUnit<kShape>(bytes, out[line] + h * kShape.bits);
    }
}

template <ColourShape kShape, bool kAlt>
[[gnu::always_inline]] inline bool ScreenPlane(const ColourScreenBand& band, const ColourLineRows& rows,
                                               const ColourBlock& block, int p, int parity, uint8_t* const* out) {
    const __m128i v = SSE2Load16(block.levels[p]);
    const uint32_t white = SSE2PixelMask(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
    const uint32_t alternate = kAlt ? block.alternate[p] : 0;
    if constexpr (!kShape.twoWide) {
        if (white == 0xFFFF) return false;
        ScreenUnit<kShape, kAlt>(band, rows, block, p, parity, Unit{v, block.nonBlank, alternate, block.x}, 0, out);
        return true;
    } else {
        bool any = false;
        for (int h = 0; h < 2; ++h) {
            const int shift = 8 * h;
            // A half of white, or wholly past the line, reads no column entry.
            if (((white >> shift) & 0xFF) == 0xFF || shift >= block.count) continue;
            any = true;
            const Unit u{h == 0 ? _mm_unpacklo_epi8(v, v) : _mm_unpackhi_epi8(v, v),
                         kSSE2BitDoubling[(block.nonBlank >> shift) & 0xFF],
                         kSSE2BitDoubling[(alternate >> shift) & 0xFF], 2 * block.x + 16 * h};
            ScreenUnit<kShape, kAlt>(band, rows, block, p, parity, u, h, out);
        }
        return any;
    }
}

}  // namespace colour_frame

// Screens plane p of a block into out (its bytes on each output line);
// false when the plane's block (or both halves) is all 255 and nothing was
// written. parity: the input line's, for the half-height shape. Y never
// takes an alternate screen.
template <ColourShape kShape, bool kAlt>
[[gnu::always_inline]] inline bool ScreenColourPlane(const ColourScreenBand& band, const ColourLineRows& rows,
                                                     const ColourBlock& block, int p, int parity,
                                                     uint8_t* const* out) {
    if (kAlt && p < 3) return colour_frame::ScreenPlane<kShape, true>(band, rows, block, p, parity, out);
    return colour_frame::ScreenPlane<kShape, false>(band, rows, block, p, parity, out);
}

// The rows of input line n.
inline ColourLineRows ColourRowsOfLine(const ColourScreenBand& band, int32_t n, int outLines) {
    ColourLineRows rows;
    const int64_t first = band.firstRow + int64_t{n} * outLines;
    for (int i = 0; i < kScreenCount; ++i) {
        const ColourScreen& s = band.screens[i];
        if (s.thresholds == nullptr) continue;
        for (int u = 0; u < outLines; ++u) {
            const int64_t r = ((first + u) % s.cellHeight + s.cellHeight) % s.cellHeight;
            rows.row[i][u] = s.thresholds + r * s.rowStep;
        }
    }
    return rows;
}

// The masks of the object rule for the block's object bytes.
template <ColourObjectRule kRule>
inline void ApplyObjectRule(ColourBlock& block) {
    if constexpr (kRule == ColourObjectRule::kNone) {
        block.nonBlank = block.present;
    } else {
        const __m128i o = SSE2Load16(block.objects);
        block.nonBlank = ~SSE2PixelMask(_mm_cmpeq_epi8(o, _mm_set1_epi8(static_cast<char>(0xFF)))) & 0xFFFF;
        uint32_t alt;
        if constexpr (kRule == ColourObjectRule::kTypes) {
            const __m128i code = _mm_or_si128(o, _mm_set1_epi8(static_cast<char>(0xC0)));
            alt = SSE2PixelMask(_mm_or_si128(_mm_cmpeq_epi8(code, _mm_set1_epi8(static_cast<char>(0xF7))),
                                             _mm_cmpeq_epi8(code, _mm_set1_epi8(static_cast<char>(0xFD)))));
        } else {
            alt = SSE2PixelMask(_mm_cmpeq_epi8(o, _mm_set1_epi8(1)));
        }
        for (int p = 0; p < 3; ++p) block.alternate[p] = alt;
        block.alternate[3] = 0;
    }
}

// The last block of a line: padded copies of its levels and object bytes,
// and of its output bytes, whose bits of the pixels inside the line go back.
template <ColourShape kShape>
class ColourTailBlock {
    static constexpr int kOutLines = kShape.twoLines ? 2 : 1;
    static constexpr int kBlockBytes = 2 * kShape.bits;

public:
    void Load(const uint8_t* const* levels, const uint8_t* objects, ColourBlock& block,
              uint8_t* const (*out)[2], ColourBlockOutput& local) {
        const size_t count = static_cast<size_t>(block.count);
        for (int p = 0; p < 4; ++p) {
            std::memset(levels_[p], 0xFF, 16);
            std::memcpy(levels_[p], levels[p], count);
            block.levels[p] = levels_[p];
        }
        block.objects = nullptr;
        if (objects != nullptr) {
            std::memset(objects_, 0xFF, 16);
            std::memcpy(objects_, objects, count);
            block.objects = objects_;
        }
        block.present = (1u << block.count) - 1;
        const int used = UsedBytes(block.count);
        for (int p = 0; p < 4; ++p) {
            for (int line = 0; line < kOutLines; ++line) {
                std::memset(bytes_[p][line], 0xFF, kBlockBytes);
                std::memcpy(bytes_[p][line], out[p][line], static_cast<size_t>(used));
                local.bytes[p][line] = bytes_[p][line];
            }
        }
    }

    // Writes back the bits of the pixels inside the line.
    void Store(int32_t count, uint8_t* const (*out)[2]) const {
        const int bits = count * kShape.bits;
        for (int p = 0; p < 4; ++p) {
            for (int line = 0; line < kOutLines; ++line) {
                uint8_t* dst = out[p][line];
                const uint8_t* src = bytes_[p][line];
                std::memcpy(dst, src, static_cast<size_t>(bits / 8));
                if (bits % 8 != 0) {
                    const uint8_t keep = static_cast<uint8_t>(0xFF00 >> (bits % 8));
                    dst[bits / 8] = static_cast<uint8_t>((src[bits / 8] & keep) | (dst[bits / 8] & ~keep));
                }
            }
        }
    }

private:
    static int UsedBytes(int32_t count) { return (count * kShape.bits + 7) / 8; }

    alignas(16) uint8_t levels_[4][16];
    alignas(16) uint8_t objects_[16];
    alignas(16) uint8_t bytes_[4][2][16];
};

// Runs the frame over the band. Returns 1 when a plane of a block was
// screened, else 0.
template <ColourShape kShape, ColourObjectRule kRule, bool kCap, class Hook>
int32_t RunColourFrame(const ColourScreenBand& band, Hook& hook) {
    constexpr bool kAlt = ReadsAlternates(kShape, kRule);
    constexpr int kOutLines = kShape.twoLines ? 2 : 1;
    int32_t wrote = 0;
    ColourTailBlock<kShape> tail;
    for (int32_t n = 0; n < band.lines; ++n) {
        if (!hook.TakesLine(band.tags != nullptr ? band.tags[n] : 1)) continue;
        hook.StartLine(n);
        const ColourLineRows rows = ColourRowsOfLine(band, n, kOutLines);
        const int64_t outLine = kShape.halfHeight ? n / 2 : int64_t{n} * kOutLines;
        const uint8_t* lineLevels[4];
        uint8_t* lineOut[4][2];
        for (int p = 0; p < 4; ++p) {
            lineLevels[p] = band.planes[p] + n * band.inputStride;
            for (int u = 0; u < kOutLines; ++u) {
                lineOut[p][u] = band.outPlanes[p] + (outLine + u) * band.outputStride;
            }
        }
        const uint8_t* lineObjects =
            kRule == ColourObjectRule::kNone ? nullptr : band.objects + n * band.objectStride;
        for (int32_t x = 0; x < band.pixels; x += 16) {
            ColourBlock block;
            block.x = x;
            block.count = std::min(16, band.pixels - x);
            block.present = 0xFFFF;
            for (int p = 0; p < 4; ++p) {
                block.alternate[p] = 0;
                block.valueMasks[p] = nullptr;
            }
            const int64_t at = int64_t{x} * kShape.bits / 8;
            uint8_t* out[4][2];
            const uint8_t* levels[4];
            for (int p = 0; p < 4; ++p) {
                levels[p] = lineLevels[p] + x;
                for (int u = 0; u < kOutLines; ++u) out[p][u] = lineOut[p][u] + at;
            }
            const uint8_t* objects = lineObjects != nullptr ? lineObjects + x : nullptr;
            ColourBlockOutput output;
            const bool partial = block.count < 16;
            if (partial) {
                tail.Load(levels, objects, block, out, output);
            } else {
                for (int p = 0; p < 4; ++p) {
                    block.levels[p] = levels[p];
                    for (int u = 0; u < kOutLines; ++u) output.bytes[p][u] = out[p][u];
                }
                block.objects = objects;
            }
            ApplyObjectRule<kRule>(block);
            if (!hook.BeforeBlock(block)) continue;
            for (int p = 0; p < 4; ++p) {
                if (!band.planeOn[p]) continue;
                if (ScreenColourPlane<kShape, kAlt>(band, rows, block, p, n & 1, output.bytes[p])) wrote = 1;
            }
            if constexpr (kCap) {
                SSE2CapBlockLevels(kShape.capBits, band.capParams, block.levels[0], block.levels[1],
                                   block.levels[2], output.bytes[1][0], output.bytes[2][0]);
            }
            hook.AfterBlock(block, output);
            if (partial) tail.Store(block.count, out);
        }
    }
    return wrote;
}

// The plain screening kernel of a family: the band prepared, the frame run
// with the cap step where the settings ask for it.
template <ColourShape kShape, ColourObjectRule kRule>
int32_t ScreenColourBand(const ColourScreenBand& band) {
    ColourScreeningHook<kRule> hook;
    if constexpr (kShape.capBits != 0 && kRule != ColourObjectRule::kByte01) {
        if (band.capParams != nullptr) return RunColourFrame<kShape, kRule, true>(band, hook);
    }
    return RunColourFrame<kShape, kRule, false>(band, hook);
}

}  // namespace tvra

namespace tvra {

// A screening kernel as the dispatchers call it: the band prepared for the
// family's shape and rule (0 when refused), then screened.
template <ColourShape kShape, ColourObjectRule kRule>
int32_t RunColourScreeningKernel(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                                 const HalftoneSettings* settings, const ScreenSet* screens) {
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    ColourScreenBand band;
    if (!PrepareColourScreenBand(kShape, kRule, *output, *input, *settings, *screens, dither, band)) return 0;
    return ScreenColourBand<kShape, kRule>(band);
}

}  // namespace tvra

// Defines a named screening kernel of a family and rule.
#define TVRA_COLOUR_SCREENING_KERNEL(name, shape, rule)                                                    \
    int32_t name(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,           \
                 const HalftoneSettings* settings, const ScreenSet* screens) {                             \
        return ::tvra::RunColourScreeningKernel<shape, ::tvra::ColourObjectRule::rule>(output, input, dither, \
                                                                                     settings, screens);   \
    }
