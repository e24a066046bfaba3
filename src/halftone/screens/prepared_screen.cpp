/*
 * Gives the output depth of a format and checks, from sizes alone and without reading a threshold,
 * that a screen's rows and column offsets fit its buffer.
 */
#include "halftone/screens/prepared_screen.h"

#include "halftone/screens/screen_column_index.h"
#include "interface/pixel_format.h"

namespace tvra {

int32_t HalftoneOutputBits(int32_t format) {
    switch (format) {
        case kBlack1:
        case kKcmy1x4:
            return 1;
        case kBlack2:
        case kKcmy2x4:
            return 2;
        case kBlack4:
        case kKcmy4x4:
            return 4;
        default:
            return 0;
    }
}

bool ScreenReadsStayInside(const PreparedScreen& screen, const uint16_t* columns, int32_t count) {
    if (columns == nullptr || !screen.HasThresholds() || screen.cellWidth <= 0 || screen.cellHeight <= 0 ||
        screen.levels < 1) {
        return false;
    }
    const int64_t pixelBytes = screen.levels == kLevels1Bit ? 1 : InterleavedBytesPerPixel(screen.levels);
    const int64_t rowBytes = int64_t{screen.cellWidth} * pixelBytes;
    // The last row needs only its rowBytes, not a whole stride. The 64-bit products keep large
    // sizes from overflowing.
    if (screen.rowStride < rowBytes ||
        int64_t{screen.rowStride} * (screen.cellHeight - 1) + rowBytes > static_cast<int64_t>(screen.size)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        // As rowBytes is a multiple of pixelBytes, an aligned offset below it has room for its
        // whole pixel: with 96-byte rows of 4-byte pixels, 92 passes, 94 and 96 fail.
        if (columns[i] >= rowBytes || columns[i] % pixelBytes != 0) return false;
    }
    return true;
}

}  // namespace tvra
