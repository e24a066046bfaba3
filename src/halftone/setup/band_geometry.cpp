/*
 * Tests a band's declared geometry against its buffer without reading any pixels. One check
 * compares sizes, the other compares addresses to place an object plane within the same buffer.
 */
#include "halftone/setup/band_geometry.h"

#include "interface/pixel_format.h"

namespace tvra {

bool BandHoldsLines(const BandDescriptor& band, int64_t lines) {
    if (band.data == nullptr || band.width < 0 || band.lines < 0 || band.bytesPerLine < 0 ||
        band.contextAbove < 0 || band.contextBelow < 0 || lines < 0) {
        return false;
    }
    if (band.bytesPerLine < GetBytesPerLine(band.width, band.format)) return false;
    return GetBandBufferSize(lines, band.bytesPerLine, band.width, band.format) <= band.bufferSize;
}

bool ObjectPlaneInsideBand(const BandDescriptor& band, const uint8_t* objects, int32_t above,
                           int32_t below) {
    if (objects == nullptr || band.data == nullptr || band.bufferSize < 0 || band.bytesPerLine < 0 ||
        band.width < 0 || band.lines < 0 || above < 0 || below < 0) {
        return false;
    }
    // Negative inputs are already refused, so these casts keep their values, and 64-bit products
    // of 32-bit factors don't overflow.
    const uint64_t colourBefore = uint64_t(above) * uint64_t(band.bytesPerLine);
    const uint64_t objectsBefore = uint64_t(above) * uint64_t(band.width);
    const uint64_t objectsFrom = (uint64_t(band.lines) + uint64_t(below)) * uint64_t(band.width);
    const uintptr_t data = reinterpret_cast<uintptr_t>(band.data);
    const uintptr_t at = reinterpret_cast<uintptr_t>(objects);
    if (data < colourBefore || at < objectsBefore) return false;
    const uintptr_t start = data - colourBefore;
    const uintptr_t end = start + static_cast<uintptr_t>(band.bufferSize);
    // The order matters: end - at is unsigned and would wrap to a huge room if the plane began
    // past the end.
    return at - objectsBefore >= start && at <= end && objectsFrom <= end - at;
}

}  // namespace tvra
