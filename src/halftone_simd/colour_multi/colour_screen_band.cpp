#include "halftone_simd/colour_multi/colour_screen_band.h"

#include <algorithm>

#include "halftone/screens/prepared_screen.h"
#include "halftone/setup/band_geometry.h"
#include "halftone/setup/dither_objects.h"
#include "interface/pipeline_types.h"

namespace tvra {
namespace {

// The screen holds every row the frame reads: the first `levels` threshold
// rows of each screen row (HalfHeight reads the first of a 2-bit screen's
// three), 16 bytes from each column entry of the first `columnCount` columns
// that a block starts at.
bool ScreenFits(const PreparedScreen* screen, const uint16_t* columns, int32_t levels, int32_t columnCount,
                ColourScreen& out) {
    if (screen == nullptr || columns == nullptr || !screen->HasThresholds()) return false;
    if (screen->cellWidth < 1 || screen->cellHeight < 1 || screen->levels < levels) return false;
    const int64_t width = screen->cellWidth, stride = screen->rowStride;
    if (stride < width + 16 && !(width % 16 == 0 && stride >= width)) return false;
    const uint64_t bytes = uint64_t(screen->cellHeight) * uint64_t(screen->levels) * uint64_t(stride);
    if (bytes > screen->size) return false;
    for (int32_t c = 0; c < columnCount; c += 16) {
        if (int64_t{columns[c]} + 16 > stride) return false;
    }
    out.thresholds = screen->thresholds.get();
    out.columns = columns;
    out.rowStride = stride;
    out.rowStep = screen->levels * stride;
    out.cellHeight = screen->cellHeight;
    return true;
}

// Four planes of `lines` lines `stride` bytes apart inside a buffer of
// `bufferSize` bytes; `planeBytes` is then one plane's size. Hostile sizes
// that overflow the arithmetic do not fit.
bool FourPlanesFit(int64_t stride, int64_t lines, int64_t bufferSize, int64_t& planeBytes) {
    int64_t bytes = 0;
    return !__builtin_mul_overflow(stride, lines, &planeBytes) &&
           !__builtin_mul_overflow(planeBytes, int64_t{4}, &bytes) && bytes <= bufferSize;
}

}  // namespace

bool PrepareColourScreenBand(const ColourShape& shape, ColourObjectRule rule, const BandDescriptor& output,
                             const BandDescriptor& input, const HalftoneSettings& settings,
                             const ScreenSet& screens, const CIEMService* dither, ColourScreenBand& band) {
    band = ColourScreenBand{};
    if (input.data == nullptr || output.data == nullptr) return false;
    if (input.width <= 0 || input.lines <= 0 || output.width <= 0 || output.lines <= 0) return false;
    if (input.bytesPerLine < input.width || input.contextAbove < 0 || input.contextBelow < 0) return false;
    if (output.bytesPerLine <= 0 || input.bufferSize < 0 || output.bufferSize < 0) return false;

    // Input: four planes of their own and context lines, measured from the
    // first context line above, where the band's buffer starts.
    const int64_t inStride = input.bytesPerLine;
    int64_t planeStride = 0;
    if (!FourPlanesFit(inStride, int64_t{input.lines} + input.contextAbove + input.contextBelow,
                       input.bufferSize, planeStride)) {
        return false;
    }
    for (int p = 0; p < 4; ++p) band.planes[p] = input.data + p * planeStride;
    band.inputStride = inStride;
    if (rule != ColourObjectRule::kNone) {
        if (!ObjectPlaneInsideBand(input, screens.objectPlane, input.contextAbove, input.contextBelow)) {
            return false;
        }
        band.objects = screens.objectPlane;
        band.objectStride = input.width;
    }
    band.tags = input.lineTags;

    // What the output holds: the lines and columns it has room for.
    band.pixels = std::min(input.width, shape.twoWide ? output.width / 2 : output.width);
    if (shape.halfHeight) {
        band.lines = static_cast<int32_t>(std::min<int64_t>(input.lines, 2 * int64_t{output.lines}));
    } else {
        band.lines = std::min(input.lines, shape.twoLines ? output.lines / 2 : output.lines);
    }
    if (band.pixels <= 0 || band.lines <= 0) return false;
    const int64_t outStride = output.bytesPerLine;
    if (outStride * 8 < int64_t{band.pixels} * shape.bits) return false;
    int64_t outPlaneBytes = 0;
    if (!FourPlanesFit(outStride, output.lines, output.bufferSize, outPlaneBytes)) return false;
    for (int p = 0; p < 4; ++p) band.outPlanes[p] = output.data + p * outPlaneBytes;
    band.outputStride = outStride;

    const auto* side = static_cast<const BandSideRecord*>(output.side);
    const int32_t blank[4] = {side ? side->kEmpty : 0, side ? side->cEmpty : 0, side ? side->mEmpty : 0,
                              side ? side->yEmpty : 0};
    for (int p = 0; p < 4; ++p) band.planeOn[p] = blank[p] == 0;

    // Screens: the defaults, and the alternates of K, C and M where the rule
    // picks them; Y never takes its alternate.
    const int32_t columnCount = shape.twoWide ? 2 * band.pixels : band.pixels;
    for (int c = 0; c < 4; ++c) {
        const int d = DefaultScreenIndex(c);
        if (!ScreenFits(screens.screens[d], screens.columns[d], shape.levels, columnCount, band.screens[d])) {
            return false;
        }
        if (c < 3 && ReadsAlternates(shape, rule)) {
            const int a = AlternateScreenIndex(c);
            if (!ScreenFits(screens.screens[a], screens.columns[a], shape.levels, columnCount, band.screens[a])) {
                return false;
            }
        }
    }
    band.firstRow = shape.twoLines ? 2 * int64_t{settings.firstLine} : settings.firstLine;

    if (shape.capBits != 0 && rule != ColourObjectRule::kByte01 && settings.iemParam0 != 0) {
        if (dither == nullptr || dither->iemParams == nullptr) return false;
        band.capParams = dither->iemParams;
    }
    return true;
}

}  // namespace tvra
