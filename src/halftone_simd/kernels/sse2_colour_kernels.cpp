// SSE2 planar colour screening.
// Not built yet: every entry leaves the output band untouched and returns 0.
#include "halftone/setup/kernel_entries.h"

namespace tvra {

// None of these entries names or reads a parameter, so null pointers, empty bands and different
// settings all give the same result. The parameter types are part of each function's linkage name
// in C++, so changing one here without changing its declaration and callers breaks the link.
int32_t SSE2HalftoneColorBiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneColorBiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneColorMultiNo(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneColorMultiEx(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneColorBiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

int32_t SSE2HalftoneColorMultiScreen(BandDescriptor*, const BandDescriptor*, const CIEMService*, const HalftoneSettings*,
        const ScreenSet*) {
    return 0;
}

}  // namespace tvra
