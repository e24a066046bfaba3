/*
 * Turns a band of RGB pixels into CMYK, chunky or in separate planes, by interpolating in colour
 * tables and applying the tone curves. SelectCmykKernel maps a kind and a pair of formats to a
 * thin entry function, which checks formats and tables, opens the bands and runs one of the loops:
 * one table for all pixels, one per object type, or one per E class with forced K. Lines tagged 0
 * on entry are skipped, and the tag on exit tells what a line received. The caches of the last
 * colour live for one call only. The loops for one table and for E classes also gather which
 * planes were used and record that once, after the last line.
 */
#include "colour/rgb_to_cmyk_converters.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <type_traits>

#include "colour/cmyk_line.h"
#include "colour/cmyk_table_cache.h"
#include "colour/colour_band.h"
#include "colour/pixel_layout.h"
#include "colour/tetrahedral_interpolation.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// The fast kernels read pixels of their layout's size and write one output
// format; a band of another shape is refused.
template <class Layout>
bool FastInputFits(const BandDescriptor& in) {
    // Only the pixel size is compared; that the byte order suits the layout follows from the
    // choice made in SelectCmykKernel.
    return GetBitsPerPixel(in.format) == 8 * Layout::bytes;
}
template <class Line>
bool OutputFits(const BandDescriptor& out, int32_t chunky, int32_t planar) {
    // The line writer decides the format: PlanarLine needs the planar one, any other writer the
    // chunky one.
    return out.format == (std::is_same_v<Line, PlanarLine> ? planar : chunky);
}

// Depends on the four colorant curves being numbered in one run from cyan to black. One curve that
// is not the identity is enough to bring the curve step back.
bool CurvesAreIdentity(const ColorConversionState& state) {
    for (int c = kCurveCyan; c <= kCurveBlack; ++c) {
        if (!IsIdentityCurve(state.Curve(c))) return false;
    }
    return true;
}

// The tables of object types 0, 1 and 2 sit in consecutive slots. An empty slot, or one without
// four channels, gives null, and the kernels then refuse the band.
const LutSlot* TableOf(const ColorConversionState& state, int type) {
    const LutSlot& slot = state.luts[kLutCmykObject0 + type];
    return slot.HasData() && slot.channels == 4 ? &slot : nullptr;
}

// ---- Kind 12: one table ----

// Any table geometry and any layout (the standard table in a fixed layout
// has its own path below). Each line is converted one of two ways, with the
// same bytes. Where most
// pixels of a line differ from their left neighbour (photos), the curves are
// left out of the conversion and go over the written (not white) pixels of
// the line afterwards: so split, the long chain of a pixel's interpolation
// and curve look-ups does not hold up the next pixels. Where colours repeat
// (graphics), the curves go with each conversion and a repeated pixel costs
// a store. The previous line's count of conversions picks the way.
template <class Line, class Layout, class Lut>
int32_t TableToCmyk(const BandPair& b, const Layout& layoutRef, Lut lut, const ColorConversionState& state) {
    // Locals, so that the byte stores of the loop do not force reloads.
    const Layout layout = layoutRef;
    const int32_t width = b.width;
    const CurveWords curves(state);
    // Two caches, one for curved and one for raw results, so that a remembered value from one way
    // is never handed out by the other.
    CachedTable<Lut> curvedTable(lut, &curves);
    CachedTable<Lut, false> rawTable(lut, nullptr);
    // Only `use` is recorded. `rawUse` takes the values from before the curves, which do not tell
    // what ends up in the output.
    PlaneUse use, rawUse;
    bool curvesApart = false;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        if (TagOf(b.out, i) == 0) continue;
        const uint8_t* const line = b.in.Line(i);
        const Line dst(b.out, i);
        const auto convertLine = [&](auto& table, PlaneUse& tableUse) {
            bool lineWritten = false;
            const uint8_t* src = line;
            for (int32_t x = 0; x < width; ++x, src += layout.bytes) {
                const uint32_t r = src[layout.red], g = src[layout.green], bl = src[layout.blue];
                if ((r & g & bl) == 255) continue;
                dst.Put(x, table.Convert(r, g, bl, tableUse));
                lineWritten = true;
            }
            return lineWritten;
        };
        bool lineWritten;
        int32_t conversions;
        if (!curvesApart) {
            // The counter runs on through the band, so the line's own share is the difference.
            const int32_t before = curvedTable.conversions;
            lineWritten = convertLine(curvedTable, use);
            conversions = curvedTable.conversions - before;
        } else {
            const int32_t before = rawTable.conversions;
            lineWritten = convertLine(rawTable, rawUse);
            conversions = rawTable.conversions - before;
            const uint8_t* src = line;
            for (int32_t x = 0; lineWritten && x < width; ++x, src += layout.bytes) {
                // The output has no mark for the pixels just written, so the white test is
                // repeated on the input. Without it the curves would also change old pixels that
                // this line did not write.
                if ((src[layout.red] & src[layout.green] & src[layout.blue]) == 255) continue;
                const uint32_t value = curves.Apply(dst.Get(x));
                dst.Put(x, value);
                use.Add(value);
            }
        }
        // With a width of 1000, 501 conversions send the next line through the split way and 500
        // do not. The first line starts with the curves included, and a skipped line leaves the
        // choice as it was.
        curvesApart = conversions > width / 2;
        SetTag(b.out, i, lineWritten ? kTagEntered : 0);
        written |= lineWritten;
    }
    use.Record(b.out.side, false);
    return written;
}

// For each four bits, one per pixel, the vector with those pixels' words set.
struct FourPixelMasks {
    // Bits 0101 give all ones in lanes 0 and 2 and zero in lanes 1 and 3. The alignment is
    // required by the aligned load below.
    alignas(16) uint32_t lanes[16][4];

    constexpr FourPixelMasks() : lanes{} {
        for (int bits = 0; bits < 16; ++bits) {
            for (int j = 0; j < 4; ++j) lanes[bits][j] = (bits >> j & 1) ? 0xFFFFFFFFu : 0;
        }
    }
    __m128i operator[](uint32_t bits) const { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[bits])); }
};
inline constexpr FourPixelMasks kFourPixelMasks{};

// Sixteen input pixels of a fixed layout, for the tests of a whole block:
// which colour bytes are 255, and whether all pixels have one colour.
template <class Layout>
struct SixteenPixels {
    // Sixteen pixels of n bytes are 16n bytes, or 2n words: six for 3-byte pixels, eight for
    // 4-byte ones.
    static constexpr int kWords = 2 * Layout::bytes;  // 64-bit words
    // The colour bytes of a 64-bit word; any other byte of a pixel is ignored.
    static constexpr uint64_t kColour = [] {
        uint64_t mask = 0;
        for (int byte = 0; byte < 8; ++byte) {
            // One mask serves every word of the block: a 4-byte pixel repeats evenly within 8
            // bytes, and in a 3-byte pixel each byte is a colour byte anyway.
            const int at = byte % Layout::bytes;
            if (at == Layout::red || at == Layout::green || at == Layout::blue) mask |= uint64_t{0xFF} << (8 * byte);
        }
        return mask;
    }();
    // The same as one bit per byte of the block.
    static constexpr uint64_t kColourBits = [] {
        uint64_t bits = 0;
        // At most 64 bits are needed, for 4-byte pixels, of which 48 are set; with 3-byte pixels
        // all 48 bits of the block are set.
        for (int byte = 0; byte < 16 * Layout::bytes; ++byte) {
            const int at = byte % Layout::bytes;
            if (at == Layout::red || at == Layout::green || at == Layout::blue) bits |= uint64_t{1} << byte;
        }
        return bits;
    }();
    uint64_t repeated[kWords] = {};  // one colour in every pixel

    // A bit per byte of the block: set for the colour bytes that are 255.
    static uint64_t Saturated(const uint8_t* src) {
        const __m128i ones = _mm_set1_epi8(-1);
        uint64_t bits = 0;
        for (int v = 0; v < Layout::bytes; ++v) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16 * v));
            // Each 16-byte load yields 16 bits, placed after those of the loads before it, so bit
            // n stands for byte n of the block.
            bits |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, ones))) << (16 * v);
        }
        // Drops the bytes that are no colour, so a fourth byte of 255 has no influence. The result
        // equals kColourBits exactly when all sixteen pixels are white, and is 0 when no colour
        // byte is 255.
        return bits & kColourBits;
    }
    void Repeat(const uint8_t* pixel) {
        uint8_t bytes[8 * kWords];
        // The pixel is copied with any fourth byte it has; AllRepeated masks that byte out.
        for (int p = 0; p < 16; ++p) std::memcpy(bytes + p * Layout::bytes, pixel, Layout::bytes);
        std::memcpy(repeated, bytes, sizeof bytes);
    }
    bool AllRepeated(const uint8_t* src) const {
        uint64_t differ = 0;
        for (int w = 0; w < kWords; ++w) {
            uint64_t v;
            std::memcpy(&v, src + 8 * w, 8);
            // XOR leaves the bits that differ. They are gathered over the whole block and masked
            // once at the end, which avoids a branch for each word.
            differ |= v ^ repeated[w];
        }
        return (differ & kColour) == 0;
    }
};

// The four values of each word of `cmyk` through the curves.
__m128i ApplyCurves(const CurveWords& curves, __m128i cmyk) {
    // The curves are table look-ups on one word, so each lane is taken out, converted and put
    // back. _mm_set_epi32 takes the highest lane first, hence the order 3, 2, 1, 0.
    const auto curved = [&](__m128i v) { return static_cast<int>(curves.Apply(static_cast<uint32_t>(_mm_cvtsi128_si32(v)))); };
    return _mm_set_epi32(curved(_mm_shuffle_epi32(cmyk, 3)), curved(_mm_shuffle_epi32(cmyk, 2)),
                         curved(_mm_shuffle_epi32(cmyk, 1)), curved(cmyk));
}

// The standard table, sixteen pixels at a time. A block all white is skipped
// and a block all of the last colour converted is a copy; any other goes
// four by four through the interpolation (and the curves), its white pixels
// kept as they are. The pixels past the last sixteen go one at a time.
template <class Line, class Layout, bool WithCurves>
int32_t StandardTableToCmyk(const BandPair& b, const uint8_t* table, const ColorConversionState& state) {
    const int32_t width = b.width;
    // White as a cell word, so that a pixel can be tested with one comparison of its key.
    const uint32_t whiteWord = FastCmykLut::Key(255, 255, 255);
    std::optional<CurveWords> curves;
    // Built only when curves are applied. `tailTable` keeps a pointer into this object, so it must
    // be declared first and stay in place until the end.
    if constexpr (WithCurves) curves.emplace(state);
    CachedTable<FastCmykLut, WithCurves> tailTable(FastCmykLut{table}, curves ? &*curves : nullptr);
    PlaneUse use;
    PlaneUseFour blockUse;
    // The last colour the blocks converted, as a cell word (never white),
    // its value, and the block of that colour once a block asks for it.
    uint32_t lastWord = whiteWord;
    __m128i lastValue = _mm_setzero_si128();
    SixteenPixels<Layout> lastBlock;
    const uint8_t* lastPixel = nullptr;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        if (TagOf(b.out, i) == 0) continue;
        const uint8_t* src = b.in.Line(i);
        const Line dst(b.out, i);
        bool lineWritten = false;
        int32_t x = 0;
        const auto wordAt = [&](int p) {
            const uint8_t* at = src + p * Layout::bytes;
            return FastCmykLut::Key(at[Layout::red], at[Layout::green], at[Layout::blue]);
        };
        // A width of 100 gives six blocks and leaves 4 pixels for the tail. `src` advances in the
        // loop header, so the `continue` branches move it too.
        for (; x + 16 <= width; x += 16, src += 16 * Layout::bytes) {
            const uint64_t saturated = SixteenPixels<Layout>::Saturated(src);
            if (saturated == SixteenPixels<Layout>::kColourBits) continue;  // all white
            __m128i cmyk[4], keep[4];
            const uint32_t first = wordAt(0);
            // Before the first colour is kept, `lastWord` is white, and a block that starts with a
            // white pixel gets in here. The repeated block still holds zeros then, so AllRepeated
            // fails and the empty `lastValue` is not written.
            if (first == lastWord) {
                // The pattern is built only when a block really starts with the last colour, and
                // once for each colour; until then only the pointer into the input band is kept.
                if (lastPixel != nullptr) {
                    lastBlock.Repeat(lastPixel);
                    lastPixel = nullptr;
                }
                if (lastBlock.AllRepeated(src)) {
                    const __m128i none = _mm_setzero_si128();
                    // Nothing is added to `blockUse` here, since this value was counted when its
                    // own block was converted.
                    const __m128i same[4] = {lastValue, lastValue, lastValue, lastValue};
                    const __m128i kept[4] = {none, none, none, none};
                    dst.PutSixteen(x, same, kept, false);
                    lineWritten = true;
                    continue;
                }
            }
            uint32_t white = 0;
#pragma GCC unroll 4
            for (int q = 0; q < 4; ++q) {
                // Pixel 0 has its word already from the test above.
                const uint32_t w0 = q == 0 ? first : wordAt(4 * q), w1 = wordAt(4 * q + 1),
                               w2 = wordAt(4 * q + 2), w3 = wordAt(4 * q + 3);
                // Without a colour byte of 255 in the block no pixel is white.
                const uint32_t whiteFour =
                    saturated == 0 ? 0
                                   : (w0 == whiteWord) | (w1 == whiteWord) << 1 | (w2 == whiteWord) << 2 |
                                         (w3 == whiteWord) << 3;
                // If only the third of the four is white, `whiteFour` is 4 and lane 2 of the mask
                // is set, which keeps that output pixel.
                keep[q] = kFourPixelMasks[whiteFour];
                // Collects the sixteen white bits; PutSixteen is told only whether there are any.
                white |= whiteFour << (4 * q);
                // White pixels are interpolated along with their neighbours, because the four go
                // together; `keep` then holds their results back from the output.
                cmyk[q] = tetrahedral::InterpolateStandardCmyk4(table, w0, w1, w2, w3);
                if constexpr (WithCurves) cmyk[q] = ApplyCurves(*curves, cmyk[q]);
                blockUse.Add(cmyk[q], keep[q]);
            }
            dst.PutSixteen(x, cmyk, keep, white != 0);
            lineWritten = true;
            const uint32_t lastOfBlock = wordAt(15);
            // White is never remembered, since its interpolated value is not written and a white
            // block has its own way out above. The last pixel is chosen because the next block is
            // likely to go on with its colour.
            if (lastOfBlock != whiteWord && lastOfBlock != lastWord) {
                lastWord = lastOfBlock;
                // Lane 3 of the last vector is pixel 15, already curved; 0xFF spreads it over all
                // four lanes so that it can be stored as it is.
                lastValue = _mm_shuffle_epi32(cmyk[3], 0xFF);
                lastPixel = src + 15 * Layout::bytes;
            }
        }
        // The tail has its own cache, with curves included when WithCurves is set, so its bytes
        // match those of the blocks.
        for (; x < width; ++x, src += Layout::bytes) {
            const uint32_t r = src[Layout::red], g = src[Layout::green], bl = src[Layout::blue];
            if ((r & g & bl) == 255) continue;
            dst.Put(x, tailTable.Convert(r, g, bl, use));
            lineWritten = true;
        }
        SetTag(b.out, i, lineWritten ? kTagEntered : 0);
        written |= lineWritten;
    }
    // Must come before Record, or the planes used by the blocks would be missing from the record.
    blockUse.FoldInto(use);
    use.Record(b.out.side, false);
    return written;
}

template <class Line, class Layout>
int32_t FastTableToCmyk(const BandDescriptor& inBand, BandDescriptor& outBand,
                        const ColorConversionState& state) {
    BandPair b;
    // Kind 12 knows no object types and uses the table of type 0 for all pixels.
    const LutSlot* slot = TableOf(state, 0);
    if (slot == nullptr || !FastInputFits<Layout>(inBand) ||
        !OutputFits<Line>(outBand, kCmyk32, kKcmy8x4) || !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    // A table of another geometry keeps the fixed pixel layout but goes through the general loop.
    if (!slot->IsStandardCmyk()) return TableToCmyk<Line>(b, Layout{}, SlotCmykLut{slot}, state);
    // With identity curves the curve step would change nothing, so the variant without it gives
    // the same bytes for less work.
    if (CurvesAreIdentity(state)) return StandardTableToCmyk<Line, Layout, false>(b, slot->data.get(), state);
    return StandardTableToCmyk<Line, Layout, true>(b, slot->data.get(), state);
}

template <class Line>
int32_t GenericTableToCmyk(const BandDescriptor& inBand, BandDescriptor& outBand,
                           const ColorConversionState& state) {
    BandPair b;
    // Here the byte positions come from the format at run time, so one loop serves all the RGB
    // orders that RuntimeInput accepts.
    const RuntimeInput input(inBand.format);
    const LutSlot* slot = TableOf(state, 0);
    if (!input.ok || slot == nullptr || !OutputFits<Line>(outBand, kCmyk32, kKcmy8x4) ||
        !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    return TableToCmyk<Line>(b, input.layout, SlotCmykLut{slot}, state);
}

// ---- Kind 16: one table per object type ----

template <bool WithObjectPlane, bool FastTags, class Layout, class Lut>
int32_t ObjectTablesToCmyk(const BandPair& b, const Layout& layoutRef, const Lut (&luts)[3],
                           const ColorConversionState& state) {
    const Layout layout = layoutRef;
    const int32_t width = b.width;
    if (b.in.lines == 0) return 0;
    const CurveWords curves(state);
    // A cache for each object type, so that pixels of alternating types do not push each other's
    // last colour out.
    CachedTable<Lut> tables[3] = {{luts[0], &curves}, {luts[1], &curves}, {luts[2], &curves}};
    // Entry 0 stays null because object type 0 never takes the gray branch below.
    const ToneCurve* grayCurves[3] = {nullptr, &state.Curve(kCurveGrayObject1),
                                      &state.Curve(kCurveGrayObject2)};
    // Convert needs somewhere to count, but this loop records no plane use.
    PlaneUse unused;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        const uint8_t tag = TagOf(b.out, i);
        if (tag == 0) continue;
        const uint8_t* src = b.in.Line(i);
        const ChunkyLine dst(b.out, i);
        uint8_t* objects = WithObjectPlane ? b.out.ExtraLine(i) : nullptr;
        uint8_t result = 0;
        for (int32_t x = 0; x < width; ++x, src += layout.bytes) {
            const uint8_t object = src[layout.extra];
            // Copied for each pixel, also for a white one or an object type above 2 whose colour
            // is not written.
            if constexpr (WithObjectPlane) objects[x] = object;
            if (object > 2) continue;
            const uint32_t r = src[layout.red], g = src[layout.green], bl = src[layout.blue];
            if (object == 0) {
                // Only type 0 leaves white alone. White of type 1 or 2 goes on to the gray branch
                // and gets entry 255 of its gray curve as K.
                if ((r & g & bl) == 255) continue;
                dst.Put(x, tables[0].Convert(r, g, bl, unused));
                // With FastTags the line tag tells what was found: 4 for any pixel of type 0, 2
                // for a coloured pixel of type 1 or 2, else the highest type seen in gray. Gray
                // pixels of type 1 alone give 1. Without FastTags a table conversion passes on the
                // entry tag.
                result = FastTags ? 4 : tag;
            } else if (r == g && g == bl) {
                // Neutral pixels skip the table and become pure K. The three bytes are equal, so
                // red stands for the gray level.
                dst.PutK(x, (*grayCurves[object])[r]);
                result = std::max<uint8_t>(result, object);
            } else {
                dst.Put(x, tables[object].Convert(r, g, bl, unused));
                result = FastTags ? std::max<uint8_t>(result, 2) : tag;
            }
            written = 1;
        }
        SetTag(b.out, i, result);
    }
    return written;
}

template <bool WithObjectPlane>
int32_t FastObjectTablesToCmyk(const BandDescriptor& inBand, BandDescriptor& outBand,
                               const ColorConversionState& state) {
    BandPair b;
    // All three tables must be there even if the band holds one object type, since the types are
    // known only pixel by pixel.
    const LutSlot* slots[3] = {TableOf(state, 0), TableOf(state, 1), TableOf(state, 2)};
    const int32_t outFormat = WithObjectPlane ? kCmyk32Po8 : kCmyk32;
    if (!slots[0] || !slots[1] || !slots[2] || !FastInputFits<Bgrx32Layout>(inBand) ||
        outBand.format != outFormat || !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    // The three look-ups share one C++ type, so a single table of another geometry sends all three
    // through the general look-up.
    if (slots[0]->IsStandardCmyk() && slots[1]->IsStandardCmyk() && slots[2]->IsStandardCmyk()) {
        const FastCmykLut luts[3] = {{slots[0]->data.get()}, {slots[1]->data.get()}, {slots[2]->data.get()}};
        return ObjectTablesToCmyk<WithObjectPlane, true>(b, Bgrx32Layout{}, luts, state);
    }
    const SlotCmykLut luts[3] = {{slots[0]}, {slots[1]}, {slots[2]}};
    return ObjectTablesToCmyk<WithObjectPlane, true>(b, Bgrx32Layout{}, luts, state);
}

template <bool WithObjectPlane>
int32_t GenericObjectTablesToCmyk(const BandDescriptor& inBand, BandDescriptor& outBand,
                                  const ColorConversionState& state) {
    BandPair b;
    const RuntimeInput input(inBand.format);
    const LutSlot* slots[3] = {TableOf(state, 0), TableOf(state, 1), TableOf(state, 2)};
    const int32_t outFormat = WithObjectPlane ? kCmyk32Po8 : kCmyk32;
    // Without an extra byte in the pixel there is no object type to choose a table by.
    if (!input.ok || input.layout.extra < 0 || !slots[0] || !slots[1] || !slots[2] ||
        outBand.format != outFormat || !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    const SlotCmykLut luts[3] = {{slots[0]}, {slots[1]}, {slots[2]}};
    return ObjectTablesToCmyk<WithObjectPlane, false>(b, input.layout, luts, state);
}

// ---- Kind 17: one table per E class, forced K ----

// Object type of an E byte by its low six bits, as the fast kernels read it.
constexpr std::array<uint8_t, 64> BuildFastETypes() {
    // Entries not set below stay 0, so an unlisted byte counts as type 0, where EClass would give
    // -1. For example 0xFD has low bits 0x3D and is type 1 in both, but 0xC5 is type 0 here and
    // has no class there.
    std::array<uint8_t, 64> t{};
    t[0x01] = 1;
    t[0x02] = 2;
    t[0x1B] = 2;
    t[0x2B] = 2;
    t[0x37] = 1;
    t[0x3B] = 2;
    t[0x3D] = 1;
    return t;
}
constexpr std::array<uint8_t, 64> kFastETypes = BuildFastETypes();

}  // namespace

int EClass(uint8_t e) {
    // Setting the top two bits makes the class depend on the low six alone: 0x3E and 0xFE are both
    // class 0. Those two bits are judged separately, against kForcedKBelow.
    switch (e | 0xC0) {
        case 0xFE: return 0;
        case 0xF7: case 0xFD: return 1;
        case 0xDB: case 0xEB: case 0xFB: return 2;
        default: return -1;
    }
}

namespace {

// Bytes below this limit lack at least one of the top two bits. 0xBE is such a byte and still has
// class 0, so its pixel can be converted and then forced.
constexpr uint8_t kForcedKBelow = 0xC0;

template <class Line, bool FastRules, class Layout, class Lut>
int32_t ExtraTablesToCmyk(const BandPair& b, const Layout& layoutRef, const Lut (&luts)[3],
                          const ColorConversionState& state) {
    const Layout layout = layoutRef;
    const int32_t width = b.width;
    const CurveWords curves(state);
    CachedTable<Lut> tables[3] = {{luts[0], &curves}, {luts[1], &curves}, {luts[2], &curves}};
    // The same for every forced pixel, so the curve is read once.
    const uint8_t forcedK = state.Curve(kCurveBlack)[0];
    constexpr bool kPlanar = std::is_same_v<Line, PlanarLine>;
    PlaneUse use;
    int32_t written = 0;
    for (int32_t i = 0; i < b.lines; ++i) {
        const uint8_t tag = TagOf(b.out, i);
        if (tag == 0) continue;
        const uint8_t* src = b.in.Line(i);
        const Line dst(b.out, i);
        uint8_t* plane = b.out.ExtraLine(i);
        uint8_t result = 0;
        for (int32_t x = 0; x < width; ++x, src += layout.bytes) {
            const uint8_t e = src[layout.extra];
            const uint32_t r = src[layout.red], g = src[layout.green], bl = src[layout.blue];
            const bool white = (r & g & bl) == 255;
            int type;
            if constexpr (FastRules) {
                // The fast rules leave such a pixel alone, its plane byte included. The general
                // rules copy the 255 to the plane, but it has no class and is not below the limit,
                // so no colour is written either.
                if (e == 255) continue;
                type = white ? -1 : kFastETypes[e & 0x3F];
                // Under the fast rules a white pixel keeps its old plane byte, unless the forced K
                // below writes it.
                if (type >= 0) plane[x] = e;
            } else {
                plane[x] = e;
                type = white ? -1 : EClass(e);
            }
            if (type >= 0) {
                dst.Put(x, tables[type].Convert(r, g, bl, use));
                result = tag;
                written = 1;
            }
            // Comes after the table conversion, so that K is the last thing written to the pixel.
            // White pixels get here as well: white with an E byte of 0x80 receives forced K.
            if (e < kForcedKBelow) {
                if constexpr (FastRules) plane[x] = e;
                dst.PutK(x, forcedK);
                use.AddK(forcedK);
                // In the fast chunky form a line with nothing but forced K leaves with tag 1; in
                // the other forms it leaves with its entry tag.
                result = (FastRules && !kPlanar) ? (result | 1) : tag;
                written = 1;
            }
        }
        // A line in which nothing was converted or forced leaves with 0, even if bytes were copied
        // to its plane.
        SetTag(b.out, i, result);
    }
    use.Record(b.out.side, FastRules && !kPlanar);
    return written;
}

template <class Line>
int32_t FastExtraTablesToCmyk(const BandDescriptor& inBand, BandDescriptor& outBand,
                              const ColorConversionState& state) {
    BandPair b;
    const LutSlot* slots[3] = {TableOf(state, 0), TableOf(state, 1), TableOf(state, 2)};
    // The checks run before the bands are opened, and a failure in any of them returns 0 with the
    // output untouched.
    if (!slots[0] || !slots[1] || !slots[2] || !FastInputFits<Bgrx32Layout>(inBand) ||
        !OutputFits<Line>(outBand, kCmyk32Pe8, kKcmy8x4Pe8) || !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    if (slots[0]->IsStandardCmyk() && slots[1]->IsStandardCmyk() && slots[2]->IsStandardCmyk()) {
        const FastCmykLut luts[3] = {{slots[0]->data.get()}, {slots[1]->data.get()}, {slots[2]->data.get()}};
        return ExtraTablesToCmyk<Line, true>(b, Bgrx32Layout{}, luts, state);
    }
    const SlotCmykLut luts[3] = {{slots[0]}, {slots[1]}, {slots[2]}};
    return ExtraTablesToCmyk<Line, true>(b, Bgrx32Layout{}, luts, state);
}

template <class Line>
int32_t GenericExtraTablesToCmyk(const BandDescriptor& inBand, BandDescriptor& outBand,
                                 const ColorConversionState& state) {
    BandPair b;
    const RuntimeInput input(inBand.format);
    const LutSlot* slots[3] = {TableOf(state, 0), TableOf(state, 1), TableOf(state, 2)};
    if (!input.ok || input.layout.extra < 0 || !slots[0] || !slots[1] || !slots[2] ||
        !OutputFits<Line>(outBand, kCmyk32Pe8, kKcmy8x4Pe8) || !OpenBandPair(inBand, outBand, b)) {
        return 0;
    }
    // The general form uses the slot look-up for standard tables too, and EClass instead of the
    // fast table of types.
    const SlotCmykLut luts[3] = {{slots[0]}, {slots[1]}, {slots[2]}};
    return ExtraTablesToCmyk<Line, false>(b, input.layout, luts, state);
}

}  // namespace

int32_t Rgb24ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastTableToCmyk<ChunkyLine, Rgb24Layout>(in, out, s);
}
// Serves input formats 22 and 23, which the selector treats as having the same byte positions.
int32_t Bgrx32ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastTableToCmyk<ChunkyLine, Bgrx32Layout>(in, out, s);
}
int32_t RgbToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return GenericTableToCmyk<ChunkyLine>(in, out, s);
}
int32_t Rgb24ToKcmy8x4Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastTableToCmyk<PlanarLine, Rgb24Layout>(in, out, s);
}
int32_t RgbToKcmy8x4(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return GenericTableToCmyk<PlanarLine>(in, out, s);
}
int32_t Bgro32ToCmyk32Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastObjectTablesToCmyk<false>(in, out, s);
}
int32_t RgbObjectToCmyk32(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return GenericObjectTablesToCmyk<false>(in, out, s);
}
int32_t Bgro32ToCmyk32Po8Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastObjectTablesToCmyk<true>(in, out, s);
}
int32_t RgbObjectToCmyk32Po8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return GenericObjectTablesToCmyk<true>(in, out, s);
}
int32_t Bgre32ToCmyk32Pe8Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastExtraTablesToCmyk<ChunkyLine>(in, out, s);
}
int32_t ExtraRgbToCmyk32Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return GenericExtraTablesToCmyk<ChunkyLine>(in, out, s);
}
int32_t Bgre32ToKcmy8x4Pe8Fast(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return FastExtraTablesToCmyk<PlanarLine>(in, out, s);
}
int32_t ExtraRgbToKcmy8x4Pe8(const BandDescriptor& in, BandDescriptor& out, const ColorConversionState& s) {
    return GenericExtraTablesToCmyk<PlanarLine>(in, out, s);
}

// Returns null for a kind or pair of formats that has no kernel here, so the caller must test the
// result before calling it. The choice fixes the layout that a fast kernel assumes.
ColourKernel SelectCmykKernel(int32_t kind, int32_t in, int32_t out) {
    switch (kind) {
        case 12:
            if (out == kCmyk32) {
                if (in == 20) return &Rgb24ToCmyk32Fast;
                if (in == 22 || in == 23) return &Bgrx32ToCmyk32Fast;
                if (in == 21 || (in >= 24 && in <= 29)) return &RgbToCmyk32;
            } else if (out == kKcmy8x4) {
                // Only format 20 has a fast planar kernel; 22 and 23, fast in the chunky case,
                // take the general one here.
                if (in == 20) return &Rgb24ToKcmy8x4Fast;
                if (in >= 21 && in <= 29) return &RgbToKcmy8x4;
            }
            return nullptr;
        // Kind 16 needs an object byte in the pixel, and of the formats that kind 12 takes only
        // 22, 24, 26 and 28 are accepted.
        case 16:
            if (out == kCmyk32) {
                if (in == 22) return &Bgro32ToCmyk32Fast;
                if (in == 24 || in == 26 || in == 28) return &RgbObjectToCmyk32;
            } else if (out == kCmyk32Po8) {
                if (in == 22) return &Bgro32ToCmyk32Po8Fast;
                if (in == 24 || in == 26 || in == 28) return &RgbObjectToCmyk32Po8;
            }
            return nullptr;
        case 17:
            if (out == kCmyk32Pe8) {
                // Format 85 is read with the fixed 32-bit layout and the fast E rules, 86 to 88
                // with run-time layouts and the strict classes, so unlisted E bytes are treated
                // differently.
                if (in == 85) return &Bgre32ToCmyk32Pe8Fast;
                if (in >= 86 && in <= 88) return &ExtraRgbToCmyk32Pe8;
            } else if (out == kKcmy8x4Pe8) {
                if (in == 85) return &Bgre32ToKcmy8x4Pe8Fast;
                if (in >= 86 && in <= 88) return &ExtraRgbToKcmy8x4Pe8;
            }
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace tvra
