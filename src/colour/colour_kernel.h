// A band kernel of the colour stage, and the one chosen for a conversion:
// picked at set-up for the stage's pair of formats and kept in the colour
// state, so that a band only runs it.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

struct ColorConversionState;

using ColourKernel = int32_t (*)(const BandDescriptor& in, BandDescriptor& out,
                                 const ColorConversionState& state);

struct ChosenColourKernel {
    ColourKernel kernel = nullptr;  // none: the pair has no kernel
    int32_t inputFormat = 0;        // the band formats it was chosen for
    int32_t outputFormat = 0;
    // Bands are handed to the kernel under the plain RGB ids of their
    // formats (the internal ids 94 to 97 name the same layouts).
    bool plainFormats = false;
};

}  // namespace tvra
