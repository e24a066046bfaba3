// Scalar colour kernels: chunky CMYK bands, with object plane
// (HalftoneColorBiEx) or without (HalftoneColorBiNo), to KCMY1X4, screened
// with the default and alternate screens of the four colorants, with edge
// enhancement methods 1 to 3 and trapping; and the screening of bands whose
// object plane only picks screens (HalftoneColorBiScreen to KCMY1X4,
// HalftoneColorMultiScreen to KCMY2X4 and KCMY4X4). One kernel body,
// instantiated per family, size ratio, output depth, method and the options
// it would otherwise test per pixel; the correction and darkening steps of
// the trapping level are chosen once per band.
#include <algorithm>
#include <bit>
#include <cstring>

#include "halftone/setup/band_geometry.h"
#include "halftone/setup/bordered_view.h"
#include "halftone/edge/colour_iem_records.h"
#include "halftone/edge/colour_iem_steps.h"
#include "halftone/edge/colour_iem_table_bytes.h"
#include "halftone/edge/colour_iem_trap_workers.h"
#include "halftone/setup/dither_objects.h"
#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftone_scale.h"
#include "halftone/setup/kernel_entries.h"
#include "halftone/kernels/level_cap_rule.h"
#include "halftone/kernels/object_classes.h"
#include "halftone/kernels/screen_values.h"
#include "interface/pipeline_types.h"
#include "interface/pixel_format.h"

namespace tvra {
namespace {

enum class Method { kScreen, kIem1, kIem2, kIem3 };

// The options a kernel would otherwise test per pixel, fixed per
// instantiation at entry. Method 2 alone reads the last three: edgeWork when
// trapping, edge level or pattern option is non-zero; everyLine (lines
// without tag too) when the pattern option is non-zero; optimise when it is 1.
// The multi-level kernels add two: levelCap caps the C and M values next to
// dark colorants; dotStep (method 2, when the edge level is non-zero) runs
// the dot step on every written pixel.
struct EdgeOptions {
    bool remap = false;
    bool edgeWork = false;
    bool everyLine = false;
    bool optimise = false;
    bool levelCap = false;
    bool dotStep = false;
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

// The yellow darkening factor of an object class: classes 0 to 2 choose
// their own, any other class that of class 0.
inline int YellowChoice(uint8_t objectClass) { return objectClass <= 2 ? objectClass : 0; }

// Method 2 of the 2- and 4-bit kernels at edge levels other than 127:
// yellow alone, and nothing for classes above 2.
void DarkenYellow(const IemNeighbourhood& n, const ColourIemTables& tables, int, IemPixelState& s,
                  uint8_t objectClass) {
    if (objectClass <= 2) ColorIemDarkenYellow(s, n, tables, objectClass);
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
    const uint8_t* levelCaps = nullptr;  // the edge parameters, for the level caps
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

// The level caps of the pixel's chunky levels on its chunky values.
inline void LevelCapStep(const uint8_t* levels, const uint8_t* p, uint8_t* values) {
    CapLevels(levels[kK], levels[kC], levels[kM], p, values[kC], values[kM]);
}

// Screen rows and the writes of one size ratio and output depth.
template <HalftoneScale kScale, int kBits = 1>
struct Geometry {
    static constexpr bool kHalfHeight = kScale == HalftoneScale::kHalfHeight;
    static constexpr bool kPairs = kScale == HalftoneScale::kWide || kScale == HalftoneScale::kDouble;
    static constexpr bool kTwoLines = kScale == HalftoneScale::kDouble;
    static constexpr int64_t kRowsPerLine = kTwoLines ? 2 : 1;
    // Thresholds per pixel the writes read.
    static constexpr int32_t kLevels = kHalfHeight || kBits == 1 ? kLevels1Bit
                                     : kBits == 2                ? kLevels2Bit
                                                                 : kLevels4Bit;

    // The output line of input line y: HalfHeight fills one from two lines.
    static int64_t OutputLine(int32_t y) { return kHalfHeight ? y >> 1 : y * kRowsPerLine; }
    // The input lines that an output band of `lines` lines takes.
    static int32_t InputLinesFor(int32_t lines) {
        if constexpr (kHalfHeight) return static_cast<int32_t>(std::min<int64_t>(2 * int64_t{lines}, INT32_MAX));
        return kTwoLines ? lines / 2 : lines;
    }

    // Multi-level output: screens[p] is the screen of chunky colorant p;
    // capLevels the levels the level caps test (null: no caps); parity the
    // band line's parity for HalfHeight.
    // dots: the dot bytes of C, M and K, for the colorants of dotSet (bit 0
    // C, 1 M, 2 K); HalfHeight has no dot step.
    static void ScreenLevels(uint8_t* const* lineA, uint8_t* const* lineB, const LineScreen* const* screens,
                             int32_t x, const uint8_t* levels, const uint8_t* capLevels,
                             const uint8_t* caps, int parity, int dotSet = 0, const uint8_t* dots = nullptr) {
        static constexpr int kDotColorants[3] = {kC, kM, kK};
        if constexpr (kHalfHeight) {
            for (int p = 0; p < 4; ++p) {
                const LineScreen& s = *screens[p];
                const unsigned dot = levels[p] < s.rowA[s.columns[x]] ? 1u : 0u;
                lineA[PlaneOf(p)][x >> 2] &= static_cast<uint8_t>(~((dot << 7) >> (2 * (x & 3) + parity)));
            }
        } else if constexpr (kTwoLines) {
            const int field = 2 * (x & 1);
            int dotOf[4] = {-1, -1, -1, -1};  // the dot byte by chunky colorant, -1: none
            for (int q = 0; q < 3; ++q) {
                if ((dotSet >> q & 1) != 0) dotOf[kDotColorants[q]] = dots[q];
            }
            for (int p = 0; p < 4; ++p) {
                const LineScreen& s = *screens[p];
                const uint16_t left = s.columns[2 * x], right = s.columns[2 * x + 1];
                uint8_t v[4] = {TwoBitValue(levels[p], s.rowA + left), TwoBitValue(levels[p], s.rowA + right),
                                TwoBitValue(levels[p], s.rowB + left), TwoBitValue(levels[p], s.rowB + right)};
                if (dotOf[p] >= 0) {
                    for (int k = 0; k < 4; ++k) v[k] &= DoubleDotMask(k, dotOf[p]);
                }
                uint8_t* a = lineA[PlaneOf(p)] + (x >> 1);
                uint8_t* b = lineB[PlaneOf(p)] + (x >> 1);
                Put<2>(a, field, v[0]);
                Put<2>(a, field + 1, v[1]);
                Put<2>(b, field, v[2]);
                Put<2>(b, field + 1, v[3]);
            }
        } else {
            uint8_t values[4];
            for (int p = 0; p < 4; ++p) {
                const LineScreen& s = *screens[p];
                const uint8_t* t = s.rowA + s.columns[x];
                values[p] = kBits == 2 ? TwoBitValue(levels[p], t) : FourBitValue(levels[p], t);
            }
            for (int q = 0; q < 3; ++q) {
                uint8_t& value = values[kDotColorants[q]];
                if ((dotSet >> q & 1) != 0) value = WithDotLevel<kBits>(value, dots[q]);
            }
            if (capLevels != nullptr) LevelCapStep(capLevels, caps, values);
            constexpr int kPerByte = 8 / kBits;
            for (int p = 0; p < 4; ++p) {
                Put<kBits>(lineA[PlaneOf(p)] + x / kPerByte, x % kPerByte, values[p]);
            }
        }
    }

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

// The dot bytes of C, M and K of a multi-level edge pixel; a colorant whose
// pattern code is 0 takes that of the second, then the third pass.
template <bool kObject>
int DotStep(const IemNeighbourhood& n, const IemPixelState& s, const ColourIemTables& tables,
            uint8_t objectCode, int edge, uint8_t* dots) {
    IemPixelState codes = s;
    for (const int p : {kC, kM, kK}) {
        if (codes.codes[p] == 0) codes.codes[p] = codes.codes2[p] != 0 ? codes.codes2[p] : codes.codes3[p];
    }
    return ColorIem3DotLevels<kObject>(n, codes, tables, objectCode, edge, dots);
}

template <bool kObject, HalftoneScale kScale, Method kMethod, EdgeOptions kOptions, int kBits = 1,
          ObjectClassRule kScreenClass = &ScreenObjectClass>
int32_t ColorBiKernel(const ColourBiCall& call) {
    using G = Geometry<kScale, kBits>;
    constexpr bool kEdge = kMethod != Method::kScreen;
    constexpr bool kMultiLevel = kBits > 1 || G::kHalfHeight;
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
                lineA[c] = call.planes[c] + G::OutputLine(y) * call.outputStride;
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
                        const uint8_t k = kScreenClass(objects[x]);
                        if (k == kObjectClassBlank) continue;
                        alternate = k;
                    } else {
                        if (AllWhite(pixel)) continue;
                    }
                    if constexpr (kBits == 1 && !G::kHalfHeight) {
                        for (int p = 0; p < 4; ++p) {
                            G::Screen(lineA, lineB, rows[2 * PlaneOf(p) + alternate], p, x, pixel[p]);
                        }
                    } else {
                        const LineScreen* chosen[4];
                        for (int p = 0; p < 4; ++p) chosen[p] = &rows[2 * PlaneOf(p) + alternate];
                        G::ScreenLevels(lineA, lineB, chosen, x, pixel, kOptions.levelCap ? pixel : nullptr,
                                        call.levelCaps, y & 1);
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
                    bool edgePixel = false;
                    if constexpr (kMethod == Method::kIem1 || kMethod == Method::kIem3) {
                        const bool flat = IsFlat(n, 0xF0, blackLimit);
                        edgePixel = !flat;
                        if (flat) {
                            if (kOptions.remap && RemapWanted(tables, s, objectCode)) {
                                ColorRemapPixel<kObject>(n, tables, s, objectCode);
                            }
                        } else {
                            ColorIemPatternCodes(n, tables, s);
                            call.correct(n, tables, call.trapping, call.edge, s);
                            // Four colorants at 1 bit and HalfHeight; yellow
                            // alone at 2 and 4 bits.
                            if constexpr (kMethod == Method::kIem1 && (kBits == 1 || G::kHalfHeight)) {
                                DarkenTowardsNeighbourMean(n, tables, call.edge, s, objectClass);
                            } else if constexpr (kMultiLevel) {
                                ColorIemDarkenYellow(s, n, tables, YellowChoice(objectClass));
                            } else {
                                Method3Darken<kObject>(n, tables, call.edge, objectClass, s);
                            }
                        }
                        if constexpr (kMethod == Method::kIem3 && !kMultiLevel) {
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
                                    if constexpr (kMultiLevel) s.flags[p] |= found[p];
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
                    if constexpr (kMultiLevel) {
                        // Class 1 takes the alternate screens of all four
                        // colorants, except in doubled output.
                        const int alternate =
                            kObject && !G::kTwoLines && objectClass == kObjectClassAlternate ? 1 : 0;
                        const LineScreen* chosen[4];
                        for (int p = 0; p < 4; ++p) chosen[p] = &rows[2 * PlaneOf(p) + alternate];
                        uint8_t dots[3] = {255, 255, 255};
                        int dotSet = 0;
                        const bool dotStep = kMethod == Method::kIem2 ? kOptions.dotStep : edgePixel;
                        if (!G::kHalfHeight && dotStep) {
                            dotSet = DotStep<kObject>(n, s, tables, objectCode, call.edge, dots);
                        }
                        G::ScreenLevels(lineA, lineB, chosen, x, s.out, kOptions.levelCap ? s.out : nullptr,
                                        call.levelCaps, y & 1, dotSet, dots);
                        result = 1;
                        continue;
                    }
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

constexpr EdgeOptions WithLevels(EdgeOptions o, bool levelCap, bool dotStep) {
    o.levelCap = levelCap;
    o.dotStep = dotStep;
    return o;
}

// The kernel for the options of the multi-level kernels: level caps at 2 and
// 4 bits 1:1, the dot step of method 2 where the output has one.
template <bool kObject, S kScale, M kMethod, EdgeOptions kBase, int kBits, ObjectClassRule kRule = &ScreenObjectClass>
ColorBiKernelFn WithLevelOptions(bool levelCap, bool dotStep) {
    constexpr bool kCaps = kBits > 1 && kScale == S::kSame;
    constexpr bool kDots = kBits > 1 && kScale != S::kHalfHeight && kMethod == M::kIem2;
    if constexpr (kCaps) {
        if (levelCap) {
            if constexpr (kDots) {
                if (dotStep) return &ColorBiKernel<kObject, kScale, kMethod, WithLevels(kBase, true, true), kBits, kRule>;
            }
            return &ColorBiKernel<kObject, kScale, kMethod, WithLevels(kBase, true, false), kBits, kRule>;
        }
    }
    if constexpr (kDots) {
        if (dotStep) return &ColorBiKernel<kObject, kScale, kMethod, WithLevels(kBase, false, true), kBits, kRule>;
    }
    return &ColorBiKernel<kObject, kScale, kMethod, kBase, kBits, kRule>;
}

template <bool kObject, S kScale, M kMethod, bool kRemap, int kBits>
ColorBiKernelFn WithRemap(int32_t pattern, bool edgeWork, bool levelCap, bool dotStep) {
    // {remap, edgeWork, everyLine, optimise}
    constexpr EdgeOptions kPlain{kRemap, true, false, false};
    if constexpr (kMethod == M::kIem2) {
        constexpr EdgeOptions kIdle{kRemap, false, false, false};
        constexpr EdgeOptions kEveryLine{kRemap, true, true, false};
        constexpr EdgeOptions kOptimise{kRemap, true, true, true};
        if (!edgeWork) return WithLevelOptions<kObject, kScale, kMethod, kIdle, kBits>(levelCap, false);
        if (pattern == 1) return WithLevelOptions<kObject, kScale, kMethod, kOptimise, kBits>(levelCap, dotStep);
        if (pattern != 0) return WithLevelOptions<kObject, kScale, kMethod, kEveryLine, kBits>(levelCap, dotStep);
    }
    return WithLevelOptions<kObject, kScale, kMethod, kPlain, kBits>(levelCap, dotStep);
}

// The kernel of one method for the options of the call, with the call's
// correction and darkening steps set for them. The level caps are on when
// the call holds their parameters.
template <bool kObject, S kScale, M kMethod, int kBits = 1>
ColorBiKernelFn Choose(ColourBiCall& call, int32_t pattern, int32_t remap) {
    const bool levelCap = call.levelCaps != nullptr;
    if constexpr (kMethod == M::kScreen) {
        // Doubled 2-bit output uses the default screens for every class.
        constexpr ObjectClassRule kRule =
            kBits == 2 && kScale == S::kDouble ? &BlankOnlyObjectClass : &ScreenObjectClass;
        return WithLevelOptions<kObject, kScale, kMethod, EdgeOptions{}, kBits, kRule>(levelCap, false);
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
            // At 2 and 4 bits edge level 127 darkens all four colorants,
            // other levels yellow alone.
            constexpr bool kYellowAtOtherLevels = kBits > 1 && kScale != S::kHalfHeight;
            call.darken = !e                                            ? &NoDarkening
                        : kYellowAtOtherLevels && call.edge != 127 ? &DarkenYellow
                                                                    : &Darken;
        }
        const bool edgeWork = t != 0 || e || pattern != 0;
        return remap == 1 ? WithRemap<kObject, kScale, kMethod, true, kBits>(pattern, edgeWork, levelCap, e)
                          : WithRemap<kObject, kScale, kMethod, false, kBits>(pattern, edgeWork, levelCap, e);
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

// The multi-level modes: 2-bit 1:1, HalfHeight and doubled, and 4-bit.
// Doubled output has method 3 alone; methods 1 and 2 screen there.
template <bool kObject, S kScale, int kBits>
constexpr ModeKernels MultiLevelModes() {
    constexpr KernelChoice kScreen = &Choose<kObject, kScale, M::kScreen, kBits>;
    if constexpr (kScale == S::kDouble) {
        return {kScreen, kScreen, kScreen, &Choose<kObject, kScale, M::kIem3, kBits>};
    } else {
        return {kScreen, &Choose<kObject, kScale, M::kIem1, kBits>, &Choose<kObject, kScale, M::kIem2, kBits>,
                nullptr};
    }
}
constexpr ModeKernels HalftoneColorMultiNoSame = MultiLevelModes<false, S::kSame, 2>();
constexpr ModeKernels HalftoneColorMultiNoHalfHeight = MultiLevelModes<false, S::kHalfHeight, 2>();
constexpr ModeKernels HalftoneColorMultiNoDouble = MultiLevelModes<false, S::kDouble, 2>();
constexpr ModeKernels HalftoneColorMultiNo4Bit = MultiLevelModes<false, S::kSame, 4>();
constexpr ModeKernels HalftoneColorMultiExSame = MultiLevelModes<true, S::kSame, 2>();
constexpr ModeKernels HalftoneColorMultiExHalfHeight = MultiLevelModes<true, S::kHalfHeight, 2>();
constexpr ModeKernels HalftoneColorMultiExDouble = MultiLevelModes<true, S::kDouble, 2>();
constexpr ModeKernels HalftoneColorMultiEx4Bit = MultiLevelModes<true, S::kSame, 4>();

// The modes of the multi-level families by output format and scale, with
// their output depth; null for no case.
const ModeKernels* MultiLevelModesFor(bool object, int32_t format, S scale, int32_t* bits) {
    *bits = format == kKcmy4x4 ? 4 : 2;
    if (format == kKcmy4x4) return object ? &HalftoneColorMultiEx4Bit : &HalftoneColorMultiNo4Bit;
    if (format != kKcmy2x4) return nullptr;
    switch (scale) {
        case S::kSame: return object ? &HalftoneColorMultiExSame : &HalftoneColorMultiNoSame;
        case S::kHalfHeight: return object ? &HalftoneColorMultiExHalfHeight : &HalftoneColorMultiNoHalfHeight;
        case S::kDouble: return object ? &HalftoneColorMultiExDouble : &HalftoneColorMultiNoDouble;
        default: return nullptr;
    }
}

// Checks one screen for the reads of the kernel: `levels` thresholds per
// pixel (HalfHeight reads the first of any), every row inside the buffer,
// and a column index that stays on whole pixels inside the cell.
bool PrepareScreen(const PreparedScreen* screen, const uint16_t* columns, int32_t columnCount,
                   int64_t firstRow, int32_t levels, bool anyLevels, KernelScreen* out) {
    if (screen == nullptr || (anyLevels ? screen->levels < 1 : screen->levels != levels) ||
        !ScreenReadsStayInside(*screen, columns, columnCount)) {
        return false;
    }
    const int64_t period = int64_t{screen->rowStride} * screen->cellHeight;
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

// The kernel families by their entries.
enum class ColourFamily { kBiNo, kBiEx, kBiScreen, kMultiScreen, kMultiNo, kMultiEx };

constexpr bool HasObjectPlane(ColourFamily f) { return f != ColourFamily::kBiNo && f != ColourFamily::kMultiNo; }
constexpr bool MultiLevel(ColourFamily f) { return f == ColourFamily::kMultiNo || f == ColourFamily::kMultiEx; }
constexpr bool ScreensOnly(ColourFamily f) { return f == ColourFamily::kBiScreen || f == ColourFamily::kMultiScreen; }

// A screening kernel and what it reads.
struct ScreeningKernel {
    ColorBiKernelFn run = nullptr;
    int32_t bits = 0;
    S scale = S::kNone;
};

template <S kScale, int kBits, ObjectClassRule kRule>
ScreeningKernel ScreenWithObjects(bool levelCap) {
    constexpr EdgeOptions kPlain{};
    constexpr EdgeOptions kCapped{false, false, false, false, true};
    return {levelCap ? &ColorBiKernel<true, kScale, M::kScreen, kCapped, kBits, kRule>
                     : &ColorBiKernel<true, kScale, M::kScreen, kPlain, kBits, kRule>,
            kBits, kScale};
}

// The screening kernels of the object-plane screening families: the whole
// object byte picks the screens, except in the 4-bit kernel, which reads its
// class. Only the 2-bit and 4-bit kernels cap levels.
ScreeningKernel ChooseScreening(ColourFamily family, int32_t format, S scale, bool levelCap) {
    constexpr ObjectClassRule kWhole = &WholeByteObjectClass;
    if (family == ColourFamily::kBiScreen) {
        if (format != kKcmy1x4) return {};
        switch (scale) {
            case S::kSame: return ScreenWithObjects<S::kSame, 1, kWhole>(false);
            case S::kWide: return ScreenWithObjects<S::kWide, 1, kWhole>(false);
            case S::kDouble: return ScreenWithObjects<S::kDouble, 1, kWhole>(false);
            default: return {};
        }
    }
    if (format == kKcmy4x4) return ScreenWithObjects<S::kSame, 4, &ScreenObjectClass>(levelCap);
    if (format != kKcmy2x4) return {};
    if (scale == S::kSame) return ScreenWithObjects<S::kSame, 2, kWhole>(levelCap);
    if (scale == S::kHalfHeight) return ScreenWithObjects<S::kHalfHeight, 2, kWhole>(false);
    return {};
}

template <ColourFamily kFamily>
int32_t HalftoneColour(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                       const HalftoneSettings* settings, const ScreenSet* screens) {
    constexpr bool kObject = HasObjectPlane(kFamily);
    if (input == nullptr || output == nullptr || settings == nullptr || screens == nullptr) return 0;
    const HalftoneScale scale = DecideHalftoneScale(*output, *input);
    const ModeKernels* modes = nullptr;
    ScreeningKernel screening;
    int32_t bits = 1;
    if constexpr (ScreensOnly(kFamily)) {
        // The level caps need the parameters of the dither object.
        const bool levelCap = settings->iemParam0 != 0 && dither != nullptr && dither->iemParams != nullptr;
        screening = ChooseScreening(kFamily, output->format, scale, levelCap);
        if (screening.run == nullptr) return 0;
        bits = screening.bits;
    } else if constexpr (MultiLevel(kFamily)) {
        modes = MultiLevelModesFor(kObject, output->format, scale, &bits);
        if (modes == nullptr) return 0;
    } else {
        switch (scale) {
            case S::kSame: modes = kObject ? &HalftoneColorBiExSame : &HalftoneColorBiNoSame; break;
            case S::kWide: modes = kObject ? &HalftoneColorBiExWide : &HalftoneColorBiNoWide; break;
            case S::kDouble: modes = kObject ? &HalftoneColorBiExDouble : &HalftoneColorBiNoDouble; break;
            default: return 0;
        }
        if (output->format != kKcmy1x4) return 0;
    }

    ColourBiCall call;
    // The bands: the input's context lines lie outside its lines where the
    // slot trimmed them (the output carries none on that side).
    const int64_t inStride = input->bytesPerLine;
    const int64_t width = input->width;
    if (input->data == nullptr || inStride < 4 * width || output->data == nullptr) return 0;
    const int32_t above = input->contextAbove > 0 && output->contextAbove == 0 ? input->contextAbove : 0;
    const int32_t below = input->contextBelow > 0 && output->contextBelow == 0 ? input->contextBelow : 0;
    const int64_t readable = int64_t{above} + input->lines + below;
    if (input->bufferSize < 0 || readable * inStride > input->bufferSize) return 0;
    if constexpr (kObject) {
        if (!ObjectPlaneInsideBand(*input, screens->objectPlane, above, below)) return 0;
        call.objects = screens->objectPlane;
    }
    const int64_t outStride = output->bytesPerLine;
    if (outStride * 8 < int64_t{output->width} * bits || output->lines < 0 ||
        4 * int64_t{output->lines} * outStride > output->bufferSize) {
        return 0;
    }

    call.input = input->data;
    call.inputStride = inStride;
    call.inputWidth = input->width;
    // The lines the output band holds: HalfHeight and 4-bit output test no
    // lower bound of its lines.
    const int32_t outputLines = scale == S::kHalfHeight ? Geometry<S::kHalfHeight, 2>::InputLinesFor(output->lines)
                              : scale == S::kDouble     ? output->lines / 2
                                                        : output->lines;
    call.lines = std::min(input->lines, outputLines);
    call.firstLine = -above;
    call.lastLine = input->lines - 1 + below;
    call.tags = input->lineTags;
    call.count = std::min(input->width, output->width);
    call.outputStride = outStride;
    for (int c = 0; c < 4; ++c) call.planes[c] = output->data + c * int64_t{output->lines} * outStride;

    const bool pairs = scale == S::kWide || scale == S::kDouble;
    const int32_t columnCount = pairs ? 2 * call.count : call.count;
    const int64_t rowsPerLine = scale == S::kDouble ? 2 : 1;
    const bool anyLevels = scale == S::kHalfHeight;
    const int32_t levels = bits == 1 ? kLevels1Bit : bits == 2 ? kLevels2Bit : kLevels4Bit;
    for (int i = 0; i < kScreenCount; ++i) {
        const bool used = kObject || i % 2 == 0;
        if (used && !PrepareScreen(screens->screens[i], screens->columns[i], columnCount,
                                   rowsPerLine * settings->firstLine, levels, anyLevels, &call.screens[i])) {
            return 0;
        }
    }
    if constexpr (ScreensOnly(kFamily)) {
        call.levelCaps = dither != nullptr ? dither->iemParams : nullptr;
        return screening.run(call);
    }

    // The level caps need the parameters of the dither object.
    if (settings->iemParam0 != 0 && dither != nullptr) call.levelCaps = dither->iemParams;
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
    return HalftoneColour<ColourFamily::kBiEx>(output, input, dither, settings, screens);
}

int32_t HalftoneColorBiNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                          const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColour<ColourFamily::kBiNo>(output, input, dither, settings, screens);
}

int32_t HalftoneColorBiScreen(BandDescriptor* output, const BandDescriptor* input, const CIEMService*,
                              const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColour<ColourFamily::kBiScreen>(output, input, nullptr, settings, screens);
}

int32_t HalftoneColorMultiScreen(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                                 const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColour<ColourFamily::kMultiScreen>(output, input, dither, settings, screens);
}

int32_t HalftoneColorMultiNo(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                             const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColour<ColourFamily::kMultiNo>(output, input, dither, settings, screens);
}

int32_t HalftoneColorMultiEx(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,
                             const HalftoneSettings* settings, const ScreenSet* screens) {
    return HalftoneColour<ColourFamily::kMultiEx>(output, input, dither, settings, screens);
}

}  // namespace tvra
