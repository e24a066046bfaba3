// SSE2 gray screening.
// Not built yet: every entry leaves the output band untouched and returns 0.
#include "halftone/setup/kernel_entries.h"

namespace tvra {

int32_t SSE2HalftoneMonoNo(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneMonoEx(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneMonoScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

}  // namespace tvra
