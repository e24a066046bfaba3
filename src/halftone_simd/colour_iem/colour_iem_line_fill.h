// The per-line fill of the SSE2 colour edge enhancement: which lines take
// edge work, and the context of a processed line, its rows read through
// bordered windows so that the steps' reads past the ends of a line (three
// columns) and past the lines the band holds stay inside a buffer.
#pragma once

#include <cstdint>

#include "halftone/setup/bordered_view.h"
#include "halftone_simd/colour_iem/sse2_colour_iem.h"

namespace tvra {

struct BandSideRecord;
struct HalftoneSettings;

// A planar KCMY band as the fill reads it.
struct ColorIemPlanarBand {
    const uint8_t* line0 = nullptr;  // line 0 of plane K
    int64_t bytesPerLine = 0;
    int64_t planeStride = 0;  // bytes per line x the rows of a plane, context included
    int32_t width = 0;
    int32_t firstLine = 0;  // readable lines relative to line 0: firstLine <= 0 <= lastLine
    int32_t lastLine = 0;
    const uint8_t* objectLine0 = nullptr;  // line 0 of the object plane (rows `width` apart), or null
};

// Where the kernels' sequences differ in the fill.
struct ColorIemFillOptions {
    bool fillsThreeLines = false;  // method 2: lines -3 .. +3; else -2 .. +2
    bool takesTagZeroLines = false;  // method 2 with the pattern option
    bool readsPlaneDisabled = true;  // false: planeDisabled stays 0
};

// The options of an edge kernel: method 2 reads three lines each side and
// takes untagged lines with the pattern option; the 1-bit kernels without
// object plane of methods 1 and 2 give the edge steps no disabled planes
// (their screening still skips those planes).
ColorIemFillOptions ColorIemFillOptionsOf(bool oneBit, bool objects, int method, int32_t patternOpt);

// The per-band values every processed line copies.
struct ColorIemBandSettings {
    int32_t edgeEnhance = 0;
    int32_t trapping = 0;     // 0 when the edge gate is 2
    int32_t remapEnable = 0;  // 0 when the edge gate is 2
    int32_t planeDisabled[kColorIemPlanes] = {};
};

// The settings of a band after its side record's edge gate and disable
// words (side: null for none).
ColorIemBandSettings ColorIemSettingsOf(const HalftoneSettings& settings, const BandSideRecord* side,
                                        const ColorIemFillOptions& options);

class ColorIemLineFill {
public:
    // False when the geometry is empty or memory is short. The padded
    // lines of the five windows live in `storage`, kept across bands by
    // whoever owns it.
    bool Init(const ColorIemPlanarBand& band, const ColorIemBandSettings& settings,
              const ColorIemFillOptions& options, EdgeWindowStorage& storage);

    // Whether line y with tag `tag` takes edge work.
    bool Processes(uint8_t tag) const { return tag != 0 || options_.takesTagZeroLines; }

    // The context of line y: zeroed, then settings, rows and disable words.
    void Fill(int32_t y, ColorIemContext& context);

private:
    ColorIemBandSettings settings_;
    ColorIemFillOptions options_;
    bool hasObjects_ = false;
    BorderedLineWindow planes_[kColorIemPlanes];
    BorderedLineWindow objects_;
};

}  // namespace tvra
