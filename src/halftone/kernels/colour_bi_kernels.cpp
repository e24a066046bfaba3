// Scalar bi-level colour kernels: chunky CMYK bands, with object plane
// (HalftoneColorBiEx) or without (HalftoneColorBiNo), to KCMY1X4, screened
// with the default and alternate screens of the four colorants, with edge
// enhancement methods 1 to 3 and trapping. One kernel body, instantiated per
// family, size ratio, method and the options it would otherwise test per
// pixel; the correction and darkening steps of the trapping level are chosen
// once per band.
#include <algorithm>
#include <bit>
#include <cstring>

#include "halftone/setup/bordered_view.h"
#include "halftone/edge/colour_iem_records.h"
#include "halftone/edge/colour_iem_steps.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/colour_iem_trap_workers.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftone_scale.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/kernels/object_classes.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

enum class Method { kScreen, kIem1, kIem2, kIem3 };

// The options a kernel would otherwise test per pixel, fixed per
// instantiation at entry. Method 2 alone reads the last three: edgeWork when
// trapping, edge level or pattern option is non-zero; everyLine (lines
// without tag too) when the pattern option is non-zero; optimise when it is 1.
struct EdgeOptions {
    bool remap = false;
    bool edgeWork = false;
    bool everyLine = false;
    bool optimise = false;
};

// The correction of an edge pixel after its pattern codes, by trapping
// level, and the darkening after it, each chosen once per band.
using CorrectionStep = void (*)(const IemNeighbourhood& n, const ColourIemTables& tables, int trapping,
                                int e, IemPixelState& s);
using DarkenStep = void (*)(const IemNeighbourhood& n, const ColourIemTables& tables, int e,
                            IemPixelState& s, uint8_t objectClass);

void NoCorrection(const IemNeighbourhood&, const ColourIemTables&, int, int, IemPixelState&) {}

template <bool kObject>
void CorrectWithoutTrapping(const IemNeighbourhood& n, const ColourIemTables& tables, int, int e,
                            IemPixelState& s) {
    ColorIemCorrectPixel<kObject>(n, tables, e, s);
}

template <bool kObject, IemTrapWorker kWorker>
void Trap(const IemNeighbourhood& n, const ColourIemTables& tables, int trapping, int e,
          IemPixelState& s) {
    ColorIemTrapPixel<kObject, kWorker>(n, tables, trapping, e, s);
}

void NoDarkening(const IemNeighbourhood&, const ColourIemTables&, int, IemPixelState&, uint8_t) {}

void Darken(const IemNeighbourhood& n, const ColourIemTables& tables, int e, IemPixelState& s,
            uint8_t objectClass) {
    ColorIemDarkenPixel(n, tables, e, s, objectClass);
}

// The screen of one screen index as the kernels address it.
struct KernelScreen {
    const uint8_t* thresholds = nullptr;
    const uint16_t* columns = nullptr;
    int64_t rowStride = 0;
    int64_t period = 0;  // cell height x row stride
    int64_t rowA = 0;    // offset of the row of the line in work
    int64_t rowB = 0;    // Double: the row of the second output line
};

// A checked call: the bands' geometry, the screens and the settings.
struct ColourBiCall {
    const uint8_t* input = nullptr;  // line 0 of the input band
    int64_t inputStride = 0;
    int32_t inputWidth = 0;
    int32_t lines = 0;
    int32_t firstLine = 0;  // first readable line (context above), <= 0
    int32_t lastLine = 0;   // last readable line (context below)
    const uint8_t* objects = nullptr;  // object plane line 0, or null
    const uint8_t* tags = nullptr;
    int32_t count = 0;  // input pixels per line
    uint8_t* planes[4] = {};  // output planes K, C, M, Y
    int64_t outputStride = 0;
    KernelScreen screens[kScreenCount];
    ColourIemTables tables;
    EdgeWindowStorage* windows = nullptr;  // the service's, or null
    int32_t trapping = 0;
    int32_t edge = 0;
    CorrectionStep correct = &NoCorrection;
    DarkenStep darken = &NoDarkening;  // method 2
};

// The output plane of a chunky colorant.
constexpr int PlaneOf(int p) { return (p + 1) & 3; }

// The threshold rows of one screen for the line in work.
struct LineScreen {
    const uint8_t* rowA = nullptr;
    const uint8_t* rowB = nullptr;
    const uint16_t* columns = nullptr;
};

inline LineScreen RowsOf(const KernelScreen& s) {
    if (s.thresholds == nullptr) return {};
    return {s.thresholds + s.rowA, s.thresholds + s.rowB, s.columns};
}

// Screen rows and the bit writes of one size ratio.
template <HalftoneScale kScale>
struct Geometry {
    static constexpr bool kPairs = kScale != HalftoneScale::kSame;
    static constexpr bool kTwoLines = kScale == HalftoneScale::kDouble;
    static constexpr int64_t kRowsPerLine = kTwoLines ? 2 : 1;

    // Clears the bits of colorant p of pixel x whose thresholds lie above
    // the level; line pointers are the output lines of the pixel's input line.
    static void Screen(uint8_t* const* lineA, uint8_t* const* lineB, const LineScreen& s, int p,
                       int32_t x, uint8_t level) {
        uint8_t* a = lineA[PlaneOf(p)];
        if constexpr (!kPairs) {
            // Without a branch: the level against a screen is close to random.
            const unsigned dot = level < s.rowA[s.columns[x]] ? 1u : 0u;
            a[x >> 3] &= static_cast<uint8_t>(~((dot << 7) >> (x & 7)));
        } else {
            WritePair(a, x, Pair(s.rowA, s.columns, x, level));
            if constexpr (kTwoLines) WritePair(lineB[PlaneOf(p)], x, Pair(s.rowB, s.columns, x, level));
        }
    }
    // Two bits, column 2x in bit 1 and 2x + 1 in bit 0, 1 = no colorant.
    // The second threshold is read through the column index of column
    // 2x + 1: the same threshold as the byte after the first in a prepared
    // row (which repeats the cell past its width), and inside the row also
    // where the row does not repeat the cell.
    static unsigned Pair(const uint8_t* row, const uint16_t* columns, int32_t x, uint8_t level) {
        return (level >= row[columns[2 * x]] ? 2u : 0u) | (level >= row[columns[2 * x + 1]] ? 1u : 0u);
    }
    static void WritePair(uint8_t* line, int32_t x, unsigned pair) {
        line[x >> 2] &= static_cast<uint8_t>(~((~pair & 3u) << (6 - 2 * (x & 3))));
    }
};

bool AllWhite(const uint8_t* pixel) {
    uint32_t v;
    std::memcpy(&v, pixel, 4);
    return v == 0xFFFFFFFFu;
}

uint32_t Masked(const uint8_t* pixel, uint32_t mask) {
    uint32_t v;
    std::memcpy(&v, pixel, 4);
    return v & mask;
}

// Flat: the four neighbours at distance 1 agree with the pixel in the
// masked bits, and those at distance 2 as well or its K is above the limit.
bool IsFlat(const IemNeighbourhood& n, uint8_t mask8, int blackLimit) {
    const uint32_t mask = 0x01010101u * mask8;
    const uint32_t own = Masked(n.Pixel(0, 0), mask);
    for (int d = 1; d <= 2; ++d) {
        const bool alike = Masked(n.Pixel(-d, 0), mask) == own && Masked(n.Pixel(d, 0), mask) == own &&
                           Masked(n.Pixel(0, -d), mask) == own && Masked(n.Pixel(0, d), mask) == own;
        if (!alike) return d == 2 && n.Level(0, 0, kK) > blackLimit;
    }
    return true;
}

// The guard of the colour remap: at least two of C, M, Y below their limits.
bool RemapWanted(const ColourIemTables& tables, const IemPixelState& s, uint8_t objectCode) {
    const int below = (s.centre[kC] < tables.t4[kT4RemapGuard + kC]) +
                      (s.centre[kM] < tables.t4[kT4RemapGuard + kM]) +
                      (s.centre[kY] < tables.t4[kT4RemapGuard + kY]);
    return below >= 2 && objectCode != kObjectCodeOptional && objectCode != kObjectCodeSecondNeighbour;
}

// Method 3 after the correction: pixels of the default class move towards
// their neighbour mean both ways (lightened by half the difference); the
// other classes, and every pixel without object plane, darken yellow alone.
template <bool kObject>
void Method3Darken(const IemNeighbourhood& n, const ColourIemTables& tables, int edge,
                   uint8_t objectClass, IemPixelState& s) {
    if (kObject && objectClass == kObjectClassDefault) {
        for (int p = 0; p < 4; ++p) {
            if (s.flags[p] != 0 || s.marks[p] != 0) continue;
            const int c = s.centre[p];
            const int d = IemNeighbourMean(n, p) - c;
            if (d > 0) {
                const int f = tables.t1[kT1DarkenOther + edge + 2 * p];
                s.out[p] = static_cast<uint8_t>(std::max(0, c - ((f * d) >> 2)));
            } else {
                s.out[p] = static_cast<uint8_t>(std::min(255, c + ((2 * -d) >> 2)));
            }
        }
        return;
    }
    if (s.flags[kY] != 0 || s.marks[kY] != 0) return;
    const int c = s.centre[kY];
    const int d = IemNeighbourMean(n, kY) - c;
    if (d > 0) s.out[kY] = static_cast<uint8_t>(std::max(0, c - ((tables.t1[kT1YellowChoice0] * d) >> 2)));
}

// Method 3 screening: two 2-bit pairs per colorant (A for output line 2y,
// B for 2y + 1) from the default screens; at edge pixels of the special
// classes (every edge pixel without object plane) the dot levels of C, M
// and K replace blocks that would come out lighter.
template <bool kObject>
void Method3Screen(uint8_t* const* lineA, uint8_t* const* lineB, const LineScreen* screens,
                   const IemNeighbourhood& n, const ColourIemTables& tables, int edge,
                   uint8_t objectClass, uint8_t objectCode, bool edgePixel, const IemPixelState& s,
                   int32_t x) {
    using G = Geometry<HalftoneScale::kDouble>;
    unsigned a[4];
    unsigned b[4];
    for (int p = 0; p < 4; ++p) {
        const LineScreen& screen = screens[2 * PlaneOf(p)];
        a[p] = G::Pair(screen.rowA, screen.columns, x, s.out[p]);
        b[p] = G::Pair(screen.rowB, screen.columns, x, s.out[p]);
    }
    if (edgePixel && (!kObject || objectClass != kObjectClassDefault)) {
        uint8_t levels[3];
        const int set = ColorIem3DotLevels<kObject>(n, s, tables, objectCode, edge, levels);
        static constexpr int kDotColorants[3] = {kC, kM, kK};
        for (int q = 0; q < 3; ++q) {
            if ((set >> q & 1) == 0) continue;
            const int p = kDotColorants[q];
            const int white = std::popcount(a[p]) + std::popcount(b[p]);
            const int level = levels[q];
            if (level >= 51 * white) continue;
            if (level < 51) {
                a[p] = 0, b[p] = 0;
            } else if (level < 102) {
                a[p] = 1, b[p] = 0;
            } else if (level < 153) {
                a[p] = 1, b[p] = 2;
            } else {
                a[p] = 1, b[p] = 3;
            }
        }
    }
    for (int p = 0; p < 4; ++p) {
        G::WritePair(lineA[PlaneOf(p)], x, a[p]);
        G::WritePair(lineB[PlaneOf(p)], x, b[p]);
    }
}

template <bool kObject, HalftoneScale kScale, Method kMethod, EdgeOptions kOptions>
int32_t ColorBiKernel(const ColourBiCall& call) {
    using G = Geometry<kScale>;
    constexpr bool kEdge = kMethod != Method::kScreen;
    // Working copies of the screens: their rows advance per line.
    KernelScreen screens[kScreenCount];
    std::copy(std::begin(call.screens), std::end(call.screens), screens);
    const ColourIemTables& tables = call.tables;
    const int blackLimit = kEdge ? tables.t1[kT1BlackThreshold + call.trapping] : 0;

    EdgeWindowStorage ownStorage;  // used only without the service's storage
    BorderedLineWindow window;
    BorderedLineWindow objectWindow;
    IemNeighbourhood n;
    if constexpr (kEdge) {
        EdgeWindowStorage& storage = WindowStorageOr(call.windows, ownStorage);
        if (!window.Init(call.input, call.inputStride, call.inputWidth, 4, call.firstLine,
                         call.lastLine, kIemReach, storage.band)) {
            return 0;
        }
        if constexpr (kObject) {
            if (!objectWindow.Init(call.objects, call.inputWidth, call.inputWidth, 1, call.firstLine,
                                   call.lastLine, kIemReach, storage.objects)) {
                return 0;
            }
        }
    }

    int32_t result = 0;
    for (int32_t y = 0; y < call.lines; ++y) {
        const bool tagged = call.tags == nullptr || call.tags[y] != 0;
        const bool processed = kMethod == Method::kIem2 ? tagged || kOptions.everyLine : tagged;
        if (processed) {
            LineScreen rows[kScreenCount];
            for (int i = 0; i < kScreenCount; ++i) rows[i] = RowsOf(screens[i]);
            uint8_t* lineA[4];
            uint8_t* lineB[4];
            for (int c = 0; c < 4; ++c) {
                lineA[c] = call.planes[c] + int64_t{y} * G::kRowsPerLine * call.outputStride;
                lineB[c] = lineA[c] + call.outputStride;
            }
            const uint8_t* in = call.input + int64_t{y} * call.inputStride;
            const uint8_t* objects = kObject ? call.objects + int64_t{y} * call.inputWidth : nullptr;
            if constexpr (kEdge) {
                window.CentreOn(y, n.lines.data());
                if constexpr (kObject) objectWindow.CentreOn(y, n.objectLines.data());
            }
            for (int32_t x = 0; x < call.count; ++x) {
                const uint8_t* pixel = in + 4 * x;
                if constexpr (kMethod == Method::kScreen) {
                    int alternate = 0;
                    if constexpr (kObject) {
                        const uint8_t k = ScreenObjectClass(objects[x]);
                        if (k == kObjectClassBlank) continue;
                        alternate = k;
                    } else {
                        if (AllWhite(pixel)) continue;
                    }
                    for (int p = 0; p < 4; ++p) {
                        G::Screen(lineA, lineB, rows[2 * PlaneOf(p) + alternate], p, x, pixel[p]);
                    }
                    result = 1;
                    continue;
                } else {
                    const uint8_t objectByte = kObject ? objects[x] : 0;
                    const uint8_t objectClass = kObject ? IemObjectClass(objectByte) : 0;
                    const uint8_t objectCode = kObject ? ObjectCode(objectByte) : kPlainObjectCode;
                    const bool white = AllWhite(pixel);
                    if (kMethod != Method::kIem2 && white) continue;
                    if (kMethod == Method::kIem2 && kObject && objectClass == kObjectClassBlank) continue;
                    n.x = x;
                    n.byteOffset = 4 * x;
                    IemPixelState s;
                    std::memset(&s, 0, sizeof s);
                    std::memcpy(s.centre, pixel, 4);
                    std::memcpy(s.out, pixel, 4);
                    if (kObject && objectClass == kObjectClassAlternate) {
                        std::memset(s.screen, 1, sizeof s.screen);
                    }
                    bool screened = true;
                    if constexpr (kMethod == Method::kIem1 || kMethod == Method::kIem3) {
                        const bool flat = IsFlat(n, 0xF0, blackLimit);
                        if (flat) {
                            if (kOptions.remap && RemapWanted(tables, s, objectCode)) {
                                ColorRemapPixel<kObject>(n, tables, s, objectCode);
                            }
                        } else {
                            ColorIemPatternCodes(n, tables, s);
                            call.correct(n, tables, call.trapping, call.edge, s);
                            if constexpr (kMethod == Method::kIem1) {
                                DarkenTowardsNeighbourMean(n, tables, call.edge, s, objectClass);
                            } else {
                                Method3Darken<kObject>(n, tables, call.edge, objectClass, s);
                            }
                        }
                        if constexpr (kMethod == Method::kIem3) {
                            Method3Screen<kObject>(lineA, lineB, rows, n, tables, call.edge, objectClass,
                                          objectCode, !flat, s, x);
                            result = 1;
                            continue;
                        }
                    } else {
                        // Method 2.
                        if (kOptions.edgeWork && !(white && !kObject)) {
                            ColorIemPatternCodes(n, tables, s);
                            call.correct(n, tables, call.trapping, call.edge, s);
                            call.darken(n, tables, call.edge, s, objectClass);
                        }
                        bool replaced = false;
                        if (kOptions.optimise && objectClass != kObjectClassAlternate) {
                            uint8_t found[4] = {0, 0, 0, 0};
                            uint8_t values[4];
                            ColorIemPatternOptimise(n, tables, found, values);
                            for (int p = 0; p < 4; ++p) {
                                if (found[p] != 0) {
                                    s.out[p] = values[p];
                                    replaced = true;
                                }
                            }
                        }
                        if (kOptions.remap && IsFlat(n, kOptions.optimise ? 0xF8 : 0xF0, blackLimit) &&
                            RemapWanted(tables, s, objectCode)) {
                            ColorRemapPixel<kObject>(n, tables, s, objectCode);
                        }
                        if (!kObject && white) screened = !kOptions.edgeWork || replaced;
                    }
                    if (!screened) continue;
                    // C and M by their screen bytes, Y and K by the class.
                    const int alternate = objectClass == kObjectClassAlternate ? 1 : 0;
                    const int choice[4] = {s.screen[kC], s.screen[kM], alternate, alternate};
                    for (int p = 0; p < 4; ++p) {
                        const int index = 2 * PlaneOf(p) + (kObject ? choice[p] : 0);
                        G::Screen(lineA, lineB, rows[index], p, x, s.out[p]);
                    }
                    result = 1;
                }
            }
        }
        for (KernelScreen& screen : screens) {
            if (screen.thresholds == nullptr) continue;
            screen.rowA = (screen.rowA + G::kRowsPerLine * screen.rowStride) % screen.period;
            screen.rowB = (screen.rowB + G::kRowsPerLine * screen.rowStride) % screen.period;
        }
    }
    return result;
}


using ColorBiKernelFn = int32_t (*)(const ColourBiCall&);
using S = HalftoneScale;
using M = Method;
using W = IemTrapWorker;

template <bool kObject, S kScale, M kMethod, bool kRemap>
ColorBiKernelFn WithRemap(int32_t pattern, bool edgeWork) {
    // {remap, edgeWork, everyLine, optimise}
    constexpr EdgeOptions kPlain{kRemap, true, false, false};
    if constexpr (kMethod == M::kIem2) {
        constexpr EdgeOptions kIdle{kRemap, false, false, false};
        constexpr EdgeOptions kEveryLine{kRemap, true, true, false};
        constexpr EdgeOptions kOptimise{kRemap, true, true, true};
        if (!edgeWork) return &ColorBiKernel<kObject, kScale, kMethod, kIdle>;
        if (pattern == 1) return &ColorBiKernel<kObject, kScale, kMethod, kOptimise>;
        if (pattern != 0) return &ColorBiKernel<kObject, kScale, kMethod, kEveryLine>;
    }
    return &ColorBiKernel<kObject, kScale, kMethod, kPlain>;
}

// The kernel of one method for the options of the call, with the call's
// correction and darkening steps set for them.
template <bool kObject, S kScale, M kMethod>
ColorBiKernelFn Choose(ColourBiCall& call, int32_t pattern, int32_t remap) {
    if constexpr (kMethod == M::kScreen) {
        return &ColorBiKernel<kObject, kScale, kMethod, EdgeOptions{}>;
    } else {
        const int32_t t = call.trapping;
        const bool e = call.edge != 0;
        if constexpr (kMethod == M::kIem1) {
            call.correct = t != 0 ? &Trap<kObject, W::kTrap> : &CorrectWithoutTrapping<kObject>;
        } else if constexpr (kMethod == M::kIem3) {
            call.correct = t != 0 ? &Trap<kObject, W::kDouble> : &CorrectWithoutTrapping<kObject>;
        } else {
            // Trapping 1 corrects as 0 does.
            call.correct = t == 2 ? &Trap<kObject, W::kTrap>
                         : t == 3 ? &Trap<kObject, W::kMax>
                         : e      ? &CorrectWithoutTrapping<kObject>
                                  : &NoCorrection;
            call.darken = e ? &Darken : &NoDarkening;
        }
        const bool edgeWork = t != 0 || e || pattern != 0;
        return remap == 1 ? WithRemap<kObject, kScale, kMethod, true>(pattern, edgeWork)
                          : WithRemap<kObject, kScale, kMethod, false>(pattern, edgeWork);
    }
}

using KernelChoice = ColorBiKernelFn (*)(ColourBiCall& call, int32_t pattern, int32_t remap);

// The kernels of both families, each instantiated per option set.
constexpr KernelChoice ColorBiExSameScreen = &Choose<true, S::kSame, M::kScreen>;
constexpr KernelChoice ColorBiExSameIem1 = &Choose<true, S::kSame, M::kIem1>;
constexpr KernelChoice ColorBiExSameIem2 = &Choose<true, S::kSame, M::kIem2>;
constexpr KernelChoice ColorBiExWideScreen = &Choose<true, S::kWide, M::kScreen>;
constexpr KernelChoice ColorBiExWideIem1 = &Choose<true, S::kWide, M::kIem1>;
constexpr KernelChoice ColorBiExWideIem2 = &Choose<true, S::kWide, M::kIem2>;
constexpr KernelChoice ColorBiExDoubleScreen = &Choose<true, S::kDouble, M::kScreen>;
constexpr KernelChoice ColorBiExDoubleIem1 = &Choose<true, S::kDouble, M::kIem1>;
constexpr KernelChoice ColorBiExDoubleIem2 = &Choose<true, S::kDouble, M::kIem2>;
constexpr KernelChoice ColorBiExDoubleIem3 = &Choose<true, S::kDouble, M::kIem3>;
constexpr KernelChoice ColorBiNoSameScreen = &Choose<false, S::kSame, M::kScreen>;
constexpr KernelChoice ColorBiNoSameIem1 = &Choose<false, S::kSame, M::kIem1>;
constexpr KernelChoice ColorBiNoSameIem2 = &Choose<false, S::kSame, M::kIem2>;
constexpr KernelChoice ColorBiNoWideScreen = &Choose<false, S::kWide, M::kScreen>;
constexpr KernelChoice ColorBiNoWideIem1 = &Choose<false, S::kWide, M::kIem1>;
constexpr KernelChoice ColorBiNoWideIem2 = &Choose<false, S::kWide, M::kIem2>;
constexpr KernelChoice ColorBiNoDoubleScreen = &Choose<false, S::kDouble, M::kScreen>;
constexpr KernelChoice ColorBiNoDoubleIem1 = &Choose<false, S::kDouble, M::kIem1>;
constexpr KernelChoice ColorBiNoDoubleIem2 = &Choose<false, S::kDouble, M::kIem2>;
constexpr KernelChoice ColorBiNoDoubleIem3 = &Choose<false, S::kDouble, M::kIem3>;

// The mode dispatchers: the kernel of each method after the gate; method 3
// only where the scale has one.
struct ModeKernels {
    KernelChoice screen;
    KernelChoice iem1;
    KernelChoice iem2;
    KernelChoice iem3;

    KernelChoice For(int32_t method) const {
        switch (method) {
            case 1: return iem1;
            case 2: return iem2;
            case 3: return iem3 != nullptr ? iem3 : screen;
            default: return screen;
        }
    }
};

constexpr ModeKernels HalftoneColorBiExSame{ColorBiExSameScreen, ColorBiExSameIem1, ColorBiExSameIem2,
                                            nullptr};
constexpr ModeKernels HalftoneColorBiExWide{ColorBiExWideScreen, ColorBiExWideIem1, ColorBiExWideIem2,
                                            nullptr};
constexpr ModeKernels HalftoneColorBiExDouble{ColorBiExDoubleScreen, ColorBiExDoubleIem1,
                                              ColorBiExDoubleIem2, ColorBiExDoubleIem3};
constexpr ModeKernels HalftoneColorBiNoSame{ColorBiNoSameScreen, ColorBiNoSameIem1, ColorBiNoSameIem2,
                                            nullptr};
constexpr ModeKernels HalftoneColorBiNoWide{ColorBiNoWideScreen, ColorBiNoWideIem1, ColorBiNoWideIem2,
                                            nullptr};
constexpr ModeKernels HalftoneColorBiNoDouble{ColorBiNoDoubleScreen, ColorBiNoDoubleIem1,
                                              ColorBiNoDoubleIem2, ColorBiNoDoubleIem3};

// Checks one screen for the reads of the kernel: 1-bit thresholds, every
// row inside the buffer, and a column index that stays inside the cell.
bool PrepareScreen(const PreparedScreen* screen, const uint16_t* columns, int32_t columnCount,
                   int64_t firstRow, KernelScreen* out) {
    if (screen == nullptr || columns == nullptr || !screen->HasThresholds() || screen->levels != 1 ||
        screen->cellWidth <= 0 || screen->cellHeight <= 0) {
        return false;
    }
    const int64_t rowBytes = screen->cellWidth;
    if (screen->rowStride < rowBytes) return false;
    const int64_t period = int64_t{screen->rowStride} * screen->cellHeight;
    if (int64_t{screen->rowStride} * (screen->cellHeight - 1) + rowBytes > static_cast<int64_t>(screen->size)) {
        return false;
    }
    for (int32_t i = 0; i < columnCount; ++i) {
        if (columns[i] >= screen->cellWidth) return false;
    }
    auto rowOffset = [&](int64_t row) {
        const int64_t r = ((row % screen->cellHeight) + screen->cellHeight) % screen->cellHeight;
        return r * screen->rowStride;
    };
    out->thresholds = screen->thresholds.get();
    out->columns = columns;
    out->rowStride = screen->rowStride;
    out->period = period;
    out->rowA = rowOffset(firstRow);
    out->rowB = rowOffset(firstRow + 1);
    return true;
}

bool ValidEdgeSettings(const HalftoneSettings& settings) {
    const int32_t e = settings.edgeEnhance;
    return settings.trapping >= 0 && settings.trapping <= 3 && (e == 0 || e == 1 || e == 2 || e == 127);
}

template <bool kObject>
int32_t HalftoneColorBi(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                        const HalftoneSettings* settings, const ScreenSet* screens) {
    if (input == nullptr || output == nullptr || settings == nullptr || screens == nullptr) return 0;
    const HalftoneScale scale = DecideHalftoneScale(*output, *input);
    const ModeKernels* modes = nullptr;
    switch (scale) {
        case S::kSame: modes = kObject ? &HalftoneColorBiExSame : &HalftoneColorBiNoSame; break;
        case S::kWide: modes = kObject ? &HalftoneColorBiExWide : &HalftoneColorBiNoWide; break;
        case S::kDouble: modes = kObject ? &HalftoneColorBiExDouble : &HalftoneColorBiNoDouble; break;
        default: return 0;
    }
    if (output->format != kKcmy1x4) return 0;

    ColourBiCall call;
    // The bands: the input's context lines lie outside its lines where the
    // slot trimmed them (the output carries none on that side).
    const int64_t inStride = input->bytesPerLine;
    const int64_t width = input->width;
    if (input->data == nullptr || inStride < 4 * width || output->data == nullptr) return 0;
    const int32_t above = input->contextAbove > 0 && output->contextAbove == 0 ? input->contextAbove : 0;
    const int32_t below = input->contextBelow > 0 && output->contextBelow == 0 ? input->contextBelow : 0;
    const int64_t readable = int64_t{above} + input->lines + below;
    const uintptr_t start = reinterpret_cast<uintptr_t>(input->data) - static_cast<uintptr_t>(above * inStride);
    const uintptr_t end = start + static_cast<uintptr_t>(input->bufferSize);
    if (input->bufferSize < 0 || readable * inStride > input->bufferSize) return 0;
    if constexpr (kObject) {
        const uintptr_t objects = reinterpret_cast<uintptr_t>(screens->objectPlane);
        if (screens->objectPlane == nullptr || objects - static_cast<uintptr_t>(above * width) < start ||
            objects < static_cast<uintptr_t>(above * width) ||
            objects + static_cast<uintptr_t>((input->lines + below) * width) > end) {
            return 0;
        }
        call.objects = screens->objectPlane;
    }
    const int64_t outStride = output->bytesPerLine;
    if (outStride * 8 < output->width || 4 * int64_t{output->lines} * outStride > output->bufferSize) return 0;

    call.input = input->data;
    call.inputStride = inStride;
    call.inputWidth = input->width;
    call.lines = input->lines;
    call.firstLine = -above;
    call.lastLine = input->lines - 1 + below;
    call.tags = input->lineTags;
    call.count = std::min(input->width, output->width);
    call.outputStride = outStride;
    for (int c = 0; c < 4; ++c) call.planes[c] = output->data + c * int64_t{output->lines} * outStride;

    const bool pairs = scale != S::kSame;
    const int32_t columnCount = pairs ? 2 * call.count : call.count;
    const int64_t rowsPerLine = scale == S::kDouble ? 2 : 1;
    for (int i = 0; i < kScreenCount; ++i) {
        const bool used = kObject || i % 2 == 0;
        if (used && !PrepareScreen(screens->screens[i], screens->columns[i], columnCount,
                                   rowsPerLine * settings->firstLine, &call.screens[i])) {
            return 0;
        }
    }

    int32_t method = IemGate(settings->iemMethod, settings->edgeEnhance, settings->patternOpt, *output);
    call.trapping = settings->trapping;
    call.edge = settings->edgeEnhance;
    int32_t remap = settings->remapEnable;
    const auto* side = static_cast<const BandSideRecord*>(output->side);
    if (side != nullptr && side->bandClass == 2) {
        call.trapping = 0;
        remap = 0;
    }
    const KernelChoice choice = modes->For(method);
    const ColorBiKernelFn kernel = choice(call, settings->patternOpt, remap);
    if (choice != modes->screen) {
        // The edge steps index their tables by these settings.
        if (dither == nullptr || dither->iemTable1 == nullptr || dither->iemTable3 == nullptr ||
            dither->iemTable4 == nullptr || !ValidEdgeSettings(*settings)) {
            return 0;
        }
        call.tables = {dither->iemTable1, dither->iemTable3, dither->iemTable4};
        call.windows = dither->windowStorage;
    }
    return kernel(call);
}

}  // namespace

int32_t HalftoneColorBiEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                          const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColorBi<true>(output, input, dither, settings, screens);
}

int32_t HalftoneColorBiNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                          const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColorBi<false>(output, input, dither, settings, screens);
}

}  // namespace tvra
