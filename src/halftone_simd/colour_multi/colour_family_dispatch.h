// The dispatch of an SSE2 colour kernel family: the effective edge method of
// the band (the set-up's method after the side record's edge gate) picks
// the family's kernel of that method, or its screening kernel where the
// family has none of that method, or it is not built.
#pragma once

#include <cstdint>

#include "halftone/setup/kernel_entries.h"

namespace tvra {

struct ColourFamilyKernels {
    HalftoneKernelEntry screen = nullptr;
    HalftoneKernelEntry method[4] = {};  // by method 1 to 3; null: screening serves
};

// The kernel of the family for this band and settings.
HalftoneKernelEntry ChooseColourKernel(const ColourFamilyKernels& family, const BandDescriptor& output,
                                       const HalftoneSettings& settings);

// Runs the chosen kernel; 0 for a null argument.
int32_t DispatchColourFamily(const ColourFamilyKernels& family, BandDescriptor* output,
                             const BandDescriptor* input, const CIEMService* dither,
                             const HalftoneSettings* settings, const ScreenSet* screens);

// Defines a named dispatcher of one family.
#define TVRA_COLOUR_DISPATCHER(name, family)                                                             \
    int32_t name(BandDescriptor* output, const BandDescriptor* input, const CIEMService* dither,         \
                 const HalftoneSettings* settings, const ScreenSet* screens) {                           \
        return DispatchColourFamily(family, output, input, dither, settings, screens);                  \
    }

}  // namespace tvra
