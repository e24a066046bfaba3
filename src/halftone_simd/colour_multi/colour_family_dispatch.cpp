/*
 * Picks one kernel from a family's table for each band and tail-calls it with the caller's
 * arguments unchanged, so the kernel's result is the dispatcher's.
 */
#include "halftone_simd/colour_multi/colour_family_dispatch.h"

#include "halftone/setup/halftone_records.h"
#include "halftone/setup/halftone_scale.h"

namespace tvra {

HalftoneKernelEntry ChooseColourKernel(const ColourFamilyKernels& family, const BandDescriptor& output,
                                       const HalftoneSettings& settings) {
    const int32_t m = IemGate(settings.iemMethod, settings.edgeEnhance, settings.patternOpt, output);
    // The range test must come first, as m indexes a four-entry array; method 3 in a half-height
    // family finds null and falls through to screening.
    if (m >= 1 && m <= 3 && family.method[m] != nullptr) return family.method[m];
    return family.screen;
}

int32_t DispatchColourFamily(const ColourFamilyKernels& family, BandDescriptor* output,
                             const BandDescriptor* input, const CIEMService* dither,
                             const HalftoneSettings* settings, const ScreenSet* screens) {
    // A null dither passes, since only some kernels need one and they test it themselves.
    if (output == nullptr || input == nullptr || settings == nullptr || screens == nullptr) return 0;
    const HalftoneKernelEntry kernel = ChooseColourKernel(family, *output, *settings);
    return kernel != nullptr ? kernel(output, input, dither, settings, screens) : 0;
}

}  // namespace tvra
