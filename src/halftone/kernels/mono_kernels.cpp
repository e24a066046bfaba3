// The scalar gray kernels: GRAY8 (HalftoneMonoNo) and GRAY8PE8 with its
// object plane (HalftoneMonoEx) to BLACK1, BLACK2 and BLACK4 at every size
// ratio, screening only or with edge enhancement methods 1 to 3, and GRAY8PO8
// screening (HalftoneMonoScreen). One kernel body serves every case: it is
// instantiated per output geometry, per family (object plane or not, and how
// screening reads the object byte) and per method, so the pixel loop tests
// none of these; it still reads the pattern option and the edge level per
// pixel.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "halftone/setup/band_geometry.h"
#include "halftone/setup/bordered_view.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftone_scale.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/tables/iem_tables.h"
#include "halftone/edge/mono_iem_steps.h"
#include "halftone/kernels/object_classes.h"
#include "halftone/kernels/screen_values.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

// An entry point checks the bands, screens and object plane before anything is written, maps
// output format and size ratio to one of these geometries, and hands over to the kernel
// instantiated for it. The kernel clips the work to both bands, places row cursors in the screens
// and walks the input lines. A pixel gets a level, a screen and perhaps an edge level; comparing
// the level with the screen's thresholds then gives its output bits. Cursors, neighbourhood and
// result flags are shared state of one run, so lines must be taken in order. A rejected call
// returns 0.
enum class Geometry { kSame1, kWide1, kDouble1, kHalfHeight2, kSame2, kDouble2, kSame4 };

constexpr bool IsDoubled(Geometry g) { return g == Geometry::kDouble1 || g == Geometry::kDouble2; }
constexpr bool IsTwoWide(Geometry g) { return g == Geometry::kWide1 || IsDoubled(g); }
// kHalfHeight2 is not multi-level although its format has 2 bits per pixel: the two bits are
// separate 1-bit results of two input lines, so one threshold per position is enough.
constexpr bool IsMultiLevel(Geometry g) {
    return g == Geometry::kSame2 || g == Geometry::kDouble2 || g == Geometry::kSame4;
}
// Levels a screen must hold for the geometry.
constexpr int32_t NeededLevels(Geometry g) {
    return g == Geometry::kSame4 ? kLevels4Bit : IsMultiLevel(g) ? kLevels2Bit : kLevels1Bit;
}

// Bytes of the gray tuning table that the kernels read themselves.
constexpr int kSharpenGainObject1 = 35;  // + e
constexpr int kSharpenGainObject2 = 37;  // + e
constexpr int kSharpenGain = 39;         // + e

// A screen's row position, moving on by whole rows modulo the cell.
class ScreenCursor {
public:
    ScreenCursor() = default;
    // Borrows the threshold buffer and the column table, so both must outlive the cursor. The cell
    // height must not be 0.
    ScreenCursor(const PreparedScreen& s, const uint16_t* columns, int64_t firstRow)
        : base_(s.thresholds.get()), columns_(columns), stride_(s.rowStride),
          period_(int64_t{s.rowStride} * s.cellHeight) {
        const int64_t h = s.cellHeight;
        // The double modulo keeps the offset inside the cell for a negative first row too: with h
        // = 16, row -3 gives -3, then 13, and 13 % 16 = 13.
        offset_ = ((firstRow % h + h) % h) * stride_;
    }
    // Returns a pointer rather than a value because the multi-level geometries pass it on to a
    // step that turns several thresholds into one output value. The column table supplies the
    // offset within the row, so the column itself is not wrapped here.
    const uint8_t* At(int32_t column) const { return base_ + offset_ + columns_[column]; }
    // Keeps offset_ in [0, period_) as long as rows is not negative.
    void Advance(int rows) { offset_ = (offset_ + rows * stride_) % period_; }

private:
    const uint8_t* base_ = nullptr;
    const uint16_t* columns_ = nullptr;
    int64_t stride_ = 0;
    // 1 instead of 0, so that advancing a default-constructed cursor does not divide by zero.
    int64_t period_ = 1;
    int64_t offset_ = 0;
};

// Two 1-bit pixels: bit 1 the left one, bit 0 the right one, 1 = no dot.
inline uint8_t PairValue(int level, const uint8_t* left, const uint8_t* right) {
    // A level equal to the threshold leaves no dot. Level 100 against thresholds 90 and 120 gives
    // binary 10: left pixel blank, right pixel dotted.
    return static_cast<uint8_t>(((level >= *left) << 1) | (level >= *right));
}

// Method-3 replacement of two doubled 1-bit pairs by the edge level.
inline void ReplacePairs(int u, uint8_t& a, uint8_t& b) {
    // w counts the blank pixels of the 2x2 block, each worth 51 edge levels. The block is replaced
    // only if the edge level is below that worth, and the new block has u / 51 blanks (rounded
    // down), so a replacement always adds dots. With u = 120 and three blanks, 120 < 153 and the
    // block becomes a = 1, b = 2 with two blanks; with two blanks, 120 >= 102 leaves it alone.
    const int w = std::popcount(a) + std::popcount(b);
    if (u >= 51 * w) return;
    if (u < 51) {
        a = 0, b = 0;
    } else if (u < 102) {
        a = 1, b = 0;
    } else if (u < 153) {
        a = 1, b = 2;
    } else {
        a = 1, b = 3;
    }
}

// Borrowed pointers for one kernel run. The dither object is null for the whole-byte screening
// family and may be null for any run without an edge method, so only code under Method != 0 may
// use it.
struct KernelArgs {
    BandDescriptor* out;
    const BandDescriptor* in;
    const CIEMService* dither;
    const HalftoneSettings* settings;
    const ScreenSet* screens;
    int e;  // edge enhancement, within what the tables hold
};

// One object serves one run. Method 0 is screening only; 1 to 3 add edge steps that read a
// neighbourhood around the pixel. ScreenClass matters only to Method 0 with an object plane, since
// the edge methods classify the object byte with IemObjectClass.
template <Geometry G, bool Ex, int Method, ObjectClassRule ScreenClass = &ScreenObjectClass>
class MonoKernel {
public:
    explicit MonoKernel(const KernelArgs& a) : a_(a), in_(*a.in), out_(*a.out) {}

    int32_t Run() {
        if (in_.lines < 1) return 0;
        // Width and lines count input pixels, so a doubled direction halves the output size first.
        // An output 199 wide takes at most 99 input pixels, and its last column stays untouched.
        const int32_t width = IsTwoWide(G) ? std::min(in_.width, out_.width / 2)
                                           : std::min(in_.width, out_.width);
        int32_t lines = in_.lines;
        if (G == Geometry::kHalfHeight2) {
            // Two input lines share one output line. The product is formed in 64 bits so that a
            // large line count cannot overflow.
            lines = static_cast<int32_t>(std::min<int64_t>(lines, 2 * int64_t{out_.lines}));
        } else if (IsDoubled(G)) {
            lines = std::min(lines, out_.lines / 2);
        } else {
            lines = std::min(lines, out_.lines);
        }
        const ScreenSet& s = *a_.screens;
        const int64_t first = a_.settings->firstLine;
        // The screen runs in output rows, which a doubled geometry uses up twice as fast. kWide1
        // doubles only the width and kHalfHeight2 gives every input line its own screen row, so
        // both start at the plain line number.
        const int64_t row = IsDoubled(G) ? 2 * first : first;
        for (int i = 0; i < 2; ++i) {
            const int screen = i;  // default, alternate
            // Without an object plane the alternate screen has not been checked by the entry and
            // may be null, so it must not be dereferenced.
            if (screen == 1 && !Ex) break;
            rowA_[i] = ScreenCursor(*s.screens[screen], s.columns[screen], row);
            // One row below rowA_, for the second output line of a doubled geometry; the other
            // geometries never read it.
            rowB_[i] = ScreenCursor(*s.screens[screen], s.columns[screen], row + 1);
        }
        if constexpr (Method != 0) {
            // Context lines lie directly above and below the band in memory. Line numbers from
            // -contextAbove on let the neighbourhood of the first and last band lines use real
            // pixels.
            const int32_t firstLine = -in_.contextAbove;
            const int32_t lastLine = in_.lines - 1 + in_.contextBelow;
            EdgeWindowStorage& storage = WindowStorageOr(a_.dither->windowStorage, ownStorage_);
            if (!window_.Init(in_.data, in_.bytesPerLine, in_.width, 1, firstLine, lastLine, 3,
                              storage.band)) {
                return 0;
            }
            // The object plane is packed at in_.width bytes per line, unlike the levels with their
            // own bytesPerLine. Line relies on the same stride.
            if (Ex && !objectWindow_.Init(a_.screens->objectPlane, in_.width, in_.width, 1, firstLine,
                                          lastLine, 3, storage.objects)) {
                return 0;
            }
        }
        const int step = IsDoubled(G) ? 2 : 1;
        for (int32_t l = 0; l < lines; ++l) {
            // A missing tag array means that all lines count as tagged. Method 2 processes
            // untagged lines as well.
            const bool tagged = in_.lineTags == nullptr || in_.lineTags[l] != 0;
            if (tagged || Method == 2) Line(l, width);
            // Advancing happens for skipped lines too; otherwise the screen pattern would shift
            // after each one.
            for (int i = 0; i < (Ex ? 2 : 1); ++i) {
                rowA_[i].Advance(step);
                rowB_[i].Advance(step);
            }
        }
        // The meaning of 1 depends on the kernel: either a dot was reported as written, or some
        // pixel merely got as far as screening.
        return ResultByClearedBits() ? cleared_ : processed_;
    }

private:
    static constexpr bool ResultByClearedBits() {
        // With an object plane the result always tells whether a pixel was processed, even if it
        // left no dot.
        if (Ex) return false;
        if (Method == 0) {
            return G == Geometry::kSame1 || G == Geometry::kHalfHeight2 || G == Geometry::kSame2;
        }
        return Method != 3 && (G == Geometry::kSame1 || G == Geometry::kHalfHeight2);
    }
    // Screening-only kernels without object plane that pass white pixels.
    static constexpr bool SkipsWhite() {
        // These are just the Method 0 geometries that report processed pixels. Passing white keeps
        // an all-white band at result 0; the remaining three report cleared bits and need no such
        // test.
        return !(G == Geometry::kSame1 || G == Geometry::kHalfHeight2 || G == Geometry::kSame2);
    }

    // Centres the neighbourhood on line l.
    void Neighbourhood(int32_t l) {
        // Both windows must be centred on the same line, or levels would be paired with the
        // objects of another line.
        window_.CentreOn(l, n_.lines);
        if (Ex) objectWindow_.CentreOn(l, n_.objectLines);
    }

    void Line(int32_t l, int32_t width) {
        const uint8_t* levels = in_.data + int64_t{l} * in_.bytesPerLine;
        const uint8_t* objects = Ex ? a_.screens->objectPlane + int64_t{l} * in_.width : nullptr;
        if (Method != 0) Neighbourhood(l);
        int64_t outLine = l;
        if (IsDoubled(G)) outLine = 2 * int64_t{l};
        if (G == Geometry::kHalfHeight2) outLine = l / 2;
        uint8_t* lineA = out_.data + outLine * out_.bytesPerLine;
        // Computed for every geometry but dereferenced only by the doubled ones, whose line count
        // was limited to out_.lines / 2.
        uint8_t* lineB = lineA + out_.bytesPerLine;
        const int parity = l & 1;
        for (int32_t x = 0; x < width; ++x) Pixel(x, levels[x], Ex ? objects[x] : 0, lineA, lineB, parity);
    }

    // Settles level, screen and edge level, then passes them to Screen. An early return leaves the
    // output bits and both result flags as they are.
    void Pixel(int32_t x, uint8_t input, uint8_t objectByte, uint8_t* lineA, uint8_t* lineB,
               int parity) {
        uint8_t level = input;
        int screen = 0;     // default or alternate
        int edge = -1;      // edge level u of methods 1 to 3, or -1
        bool edgeAllowed = false;
        if constexpr (Method == 0) {
            if constexpr (Ex) {
                const uint8_t cls = ScreenClass(objectByte);
                if (cls == kObjectClassBlank) return;
                screen = cls == kObjectClassAlternate ? 1 : 0;
            } else if (SkipsWhite() && input == 255) {
                return;
            }
        } else {
            const uint8_t cls = Ex ? IemObjectClass(objectByte) : kObjectClassDefault;
            n_.x = x;
            MonoIemPixelState state;
            int smoothed = 0;
            if constexpr (Method == 2) {
                if (Ex && cls == kObjectClassBlank) return;
                // Smoothing may change the level, which is why Method 2 tests for white only
                // afterwards and on level, while methods 1 and 3 test the raw input beforehand.
                // Pixels of the alternate class are not smoothed.
                if (a_.settings->patternOpt == 1 && (!Ex || cls != kObjectClassAlternate)) {
                    smoothed = MonoIemPatternSmooth(n_, a_.dither, &level);
                }
                if (!Ex && level == 255) return;
            } else if (input == 255) {
                return;
            }
            // Method 3 stays on the default screen whatever the object class.
            if (Method != 3) screen = Ex && cls == kObjectClassAlternate ? 1 : 0;

            int edgePixel = 0;
            // In Method 2 a smoothed pixel, or an edge setting of 0, skips classification.
            // edgePixel then stays 0, so neither an edge level nor sharpening follows.
            const bool classify = Method == 1 || Method == 3 || (a_.e != 0 && smoothed == 0);
            if (classify) {
                edgePixel = Ex ? MonoIemClassifyEx(&n_, a_.dither, a_.e, &state, &level)
                               : MonoIemClassify(&n_, a_.dither, a_.e, &state, &level);
            }
            if constexpr (Method == 3) {
                // Method 3 with an object plane splits the pixels: the default class may be
                // sharpened but gets no edge level, other classes may get an edge level but no
                // sharpening. Without a plane every pixel counts as the second kind.
                if (Ex && cls == kObjectClassDefault && state.code != 0 && state.gapMatched == 0 &&
                    !(edgePixel == 1 && MonoIemSkipTest(n_, a_.dither, n_.P(0, 0), state.code))) {
                    TwoSidedSharpen(&level);
                }
                edgeAllowed = !Ex || cls != kObjectClassDefault;
                if (edgeAllowed && a_.e != 0 && edgePixel == 1) edge = EdgeLevel(level, state);
            } else if constexpr (IsMultiLevel(G)) {
                if (a_.e != 0 && edgePixel == 1) edge = EdgeLevel(level, state);
            } else if (edgePixel == 1 && state.gapMatched == 0) {
                const uint8_t* t = a_.dither->iemTable2;
                // The object class selects the gain byte: with e = 1 the default reads byte 40,
                // the alternate class byte 36 and the second class byte 38.
                int gain = t[kSharpenGain + a_.e];
                if (Ex && cls == kObjectClassAlternate) gain = t[kSharpenGainObject1 + a_.e];
                if (Ex && cls == kObjectClassSecond) gain = t[kSharpenGainObject2 + a_.e];
                MonoIemSharpen(n_, a_.dither, gain, &state, &level);
            }
        }
        // Set before screening, so a pixel that ends up without a dot still counts as processed.
        processed_ = 1;
        Screen(x, level, screen, edge, lineA, lineB, parity);
    }

    // Object-free pixels of the method-3 object kernels: darker towards a
    // lighter neighbourhood, lighter towards a darker one.
    void TwoSidedSharpen(uint8_t* level) const {
        // Starts from the centre pixel of the neighbourhood, so whatever level held before is
        // overwritten. With centre 100, mean 140 and gain 3, the step is 40 * 3 >> 2 = 30 and the
        // level 70. With mean 60 the gain is not used: the step is 40 >> 1 = 20 and the level 120.
        const int c = n_.P(0, 0);
        const int d = MonoIemNeighbourMean(n_) - c;
        if (d > 0) {
            const int k = ((d * a_.dither->iemTable2[kSharpenGain + a_.e]) >> 2) & 0xFF;
            *level = static_cast<uint8_t>(std::max(c - k, 0));
        } else {
            *level = static_cast<uint8_t>(std::min(c + (((-d) >> 1) & 0xFF), 255));
        }
    }

    int EdgeLevel(uint8_t level, const MonoIemPixelState& state) const {
        uint8_t u = 0;
        const int found = Ex ? MonoIemEdgeLevelEx(n_, a_.dither, a_.e, level, &state, &u)
                             : MonoIemEdgeLevel(n_, a_.dither, a_.e, level, &state, &u);
        // -1 marks "no edge level", because 0 is itself a valid one.
        return found != 0 ? u : -1;
    }

    // Compares the level with the thresholds and writes the output. An edge value of -1 leaves the
    // screened result alone. Blank pixels of kSame1 and kHalfHeight2 are not written at all, so
    // their bits keep what the band held before.
    void Screen(int32_t x, int level, int screen, int edge, uint8_t* lineA, uint8_t* lineB,
                int parity) {
        const ScreenCursor& A = rowA_[screen];
        const ScreenCursor& B = rowB_[screen];
        bool clear = false;
        if constexpr (G == Geometry::kSame1) {
            clear = level < *A.At(x) && Put<1>(lineA + (x >> 3), x & 7, 0);
        } else if constexpr (G == Geometry::kWide1) {
            // One input pixel fills two 1-bit output pixels, handled as one 2-bit field: x = 5
            // goes to byte 1, field 1, which holds output columns 10 and 11.
            clear = Put<2>(lineA + (x >> 2), x & 3, PairValue(level, A.At(2 * x), A.At(2 * x + 1)));
        } else if constexpr (G == Geometry::kDouble1) {
            uint8_t a = PairValue(level, A.At(2 * x), A.At(2 * x + 1));
            uint8_t b = PairValue(level, B.At(2 * x), B.At(2 * x + 1));
            if (Method == 3 && edge >= 0 && a + b != 0) ReplacePairs(edge, a, b);
            // The bitwise | is deliberate in effect: || would skip the write to lineB whenever the
            // first write returned true.
            clear = Put<2>(lineA + (x >> 2), x & 3, a) | Put<2>(lineB + (x >> 2), x & 3, b);
        } else if constexpr (G == Geometry::kHalfHeight2) {
            if (level < *A.At(x)) {
                // Even input lines clear the upper bit of the field, odd ones the lower. For x = 5
                // the byte is 1 and the bit is 5 on an even line, 4 on an odd one.
                lineA[x >> 2] = static_cast<uint8_t>(lineA[x >> 2] & ~(1 << (7 - 2 * (x & 3) - parity)));
                clear = true;
            }
        } else if constexpr (G == Geometry::kSame2) {
            uint8_t v = TwoBitValue(level, A.At(x));
            // A value already 0 is kept; the edge level only replaces non-zero values.
            if (edge >= 0 && v != 0) v = WithDotLevel<2>(v, edge);
            clear = Put<2>(lineA + (x >> 2), x & 3, v);
        } else if constexpr (G == Geometry::kSame4) {
            uint8_t v = FourBitValue(level, A.At(x));
            if (edge >= 0 && v != 0) v = WithDotLevel<4>(v, edge);
            clear = Put<4>(lineA + (x >> 1), x & 1, v);
        } else {  // kDouble2
            uint8_t v[4] = {TwoBitValue(level, A.At(2 * x)), TwoBitValue(level, A.At(2 * x + 1)),
                            TwoBitValue(level, B.At(2 * x)), TwoBitValue(level, B.At(2 * x + 1))};
            if (Method == 3 && edge >= 0) {
                // The mask depends on the position in the 2x2 block (0 and 1 on line A, 2 and 3 on
                // line B). Being ANDed in, it can only clear bits, never set them.
                for (int k = 0; k < 4; ++k) v[k] &= DoubleDotMask(k, edge);
            }
            // Input pixel x covers output columns 2x and 2x + 1 at four pixels per byte: x = 5
            // goes to byte 2, fields 2 and 3.
            const int field = 2 * (x & 1);
            clear = Put<2>(lineA + (x >> 1), field, v[0]) | Put<2>(lineA + (x >> 1), field + 1, v[1]) |
                    Put<2>(lineB + (x >> 1), field, v[2]) | Put<2>(lineB + (x >> 1), field + 1, v[3]);
        }
        if (clear) cleared_ = 1;
    }

    // References, not copies: the arguments and both bands must outlive the kernel, which holds
    // for the call in RunKernel.
    const KernelArgs& a_;
    const BandDescriptor& in_;
    BandDescriptor& out_;
    ScreenCursor rowA_[2];
    ScreenCursor rowB_[2];
    EdgeWindowStorage ownStorage_;  // used only without the service's storage
    BorderedLineWindow window_;
    BorderedLineWindow objectWindow_;
    // Its line pointers are set once per line and its x once per pixel, so both must be current
    // before an edge step runs.
    MonoIemNeighbourhood n_;
    int32_t cleared_ = 0;
    int32_t processed_ = 0;
};

template <Geometry G, bool Ex, int Method, ObjectClassRule ScreenClass = &ScreenObjectClass>
int32_t RunKernel(const KernelArgs& a) {
    // A fresh kernel per call, so cursors and result flags start anew.
    return MonoKernel<G, Ex, Method, ScreenClass>(a).Run();
}

// The mode dispatcher of one geometry: the kernel by the method alone.
template <Geometry G, bool Ex>
int32_t Dispatch(const KernelArgs& a) {
    const int32_t method = a.settings->iemMethod;
    if constexpr (G == Geometry::kDouble2) {
        // 2-bit doubled output has only the method-3 edge kernels; every
        // other method runs the screening kernel that both families share.
        return method == kIemMethod3 ? RunKernel<G, Ex, 3>(a) : RunKernel<G, false, 0>(a);
    } else {
        switch (method) {
            case kIemMethod1: return RunKernel<G, Ex, 1>(a);
            case kIemMethod2: return RunKernel<G, Ex, 2>(a);
            case kIemMethod3:
                // Only doubled output has Method 3 kernels; the other geometries fall through to
                // plain screening.
                if constexpr (IsDoubled(G)) return RunKernel<G, Ex, 3>(a);
                [[fallthrough]];
            default:
                return RunKernel<G, Ex, 0>(a);
        }
    }
}

// The return value means something only if known is true; the kSame1 at the end merely fills the
// slot.
Geometry GeometryOf(int32_t format, HalftoneScale scale, bool& known) {
    known = true;
    switch (format) {
        case kBlack1:
            if (scale == HalftoneScale::kSame) return Geometry::kSame1;
            if (scale == HalftoneScale::kWide) return Geometry::kWide1;
            if (scale == HalftoneScale::kDouble) return Geometry::kDouble1;
            break;
        case kBlack2:
            if (scale == HalftoneScale::kHalfHeight) return Geometry::kHalfHeight2;
            if (scale == HalftoneScale::kSame) return Geometry::kSame2;
            if (scale == HalftoneScale::kDouble) return Geometry::kDouble2;
            break;
        case kBlack4:
            // Taken for any scale, so the caller has to reject kNone itself.
            return Geometry::kSame4;
        default:
            break;
    }
    known = false;
    return Geometry::kSame1;
}

// The screen holds the thresholds the geometry reads, for `columns` output
// columns, inside its buffer.
bool ScreenUsable(const ScreenSet& s, int index, Geometry g, int32_t columns) {
    const PreparedScreen* screen = s.screens[index];
    // The null test must come first, and the level count before the range check. Columns are
    // output columns, twice the input pixels for two-wide geometries.
    return screen != nullptr && screen->levels >= NeededLevels(g) &&
           ScreenReadsStayInside(*screen, s.columns[index], columns);
}

// The GRAY8PO8 screening kernels: the object byte read whole, no edge
// steps; 2-bit doubled output has no case.
int32_t ScreenByObjectByte(Geometry g, const KernelArgs& a) {
    constexpr ObjectClassRule kRule = &WholeByteObjectClass;
    switch (g) {
        case Geometry::kSame1: return RunKernel<Geometry::kSame1, true, 0, kRule>(a);
        case Geometry::kWide1: return RunKernel<Geometry::kWide1, true, 0, kRule>(a);
        case Geometry::kDouble1: return RunKernel<Geometry::kDouble1, true, 0, kRule>(a);
        case Geometry::kHalfHeight2: return RunKernel<Geometry::kHalfHeight2, true, 0, kRule>(a);
        case Geometry::kSame2: return RunKernel<Geometry::kSame2, true, 0, kRule>(a);
        case Geometry::kSame4: return RunKernel<Geometry::kSame4, true, 0, kRule>(a);
        case Geometry::kDouble2: break;
    }
    return 0;
}

enum class MonoFamily { kNo, kEx, kScreen };

template <MonoFamily F>
int32_t HalftoneMono(BandDescriptor* out, const BandDescriptor* in, const CIEMService* dither,
                     const HalftoneSettings* settings, const ScreenSet* screens) {
    constexpr bool Ex = F != MonoFamily::kNo;
    // All later checks dereference these four. The dither object is tested further down because
    // plain screening works without it.
    if (out == nullptr || in == nullptr || settings == nullptr || screens == nullptr) return 0;
    // Zero widths or lines have no size ratio.
    const HalftoneScale scale = DecideHalftoneScale(*out, *in);
    bool known = false;
    const Geometry g = GeometryOf(out->format, scale, known);
    if (scale == HalftoneScale::kNone || !known) return 0;
    if (!BandHoldsItsLinesAndContext(*in) || !BandHoldsItsLinesAndContext(*out)) return 0;
    // Must match the clipping in Run, or the screen check would cover other columns than the
    // kernel reads. Input 100 and output 199 wide give 2 * 99 = 198.
    const int32_t columns = IsTwoWide(g) ? 2 * std::min(in->width, out->width / 2) : std::min(in->width, out->width);
    if (!ScreenUsable(*screens, 0, g, columns)) return 0;
    if (Ex && (!ScreenUsable(*screens, 1, g, columns) ||
               !ObjectPlaneInsideBand(*in, screens->objectPlane, in->contextAbove, in->contextBelow))) {
        return 0;
    }
    if constexpr (F == MonoFamily::kScreen) {
        return ScreenByObjectByte(g, KernelArgs{out, in, nullptr, settings, screens, 0});
    }
    // The edge steps read their tables through the dither object.
    if (settings->iemMethod >= kIemMethod1 && settings->iemMethod <= kIemMethod3 && dither == nullptr) {
        return 0;
    }
    const int e = IemTableEdgeLevel(settings->edgeEnhance);
    const KernelArgs args{out, in, dither, settings, screens, e};
    switch (g) {
        case Geometry::kSame1: return Dispatch<Geometry::kSame1, Ex>(args);
        case Geometry::kWide1: return Dispatch<Geometry::kWide1, Ex>(args);
        case Geometry::kDouble1: return Dispatch<Geometry::kDouble1, Ex>(args);
        case Geometry::kHalfHeight2: return Dispatch<Geometry::kHalfHeight2, Ex>(args);
        case Geometry::kSame2: return Dispatch<Geometry::kSame2, Ex>(args);
        case Geometry::kDouble2: return Dispatch<Geometry::kDouble2, Ex>(args);
        case Geometry::kSame4: return Dispatch<Geometry::kSame4, Ex>(args);
    }
    return 0;
}

}  // namespace

int32_t HalftoneMonoNo(BandDescriptor* out, const BandDescriptor* in, const CIEMService* dither,
                       const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneMono<MonoFamily::kNo>(out, in, dither, settings, screens);
}

int32_t HalftoneMonoEx(BandDescriptor* out, const BandDescriptor* in, const CIEMService* dither,
                       const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneMono<MonoFamily::kEx>(out, in, dither, settings, screens);
}

// The dither argument is ignored, and so is the edge method in the settings: this family always
// runs Method 0.
int32_t HalftoneMonoScreen(BandDescriptor* out, const BandDescriptor* in, const CIEMService*,
                           const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneMono<MonoFamily::kScreen>(out, in, nullptr, settings, screens);
}

}  // namespace tvra
