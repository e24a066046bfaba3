#include "colour/colour_band.h"

#include <algorithm>

#include "interface/pixel_format.h"

namespace tvra {

std::optional<ColourBand> OpenColourBand(const BandDescriptor* band) {
    if (band == nullptr || band->data == nullptr) return std::nullopt;
    if (band->width < 0 || band->lines < 0 || band->bytesPerLine < 0 || band->bufferSize < 0) {
        return std::nullopt;
    }
    const std::optional<FormatLayout> layout = GetFormatLayout(band->format);
    if (!layout) return std::nullopt;
    const int64_t bytesPerLine = band->bytesPerLine;
    if (bytesPerLine < GetBytesPerLine(band->width, band->format)) return std::nullopt;

    ColourBand out;
    out.data = band->data;
    out.format = band->format;
    out.width = band->width;
    out.lines = band->lines;
    out.bytesPerLine = bytesPerLine;
    out.planeBytes = bytesPerLine * band->lines;
    out.lineTags = band->lineTags;
    out.side = static_cast<BandSideRecord*>(band->side);
    // Each term is held below the buffer size before the next is added, so
    // hostile sizes cannot overflow.
    if (out.planeBytes > band->bufferSize) return std::nullopt;
    int64_t needed = layout->colourPlanes * out.planeBytes;
    if (layout->extraPlane) {
        // Planar KCMY keeps its E plane at the planes' bytes per line; the
        // chunky formats keep one byte per pixel.
        out.extraStride = band->format == kKcmy8x4Pe8 ? bytesPerLine : band->width;
        const int64_t extraStart = needed;
        if (band->lines > 0) needed += (band->lines - 1) * out.extraStride + band->width;
        if (needed > band->bufferSize) return std::nullopt;
        out.extra = band->data + extraStart;
    }
    if (needed > band->bufferSize) return std::nullopt;
    return out;
}

bool OpenBandPair(const BandDescriptor& inBand, const BandDescriptor& outBand, BandPair& pair) {
    const std::optional<ColourBand> in = OpenColourBand(&inBand);
    const std::optional<ColourBand> out = OpenColourBand(&outBand);
    if (!in || !out) return false;
    pair.in = *in;
    pair.out = *out;
    pair.lines = std::min(in->lines, out->lines);
    pair.width = std::min(in->width, out->width);
    return true;
}

}  // namespace tvra
