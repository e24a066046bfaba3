/*
 * Turns a planar band and its settings into the per-line context that the edge steps read. The
 * options are derived first, since both the settings and the line range depend on them. Init then
 * opens one window per plane, plus one for objects if present, and must succeed before Fill is
 * called. Fill centres those windows on a line and hands out row pointers into them.
 */
#include "halftone_simd/colour_iem/colour_iem_line_fill.h"

#include "halftone/setup/halftone_records.h"
#include "interface/pipeline_types.h"

namespace tvra {

namespace {
// The steps read three columns past the block and three lines away; the
// last block of a line may start up to 15 pixels before its end.
constexpr int32_t kReach = 3;
constexpr int32_t kTailPixels = kColorIemBlockPixels - 1;
constexpr int32_t kEdgeGateOff = 2;
}  // namespace

ColorIemFillOptions ColorIemFillOptionsOf(bool oneBit, bool objects, int method, int32_t patternOpt) {
    ColorIemFillOptions options;
    options.fillsThreeLines = method == 2;
    options.takesTagZeroLines = method == 2 && patternOpt != 0;
    // False only for one-bit output without objects in methods other than 3; one-bit method 3
    // still reads the words.
    options.readsPlaneDisabled = !(oneBit && !objects && method != 3);
    return options;
}

ColorIemBandSettings ColorIemSettingsOf(const HalftoneSettings& settings, const BandSideRecord* side,
                                        const ColorIemFillOptions& options) {
    ColorIemBandSettings s;
    s.edgeEnhance = settings.edgeEnhance;
    // Without a side record nothing is gated, and trapping and remapping keep their configured
    // values.
    const bool gated = side != nullptr && side->bandClass == kEdgeGateOff;
    s.trapping = gated ? 0 : settings.trapping;
    s.remapEnable = gated ? 0 : settings.remapEnable;
    if (side != nullptr && options.readsPlaneDisabled) {
        s.planeDisabled[kPlaneK] = side->kEmpty;
        s.planeDisabled[kPlaneC] = side->cEmpty;
        s.planeDisabled[kPlaneM] = side->mEmpty;
        s.planeDisabled[kPlaneY] = side->yEmpty;
    }
    return s;
}

bool ColorIemLineFill::Init(const ColorIemPlanarBand& band, const ColorIemBandSettings& settings,
                            const ColorIemFillOptions& options, EdgeWindowStorage& storage) {
    settings_ = settings;
    options_ = options;
    for (int p = 0; p < kColorIemPlanes; ++p) {
        // K has its own storage; C, M and Y take colourPlanes 0 to 2, so no two windows share
        // padded lines.
        BorderedLineStorage& lines = p == kPlaneK ? storage.band : storage.colourPlanes[p - 1];
        if (!planes_[p].Init(band.line0 + p * band.planeStride, band.bytesPerLine, band.width, 1, band.firstLine,
                             band.lastLine, kReach, lines, kTailPixels)) {
            return false;
        }
    }
    hasObjects_ = band.objectLine0 != nullptr;
    return !hasObjects_ || objects_.Init(band.objectLine0, band.width, band.width, 1, band.firstLine,
                                         band.lastLine, kReach, storage.objects, kTailPixels);
}

void ColorIemLineFill::Fill(int32_t y, ColorIemContext& context) {
    context = ColorIemContext{};
    context.edgeEnhance = settings_.edgeEnhance;
    context.trapping = settings_.trapping;
    for (int p = 0; p < kColorIemPlanes; ++p) context.planeDisabled[p] = settings_.planeDisabled[p];
    // Trims both ends equally: of seven window lines, 0 to 6 are filled for method 2, otherwise 1
    // to 5.
    const int first = options_.fillsThreeLines ? 0 : 1;
    const int last = kColorIemWindowLines - first;
    const uint8_t* lines[kColorIemWindowLines];
    for (int p = 0; p < kColorIemPlanes; ++p) {
        planes_[p].CentreOn(y, lines);
        // The pointers are copied before the next plane overwrites lines, and rows are indexed by
        // RowSlot(p), not by p as planeDisabled is.
        for (int r = first; r < last; ++r) context.rows[r][RowSlot(p)] = lines[r];
    }
    if (hasObjects_) {
        objects_.CentreOn(y, lines);
        for (int r = first; r < last; ++r) context.objectRows[r] = lines[r];
    }
}

}  // namespace tvra
