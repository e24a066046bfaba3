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

}  // namespace tvra
