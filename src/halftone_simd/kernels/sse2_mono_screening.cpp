/*
 * Turns 8-bit gray levels into screened 1-, 2- or 4-bit dots, 16 pixels at a time. A band is first
 * given a case from its output format and size ratio, then the bands, screens and object plane are
 * checked, and only then is it screened, because the line and block loops do no bounds checks of
 * their own. Family and case become template arguments on the way, so the choices that hang on
 * them are settled at compile time. A kernel derives pixel masks from the white levels and the
 * object bytes and leaves dot values and packing to the shared block output.
 */
#include "halftone_simd/kernels/sse2_mono_screening.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "halftone/screens/prepared_screen.h"
#include "halftone/setup/band_geometry.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftone_scale.h"
#include "halftone_simd/kernels/sse2_mono_block_output.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;
using namespace sse2mono;

// Whether the family screens some pixels of the case with the alternate
// screen; Ex doubled 2-bit output reads the default screen only.
constexpr bool UsesAlternate(F f, C c) { return f != F::kNo && !(f == F::kEx && c == C::kDouble2Bit); }

// Tells whether 16 thresholds can be read at each block start without leaving the row. Only every
// sixteenth column entry is tested, since reads begin there: with a rowStride of 128 an entry of
// 112 passes (112 + 16 = 128) and 113 fails. The table must hold cellHeight rows for each level
// the screen declares, not just for those the case needs.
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

template <F kFamily, C kCase>
class Kernel {
    static constexpr CaseShape kShape = ShapeOf(kCase);
    static constexpr bool kAlt = UsesAlternate(kFamily, kCase);
    using Output = BlockOutput<kCase, kAlt>;

public:
    // Walks the input lines block by block. Nothing is stored for a line tagged 0 or a block that
    // Screen turns down, so the result stays 0 if that holds for the whole band.
    static int32_t Run(BandDescriptor& out, const BandDescriptor& in, int32_t firstLine,
                       const ScreenSet& s) {
        const int32_t pixels = PixelsOf(kShape, out, in);
        const int32_t lines = LinesOf(kShape, out, in);
        const ScreenRows defRows(s.screens[0], s.columns[0]);
        // Without an alternate, SSE2MonoScreeningFits has not checked screens[1] and columns[1],
        // so they must not be read here.
        const ScreenRows altRows = kAlt ? ScreenRows(s.screens[1], s.columns[1]) : ScreenRows();
        int32_t wrote = 0;
        for (int32_t n = 0; n < lines; ++n) {
            if (in.lineTags != nullptr && in.lineTags[n] == 0) continue;
            const uint8_t* levels = in.data + int64_t{n} * in.bytesPerLine;
            // Object rows lie in.width bytes apart, whereas level rows follow bytesPerLine and may
            // be padded.
            const uint8_t* objects = kFamily == F::kNo ? nullptr : s.objectPlane + int64_t{n} * in.width;
            const LineOutput l = LineOutputOf<kCase>(out, n, firstLine, defRows, altRows);
            for (int32_t x = 0; x < pixels; x += 16) {
                // A line of 40 pixels gives counts of 16, 16 and 8; load and store both need the
                // count for the short last block.
                const int32_t count = std::min(16, pixels - x);
                __m128i v, o;
                LoadBlockAt(levels, objects, x, count, v, o);
                BlockBytes b;
                if (!Screen(v, o, x, l.def, l.alt, l.parity, b)) continue;
                Output::Store(l.dst, x, count, b);
                wrote = 1;
            }
        }
        return wrote;
    }

private:
    // Picks the pixels for the alternate screen. Ex sets the top two bits first, so only the low
    // six decide: 0x37 and 0x77 both become 0xF7 and match. Screen compares the whole byte, so
    // 0x41 does not count as 0x01.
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
        // No has no object plane: blank stays full, which makes the object mask passed on below 0.
        uint32_t blank = 0xFFFF, alternate = 0;
        if constexpr (kFamily != F::kNo) {
            blank = SSE2PixelMask(_mm_cmpeq_epi8(o, _mm_set1_epi8(static_cast<char>(0xFF))));
            if (blank == 0xFFFF) return false;
            if constexpr (kAlt) alternate = AlternateMask(o);
        } else {
            if (white == 0xFFFF) return false;
        }
        // Ex skips the halves without object, the others the white halves.
        const uint32_t written = (kFamily == F::kEx ? ~blank : ~white) & 0xFFFF;
        // The complement also sets bits 16 to 31, hence the cuts to 16 bits: blank 0x00FF gives
        // 0xFFFFFF00, then 0xFF00.
        const BlockMasks masks{written, ~blank & 0xFFFF, alternate};
        return Output::Screen(v, masks, x, def, alt, parity, KeepValues, b);
    }
};

// Maps the runtime case to its kernel instance. The if constexpr keeps a doubled 2-bit kernel from
// being instantiated for Screen, which returns 0 there.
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

// The same ratio means different cases by format, and some pairs have none: half height counts for
// 2-bit output but gives kNone for 1-bit. 4-bit output has a single case for whatever ratio is
// recognised.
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

// Must succeed before either the screening or the edge kernel runs. A shape without levels is
// refused before anything is measured with it.
bool SSE2MonoScreeningFits(F family, C kase, const BandDescriptor& output, const BandDescriptor& input,
                           const ScreenSet& screens) {
    const CaseShape shape = ShapeOf(kase);
    if (shape.levels == 0) return false;
    if (!BandHoldsItsLinesAndContext(input) || !BandHoldsItsLinesAndContext(output)) return false;
    // Two-wide output uses two column entries per input pixel, so 1000 pixels need 2000 entries
    // checked.
    const int32_t columns = PixelsOf(shape, output, input) * (shape.twoWide ? 2 : 1);
    if (!ScreenFits(screens.screens[0], screens.columns[0], shape.levels, columns)) return false;
    if (family == F::kNo) return true;
    if (UsesAlternate(family, kase) &&
        !ScreenFits(screens.screens[1], screens.columns[1], shape.levels, columns)) {
        return false;
    }
    // The context lines are included although screening reads only the band's own lines, because
    // the edge kernels rely on this check too.
    return ObjectPlaneInsideBand(input, screens.objectPlane, input.contextAbove, input.contextBelow);
}

// Picks the family's instance; of the settings, only firstLine matters to plain screening.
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
