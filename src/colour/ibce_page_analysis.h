// The page analysis of contrast enhancement: the page image cut into 8 x 8
// blocks, each measured (brightest, darkest and mean luma) and classed by
// whether it takes part in the tone mapping, and the page's white-point
// gain. The results replace the colour state's statistics.
#pragma once

#include <cstdint>

#include "colour/colour_conversion_state.h"
#include "tvra.h"

namespace tvra {

// Band maxima of the squared chroma and the page luma maximum, as the
// colour map reads them.
struct IbcePageMeasures {
    int32_t greenChroma = 0, blueChroma = 0, cyanChroma = 0, magentaChroma = 0, yellowChroma = 0;
    int32_t lumaMaximum = 0;
};

// Frees the state's statistics and makes new ones for the image (defaults,
// the image's tuning values, zeroed planes); none when the image is not
// usable (no data, no pixels, lines shorter than the width, a format that
// is neither GRAY8 nor RGB) or memory is short.
IbceStatistics* CreateIbceStatistics(ColorConversionState& state, const IbcePageImage& image);

// Fills the planes and the measures; 0 when its work tables cannot be
// allocated (planes and measures stay as they were).
int32_t BuildIbceBlockStatistics(const IbcePageImage& image, IbceStatistics& statistics,
                                 IbcePageMeasures& measures);

// The analysis for gray output; 1 in every case. `lineStep` is the page
// image's step in device pixels (16 or 8).
int32_t AnalyzeIbcePageGray(ColorConversionState& state, const IbcePageImage* image, int32_t lineStep);

}  // namespace tvra
