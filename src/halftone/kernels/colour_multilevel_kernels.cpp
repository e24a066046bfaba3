// Scalar multi-level colour screening with edge enhancement.
// Not built yet: every entry leaves the output band untouched and returns 0.
#include "halftone/setup/kernel_entries.h"

namespace tvra {

int32_t HalftoneColorMultiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t HalftoneColorMultiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

}  // namespace tvra
