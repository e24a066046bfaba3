/*
 * Runs edge enhancement and screening together over a gray band, 16 pixels at a time. Run-time
 * choices of family, method and output case are turned into template arguments first, so the inner
 * loop carries no such tests. For each block, the input levels are copied to a working buffer, the
 * edge steps change that copy, the copy is screened into packed bytes, and those bytes are stored.
 * The input band is not modified, so neighbour reads see original levels whatever was done to
 * earlier blocks. Depending on the case, edge results act before screening as changed levels, or
 * after it as caps or rewritten cells.
 */
#include "halftone_simd/kernels/sse2_mono_edge_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>

#include "halftone/setup/halftone_records.h"
#include "halftone_simd/colour_iem/sse2_block_reads.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_classify.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_context.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_correct.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_pattern_codes.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_verify.h"
#include "halftone_simd/gray_iem/sse2_gray_iem_write_back.h"
#include "halftone_simd/kernels/sse2_mono_block_output.h"
#include "halftone_simd/primitives/sse2_block_masks.h"
#include "halftone_simd/primitives/sse2_block_primitives.h"

namespace tvra {
namespace {

using F = SSE2MonoFamily;
using C = SSE2MonoCase;
using namespace sse2mono;

// Indices of the object types in IemBlockContext::typeMasks.
constexpr int kTypeFf = 0, kTypeFe = 1, kTypeFd = 2, kTypeFb = 3, kTypeF7 = 4, kTypeEb = 5, kTypeDb = 6;

// Table offsets are built from the level, and the target maps use level - 1: at level 0, group 0,
// select 0 the offset would be 48 - 512, before the start of the table. Callers test this before
// any such lookup.
bool HasTuningBytes(int level) { return level == 1 || level == 2; }

// Whether the first `width` levels of a line are all white.
bool AllWhite(const uint8_t* line, int32_t width) {
    const __m128i white = _mm_set1_epi8(static_cast<char>(0xFF));
    int32_t x = 0;
    // Whole vectors are read only while 16 bytes remain, so nothing past width is touched; with
    // width 40 this covers 0 to 31 and the byte loop the last 8. A width of 0 counts as white.
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, white)) != 0xFFFF) return false;
    }
    for (; x < width; ++x) {
        if (line[x] != 0xFF) return false;
    }
    return true;
}

// What the kernel reads besides the bands.
struct EdgeArgs {
    // Held by reference: the tables must outlive the run.
    const GrayIemTables& tables;
    int32_t firstLine;
    int32_t edgeLevel;
    bool patternStep;  // method 2: the pattern step runs
};

// Rewrites the 2 x 2 cell of pixel i of a doubled block (bytes of the
// block's even and odd output line) from the pixel's target value, as
// method 3 does for verified edge pixels.
template <C kCase, bool kEx>
void RewriteCell(int i, const IemBlockContext& ctx, const IemBlockMasks& masks, const uint8_t* levels,
                 const uint8_t* t2, BlockBytes& b) {
    // The working level, after any correction. A pixel at 0 keeps its screened cell.
    const int v = levels[i];
    if (v == 0) return;
    const int32_t c = ctx.x + i;
    // Reads the unmodified input, not the working levels, and repeats the first or last pixel of
    // the line for columns outside it.
    auto stored = [&](int dy, int32_t col) { return int{ctx.Row(dy)[std::clamp(col, 0, ctx.width - 1)]}; };
    const int code = ctx.codes[i];
    int neighbour = -1, select = 0;
    // The high four bits of the pattern code name the neighbour to compare with, and select picks
    // one of two target maps. Only 0xA0 also looks at a low bit: bit 3 chooses above with map 1,
    // otherwise left with map 0. Other codes leave neighbour at -1, which makes d 0 and ends the
    // rewrite below.
    switch (code & 0xF0) {
        case 0x20: case 0x70: case 0x80: neighbour = stored(0, c - 1), select = 1; break;
        case 0x30: case 0x60: case 0x90: neighbour = stored(0, c + 1), select = 1; break;
        case 0x40: neighbour = stored(-1, c); break;
        case 0x50: neighbour = stored(1, c); break;
        case 0xA0:
            if (code & 8) neighbour = stored(-1, c), select = 1;
            else neighbour = stored(0, c - 1);
            break;
        default: break;
    }
    // Only a neighbour lighter than the pixel counts. Since v is at least 1 here, d is at most 254
    // and stays inside a 256-byte map.
    const int d = neighbour < 0 ? 0 : std::max(neighbour - v, 0);
    if (d <= t2[kGrayIemCapStep]) return;
    int group = 0;
    if constexpr (kEx) {
        const uint32_t bit = 1u << i, *t = ctx.typeMasks;
        group = (t[kTypeDb] | t[kTypeEb] | t[kTypeFb]) & bit ? 2 : (t[kTypeF7] | t[kTypeFd]) & bit ? 1 : 0;
    }
    // The map holds darkness, so it is inverted to a level. Group 2, level 1, select 1 starts at
    // 48 + 2048 + 0 + 256 = 2352, and d is added to that.
    int y = 255 - t2[GrayIemTargetMap(group, ctx.edgeLevel, select) + d];
    // A pixel outside the uncorrected mask also moves its target by a share of its level change.
    // The negative branch rounds down: a change of -3 with weight 10 gives -30, and -((30 + 15) /
    // 16) is -2, where plain division would give -1.
    if (!((masks.uncorrected >> i) & 1)) {
        const int change = v - stored(0, c);  // floor division of a signed product
        const int weighted = change * t2[kGrayIemCorrectionWeight];
        y = std::clamp(y + (weighted >= 0 ? weighted / 16 : -((-weighted + 15) / 16)), 0, 255);
    }
    if constexpr (kCase == C::kDouble1Bit) {
        // Each pixel owns two bits per line, leftmost pixel in the high bits: pixel 5 is in byte 1
        // at shift 4.
        const int shift = 6 - 2 * (i % 4);
        uint8_t& even = b.line[0][i / 4];
        uint8_t& odd = b.line[1][i / 4];
        const int dots = std::popcount(static_cast<unsigned>((even >> shift) & 3)) +
                         std::popcount(static_cast<unsigned>((odd >> shift) & 3));
        // The cell is rewritten only if that leaves fewer set bits. With 3 set bits and y = 120,
        // 120 is below 153 and k becomes 2, whose patterns set one bit on each line. With y = 160
        // the cell stays as screened.
        if (y >= 51 * dots) return;
        // Even line (2X, 2X + 1), odd line (2X, 2X + 1), by y / 51.
        static constexpr uint8_t kEven[4] = {0, 1, 1, 1}, kOdd[4] = {0, 0, 2, 3};
        const int k = std::min(y / 51, 3);
        even = static_cast<uint8_t>((even & ~(3 << shift)) | (kEven[k] << shift));
        odd = static_cast<uint8_t>((odd & ~(3 << shift)) | (kOdd[k] << shift));
    } else {
        // Pattern j: the fields (2X, 2X + 1) of the even line and of the odd line.
        static constexpr uint8_t kEven[12] = {0x0, 0x0, 0x0, 0x0, 0x4, 0x8, 0xC, 0xD, 0xE, 0xF, 0xF, 0xF};
        static constexpr uint8_t kOdd[12] = {0x0, 0x1, 0x2, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x3, 0x7, 0xB};
        // The largest y, 255, gives 1530 >> 7 = 11, the last pattern, so j needs no clamp. For y =
        // 128, j is 6: the even line keeps only its left field and the odd line only its right
        // one.
        const int j = (6 * y) >> 7;
        const int shift = i % 2 == 0 ? 4 : 0;
        const uint8_t keep = static_cast<uint8_t>(~(0xF << shift));
        // ANDing can only clear bits, so the screened fields never get lighter; keep protects the
        // other pixel sharing the byte.
        b.line[0][i / 2] &= static_cast<uint8_t>(keep | (kEven[j] << shift));
        b.line[1][i / 2] &= static_cast<uint8_t>(keep | (kOdd[j] << shift));
    }
}

// One instance serves a whole band and holds the working state of the current block. Its context
// and masks point into its own arrays, so a copied or moved instance would still refer to the old
// one.
template <bool kEx, C kCase, int kMethod>
class EdgeKernel {
    static constexpr CaseShape kShape = ShapeOf(kCase);
    static constexpr bool kAlt = kEx && kMethod != kIemMethod3;  // method 3 reads the default screen only
    // 1-bit and half-height output lower levels; 2- and 4-bit output caps values.
    static constexpr bool kCaps = kMethod != kIemMethod3 && kShape.levels > 1;
    using Output = BlockOutput<kCase, kAlt>;

public:
    // Returns 1 once a block has been stored, and 0 if the output was left untouched.
    static int32_t Run(BandDescriptor& out, const BandDescriptor& in, const EdgeArgs& a, const ScreenSet& s) {
        const int32_t pixels = PixelsOf(kShape, out, in);
        const int32_t lines = LinesOf(kShape, out, in);
        const ScreenRows defRows(s.screens[0], s.columns[0]);
        const ScreenRows altRows = kAlt ? ScreenRows(s.screens[1], s.columns[1]) : ScreenRows();
        // Lines past the context the band holds read as its nearest line.
        const int32_t first = -in.contextAbove, last = in.lines - 1 + in.contextBelow;
        EdgeKernel k(a, in.width);
        BlockBytes b;
        int32_t wrote = 0;
        for (int32_t n = 0; n < lines; ++n) {
            // Methods 1 and 3 skip lines tagged 0, leaving their output bytes alone; method 2 does
            // not consult the tags. Without a tag array no line is skipped here.
            if (kMethod != kIemMethod2 && in.lineTags != nullptr && in.lineTags[n] == 0) continue;
            for (int r = 0; r < IemBlockContext::kRowCount; ++r) {
                const int64_t line = std::clamp(n - IemBlockContext::kCurrentRow + r, first, last);
                k.ctx_.rows[r] = in.data + line * in.bytesPerLine;
                if constexpr (kEx) k.ctx_.objectRows[r] = s.objectPlane + line * in.width;
            }
            // Method 2 without object plane leaves a line alone when it and
            // the lines beside it are white: no pixel is smoothed or inked.
            if (kMethod == kIemMethod2 && !kEx && AllWhite(k.ctx_.Row(0), in.width) &&
                AllWhite(k.ctx_.Row(-1), in.width) && AllWhite(k.ctx_.Row(1), in.width)) {
                continue;
            }
            const uint8_t* objects = kEx ? k.ctx_.objectRows[IemBlockContext::kCurrentRow] : nullptr;
            const LineOutput l = LineOutputOf<kCase>(out, n, a.firstLine, defRows, altRows);
            for (int32_t x = 0; x < pixels; x += 16) {
                const int32_t count = std::min(16, pixels - x);
                // The byte buffer is reused between blocks, so a skipped block must not reach the
                // store: it would write the bytes of an earlier one.
                if (k.Block(x, count, objects, l, b)) {
                    Output::Store(l.dst, x, count, b);
                    wrote = 1;
                }
            }
        }
        return wrote;
    }

private:
    EdgeKernel(const EdgeArgs& a, int32_t width) : a_(a), correction_(a.tables.table2, a.edgeLevel) {
        ctx_.width = width;
        ctx_.edgeLevel = a.edgeLevel;
        ctx_.codes = codes_;
    }

    // Takes its pixels from masks_.input, fills in the other masks, and returns the pixels to
    // correct.
    static uint32_t Classify(const uint8_t* t2, const IemBlockContext& ctx, const uint8_t* levels, IemBlockMasks* m) {
        return kEx ? SSE2MonoIemClassifyEx(t2, ctx, levels, m) : SSE2MonoIemClassifyNo(t2, ctx, levels, m);
    }
    void Correct() {
        if constexpr (kEx) {
            SSE2MonoIemCorrectBlockEx(levels_, masks_, correction_, ctx_);
        } else {
            SSE2MonoIemCorrectBlockNo(levels_, masks_, correction_, ctx_);
        }
    }

    // Codes and neighbour levels are per block, so those of the previous block must go before the
    // edge steps run. Resetting the masks also resets the neighbour pointer, which is why it is
    // set again afterwards.
    void ClearBlockRecords() {
        std::fill(std::begin(codes_), std::end(codes_), uint8_t{0});
        std::fill(std::begin(neighbours_), std::end(neighbours_), uint8_t{0});
        masks_ = IemBlockMasks{};
        masks_.neighbourLevels = neighbours_;
    }

    // Methods 1 and 2 on 1-bit and half-height output: correct, then verify
    // the uncorrected pixels and lower the verified ones.
    void LoweringSteps(uint32_t edge) {
        const uint8_t* t2 = a_.tables.table2;
        const uint32_t pattern = SSE2MonoIemPatternCodes(t2, ctx_, levels_, edge);
        if (pattern == 0) return;
        // Each step takes its pixels from masks_.input, so the mask must be set just before every
        // call.
        masks_.input = pattern;
        const uint32_t correct = Classify(t2, ctx_, levels_, &masks_);
        if (correct != 0) {
            masks_.input = correct;
            Correct();
        }
        if (masks_.uncorrected == 0) return;
        masks_.input = masks_.uncorrected;
        // The verified pixels replace the uncorrected mask because the lowering step takes its
        // pixels from there. By now the working levels already include the correction.
        masks_.uncorrected = SSE2MonoIemVerifyBlock(t2, masks_, levels_, ctx_);
        if (masks_.uncorrected == 0) return;
        if constexpr (kEx) {
            SSE2MonoIemLowerLevelsEx(ctx_, masks_, levels_, a_.tables.table1);
        } else {
            SSE2MonoIemLowerLevelsNo(ctx_, masks_, levels_, a_.tables.table1);
        }
    }

    // Methods 1 to 3 on multi-level and doubled output: verify the active
    // pixels before the correction. Returns the verified pixels; `pattern`
    // receives the pattern step's pixels.
    uint32_t VerifyFirstSteps(uint32_t edge, uint32_t& pattern) {
        // Here verification gets the levels before the correction changes them, the reverse of the
        // lowering path. The result is returned rather than stored in the masks, because method 3
        // still needs the uncorrected mask as it stands.
        const uint8_t* t2 = a_.tables.table2;
        pattern = SSE2MonoIemPatternCodes(t2, ctx_, levels_, edge);
        if (pattern == 0) return 0;
        masks_.input = pattern;
        const uint32_t correct = Classify(t2, ctx_, levels_, &masks_);
        uint32_t verified = 0;
        if (masks_.active != 0) {
            masks_.input = masks_.active;
            verified = SSE2MonoIemVerifyBlock(t2, masks_, levels_, ctx_);
        }
        if (correct != 0) {
            masks_.input = correct;
            Correct();
        }
        return verified;
    }

    // The cap step's limits ANDed into the screened values.
    __m128i CapValues(__m128i values, uint32_t verified) {
        // A screened value of 0 has no bits left to clear, so its cap is not computed.
        const uint32_t capped = verified & ~SSE2EqualMask(values, 0) & 0xFFFF;
        if (capped == 0) return values;
        masks_.input = capped;
        alignas(16) uint8_t caps[16];
        // Presets all output bits, 3 for 2-bit and 15 for 4-bit values, so pixels that get no cap
        // pass through the AND unchanged.
        std::fill(std::begin(caps), std::end(caps), static_cast<uint8_t>((1 << kShape.bits) - 1));
        const uint8_t* t2 = a_.tables.table2;
        if constexpr (kShape.levels == 15) {
            kEx ? SSE2MonoIemCap4BitEx(caps, masks_, t2, ctx_, levels_) : SSE2MonoIemCap4BitNo(caps, masks_, t2, ctx_, levels_);
        } else {
            kEx ? SSE2MonoIemCap2BitEx(caps, masks_, t2, ctx_, levels_) : SSE2MonoIemCap2BitNo(caps, masks_, t2, ctx_, levels_);
        }
        return _mm_and_si128(values, _mm_load_si128(reinterpret_cast<const __m128i*>(caps)));
    }

    // One block: the edge steps on its levels, then its output bytes into b.
    // False when the block is skipped.
    bool Block(int32_t x, int32_t count, const uint8_t* objects, const LineOutput& l, BlockBytes& b) {
        __m128i v, o;
        LoadBlockAt(ctx_.Row(0), objects, x, count, v, o);
        // Marks the pixels that lie on the line: a tail of 5 gives 0x1F. The padding is white, but
        // the pattern step's candidates must still exclude it.
        const uint32_t exist = count == 16 ? 0xFFFFu : (1u << count) - 1;
        ctx_.x = x;
        // Evaluated at each call, so it reflects the working levels at that point, including what
        // the pattern step changed.
        auto inked = [&] { return ~SSE2EqualMask(_mm_load_si128(reinterpret_cast<const __m128i*>(levels_)), 0xFF) & 0xFFFF; };
        _mm_store_si128(reinterpret_cast<__m128i*>(levels_), v);
        uint32_t background = 0;
        if constexpr (kEx) {
            alignas(16) uint8_t types[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(types), o);
            background = SSE2ClassifyObjectTypes16(types, ctx_.typeMasks);
        }
        const uint32_t alternate = kEx ? (ctx_.typeMasks[kTypeF7] | ctx_.typeMasks[kTypeFd]) : 0;
        uint32_t pixels = 0, verified = 0, pattern = 0;
        if constexpr (kMethod == kIemMethod2) {
            if (kEx && background == 0xFFFF) return false;
            uint32_t smoothed = 0;
            if (a_.patternStep) {
                // With an object plane, background pixels and those using the alternate screen are
                // not smoothed.
                const uint32_t candidates = kEx ? ~(alternate | background) & exist : exist;
                smoothed = SSE2MonoIemMethod2Step(levels_, a_.tables.table3, candidates, ctx_);
            }
            pixels = kEx ? ~background & 0xFFFF : inked();
            // A smoothed pixel has its final level and is kept out of the edge steps. At edge
            // level 0 those steps are skipped, but the block is still screened.
            const uint32_t edge = pixels & ~smoothed;
            if (edge != 0 && ctx_.edgeLevel != 0) {
                ClearBlockRecords();
                if constexpr (kCaps) verified = VerifyFirstSteps(edge, pattern);
                else LoweringSteps(edge);
            }
            if (pixels == 0) return false;
        } else {
            // Taken before the edge steps, so a pixel that they turn white still counts as one to
            // write.
            pixels = inked();
            if (pixels == 0) return false;
            ClearBlockRecords();
            if constexpr (kMethod == kIemMethod3 || kCaps) {
                verified = VerifyFirstSteps(pixels, pattern);
            } else {
                LoweringSteps(pixels);
            }
            if constexpr (kMethod == kIemMethod3 && kEx) {
                // If the active pixels lie within pattern, this picks the pattern pixels that are
                // not active, plus the active ones both verified and uncorrected. With pattern
                // 1111, active 0110 and verified uncorrected 0010, the result is 1011. It must run
                // before screening, which reads the pushed levels.
                const uint32_t unsharp = ((masks_.uncorrected & verified) ^ masks_.active ^ pattern) & ctx_.typeMasks[kTypeFe];
                if (unsharp != 0) SSE2MonoIemUnsharpEx(unsharp, levels_, ctx_, a_.tables.table2);
            }
        }
        const BlockMasks m{pixels, pixels, kAlt ? alternate : 0};
        const __m128i final = _mm_load_si128(reinterpret_cast<const __m128i*>(levels_));
        if constexpr (kCaps) {
            // Caps apply to screened values, not to levels, so they are handed to the screening as
            // its adjust step.
            const bool capping = verified != 0 && HasTuningBytes(ctx_.edgeLevel);
            Output::Screen(final, m, x, l.def, l.alt, l.parity,
                           [&](__m128i values) { return capping ? CapValues(values, verified) : values; }, b);
        } else {
            Output::Screen(final, m, x, l.def, l.alt, l.parity, KeepValues, b);
        }
        if constexpr (kMethod == kIemMethod3) {
            // Pixels of types 0xFF and 0xFE keep their screened cells. The rewrite comes after
            // screening because it counts or masks the bits already in b.
            if (kEx) verified &= ~(ctx_.typeMasks[kTypeFf] | ctx_.typeMasks[kTypeFe]);
            if (verified != 0 && HasTuningBytes(ctx_.edgeLevel)) {
                for (uint32_t rest = verified; rest != 0; rest &= rest - 1) {
                    RewriteCell<kCase, kEx>(std::countr_zero(rest), ctx_, masks_, levels_, a_.tables.table2, b);
                }
            }
        }
        return true;
    }

    // A reference to the caller's arguments, valid only while the band is being run.
    const EdgeArgs& a_;
    const IemCorrectionParams correction_;
    IemBlockContext ctx_;
    IemBlockMasks masks_;
    // The aligned load and store intrinsics used on this buffer need the 16-byte alignment.
    alignas(16) uint8_t levels_[16] = {};
    alignas(16) uint8_t codes_[16] = {};
    alignas(16) uint8_t neighbours_[16] = {};
};

// The cases listed here must agree with HasSSE2MonoEdgeKernel: one accepted there but absent here
// would return 0 and write nothing.
template <bool kEx, int kMethod>
int32_t RunMethod(C c, BandDescriptor& out, const BandDescriptor& in, const EdgeArgs& a, const ScreenSet& s) {
    if constexpr (kMethod == kIemMethod3) {
        if (c == C::kDouble1Bit) return EdgeKernel<kEx, C::kDouble1Bit, kMethod>::Run(out, in, a, s);
        if (c == C::kDouble2Bit) return EdgeKernel<kEx, C::kDouble2Bit, kMethod>::Run(out, in, a, s);
        return 0;
    } else {
        switch (c) {
            case C::kSame1Bit: return EdgeKernel<kEx, C::kSame1Bit, kMethod>::Run(out, in, a, s);
            case C::kWide1Bit: return EdgeKernel<kEx, C::kWide1Bit, kMethod>::Run(out, in, a, s);
            case C::kDouble1Bit: return EdgeKernel<kEx, C::kDouble1Bit, kMethod>::Run(out, in, a, s);
            case C::kHalfHeight2Bit: return EdgeKernel<kEx, C::kHalfHeight2Bit, kMethod>::Run(out, in, a, s);
            case C::kSame2Bit: return EdgeKernel<kEx, C::kSame2Bit, kMethod>::Run(out, in, a, s);
            case C::kSame4Bit: return EdgeKernel<kEx, C::kSame4Bit, kMethod>::Run(out, in, a, s);
            default: return 0;
        }
    }
}

template <bool kEx>
int32_t RunFamily(C c, int32_t method, BandDescriptor& out, const BandDescriptor& in, const EdgeArgs& a,
                  const ScreenSet& s) {
    switch (method) {
        case kIemMethod1: return RunMethod<kEx, kIemMethod1>(c, out, in, a, s);
        case kIemMethod2: return RunMethod<kEx, kIemMethod2>(c, out, in, a, s);
        case kIemMethod3: return RunMethod<kEx, kIemMethod3>(c, out, in, a, s);
        default: return 0;
    }
}

}  // namespace

// Methods 1 and 2 cover all cases except doubled 2-bit output, and method 3 covers only the two
// doubled ones. The plain screening family has no edge kernel.
bool HasSSE2MonoEdgeKernel(SSE2MonoFamily family, SSE2MonoCase kase, int32_t method) {
    if (family == F::kScreen || kase == C::kNone) return false;
    if (method == kIemMethod3) return kase == C::kDouble1Bit || kase == C::kDouble2Bit;
    return (method == kIemMethod1 || method == kIemMethod2) && kase != C::kDouble2Bit;
}

// A result of 0 can mean either that no kernel exists for the combination or that no block needed
// writing; HasSSE2MonoEdgeKernel tells the two apart.
int32_t SSE2MonoEdgeBand(SSE2MonoFamily family, SSE2MonoCase kase, int32_t method, BandDescriptor& output,
                         const BandDescriptor& input, const GrayIemTables& tables, const HalftoneSettings& settings,
                         int32_t edgeLevel, const ScreenSet& screens) {
    if (!HasSSE2MonoEdgeKernel(family, kase, method)) return 0;
    const EdgeArgs args{tables, settings.firstLine, edgeLevel, settings.patternOpt == 1};
    if (family == F::kEx) return RunFamily<true>(kase, method, output, input, args, screens);
    return RunFamily<false>(kase, method, output, input, args, screens);
}

}  // namespace tvra
