/*
 * Checks band records and copies or blanks ranges of their lines, one plane at a time.
 * CopyBandLines and BlankBandLines first put each record through IsConsistentBand and the range
 * through LinesInside, and only then turn line numbers into byte addresses with SpanOfPlane. The
 * helpers therefore do no checking of their own and rely on positive, bounded fields. Nothing here
 * allocates memory or keeps state between calls.
 */
#include "interface/band_lines.h"

#include <cstring>
#include <limits>

#include "interface/pixel_format.h"

namespace tvra {
namespace {

// Where plane `plane` of a band starts and how long its lines are.
struct PlaneSpan {
    size_t offset;
    size_t lineBytes;
};

// Planes lie back to back, so an offset depends on the band's line count. With 3 colour planes,
// 100 bytes per line and 50 lines, plane 2 starts at byte 10000 and the extra plane (index 3) at
// 15000, where a line is `width` bytes long instead of 100.
PlaneSpan SpanOfPlane(const FormatLayout& layout, const BandDescriptor& band, int plane) {
    const size_t stride = static_cast<size_t>(band.bytesPerLine);
    const size_t lines = static_cast<size_t>(band.lines);
    if (plane < layout.colourPlanes) return {plane * stride * lines, stride};
    return {layout.colourPlanes * stride * lines, static_cast<size_t>(band.width)};
}

int PlaneCountOf(const FormatLayout& layout) {
    return layout.colourPlanes + (layout.extraPlane ? 1 : 0);
}

bool LinesInside(const BandDescriptor& band, int32_t first, int32_t count) {
    return first >= 0 && count >= 0 && first <= band.lines - count;
}

}  // namespace

std::optional<int32_t> ComputeBandSize(int64_t lines, int64_t bytesPerLine, int64_t width,
                                       int32_t format) {
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    if (lines <= 0 || bytesPerLine <= 0 || width <= 0) return std::nullopt;
    if (lines > kLimit || bytesPerLine > kLimit || width > kLimit) return std::nullopt;
    // GetBandBufferSize saturates a product that does not fit in 64 bits.
    const int64_t size = GetBandBufferSize(lines, bytesPerLine, width, format);
    // Makes the narrowing cast lossless: three colour planes of 30000 lines by 30000 bytes need
    // 2700000000 bytes, more than an int32 holds.
    if (size <= 0 || size > kLimit) return std::nullopt;
    return static_cast<int32_t>(size);
}

bool IsConsistentBand(const BandDescriptor& band) {
    if (band.data == nullptr || band.width <= 0 || band.lines <= 0) return false;
    // CopyBandLines and BlankBandLines dereference the layout without a test of their own because
    // of this check.
    if (!GetFormatLayout(band.format)) return false;
    if (band.bytesPerLine < GetBytesPerLine(band.width, band.format)) return false;
    const std::optional<int32_t> size =
        ComputeBandSize(band.lines, band.bytesPerLine, band.width, band.format);
    if (!size || band.bufferSize < *size) return false;
    // The sum is widened so that two large context counts cannot wrap around and pass.
    return band.contextAbove >= 0 && band.contextBelow >= 0 &&
           int64_t{band.contextAbove} + band.contextBelow <= band.lines;
}

bool SameLineLayout(const BandDescriptor& a, const BandDescriptor& b) {
    return a.format == b.format && a.width == b.width && a.bytesPerLine == b.bytesPerLine;
}

bool CopyBandLines(const BandDescriptor& destination, int32_t to, const BandDescriptor& source,
                   int32_t from, int32_t count) {
    if (!SameLineLayout(destination, source)) return false;
    if (!IsConsistentBand(destination) || !IsConsistentBand(source)) return false;
    if (!LinesInside(destination, to, count) || !LinesInside(source, from, count)) return false;
    if (destination.format >= kGray8Direct) return true;  // direct formats: no line copies
    const FormatLayout layout = *GetFormatLayout(source.format);
    const int planes = PlaneCountOf(layout);
    // Within one buffer a band with more lines has its planes further on:
    // move the last plane first so that no plane overwrites one still to go.
    const bool lastPlaneFirst = destination.data == source.data && destination.lines > source.lines;
    // Example for one buffer growing from 50 to 60 lines of 100 bytes: plane 1 goes to bytes 6000
    // to 10999, over the start of plane 2's old place at 10000, so plane 2 has to be moved before
    // it.
    for (int step = 0; step < planes; ++step) {
        const int plane = lastPlaneFirst ? planes - 1 - step : step;
        const PlaneSpan out = SpanOfPlane(layout, destination, plane);
        const PlaneSpan in = SpanOfPlane(layout, source, plane);
        std::memmove(destination.data + out.offset + static_cast<size_t>(to) * out.lineBytes,
                     source.data + in.offset + static_cast<size_t>(from) * in.lineBytes,
                     static_cast<size_t>(count) * in.lineBytes);
    }
    return true;
}

bool BlankBandLines(const BandDescriptor& band, int32_t to, int32_t count) {
    if (!IsConsistentBand(band) || !LinesInside(band, to, count)) return false;
    const FormatLayout layout = *GetFormatLayout(band.format);
    for (int plane = 0; plane < PlaneCountOf(layout); ++plane) {
        const PlaneSpan span = SpanOfPlane(layout, band, plane);
        std::memset(band.data + span.offset + static_cast<size_t>(to) * span.lineBytes, 0xFF,
                    static_cast<size_t>(count) * span.lineBytes);
    }
    return true;
}

// Afterwards both records point at the same buffer, so only one of them may free it. The context
// line counts of `to` keep their values.
void CopyBandGeometry(BandDescriptor& to, const BandDescriptor& from) {
    to.format = from.format;
    to.width = from.width;
    to.lines = from.lines;
    to.bytesPerLine = from.bytesPerLine;
    to.bufferSize = from.bufferSize;
    to.data = from.data;
}

}  // namespace tvra
