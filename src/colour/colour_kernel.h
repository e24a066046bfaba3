// A band kernel of the colour stage, and the one chosen for a conversion:
// picked at set-up for the stage's pair of formats and kept in the colour
// state, so that a band only runs it.
#pragma once

#include <cstdint>

#include "tvra.h"

namespace tvra {

struct ColorConversionState;
struct RawSourceInfo;

using ColourKernel = int32_t (*)(const BandDescriptor& in, BandDescriptor& out,
                                 const ColorConversionState& state);

// What a band brings besides its pixels: where it lies on the page, the
// resolution class of the job and the raw-source description.
struct ColourBandContext {
    int32_t pageLine = 0;  // the page line the band engine gives with the band
    int32_t resolutionClass = 0;
    const RawSourceInfo* rawSource = nullptr;
};

// A kernel that needs the band's context as well.
using BandContextKernel = int32_t (*)(const BandDescriptor& in, BandDescriptor& out,
                                      const ColorConversionState& state, const ColourBandContext& context);

struct ChosenColourKernel {
    // At most one of the two is set; none: the pair has no kernel.
    ColourKernel kernel = nullptr;
    BandContextKernel contextKernel = nullptr;
    int32_t inputFormat = 0;        // the band formats it was chosen for
    int32_t outputFormat = 0;
    // Bands are handed to the kernel under the plain RGB ids of their
    // formats (the internal ids 94 to 97 name the same layouts).
    bool plainFormats = false;

    bool Present() const { return kernel != nullptr || contextKernel != nullptr; }
};

}  // namespace tvra
