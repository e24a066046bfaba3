// Scalar colour screening without edge enhancement, with object plane.
// Not built yet: every entry leaves the output band untouched and returns 0.
#include "halftone/setup/kernel_entries.h"

namespace tvra {

int32_t HalftoneColorBiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t HalftoneColorMultiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

}  // namespace tvra
